#include "common/ControlTypes.h"

const char* ControlTypeName(uint8_t value) {
  switch (static_cast<ControlType>(value)) {
    case ControlType::RoomList: return "RoomList";
    case ControlType::ChatText: return "ChatText";
    case ControlType::VideoSlotSync: return "VideoSlotSync";
    case ControlType::ChairmanVideoSync: return "ChairmanVideoSync";
    case ControlType::NewcomerState: return "NewcomerState";
    case ControlType::MediaSendSwitch: return "MediaSendSwitch";
    case ControlType::SpeakRequest: return "SpeakRequest";
    case ControlType::SpeakReply: return "SpeakReply";
    case ControlType::ChairmanRequest: return "ChairmanRequest";
    case ControlType::ChairmanReply: return "ChairmanReply";
    case ControlType::ModeChange: return "ModeChange";
    case ControlType::CloseAllSwitched: return "CloseAllSwitched";
    case ControlType::ViewSync: return "ViewSync";
    case ControlType::RemoveUser: return "RemoveUser";
    case ControlType::SubtitleControl: return "SubtitleControl";
    case ControlType::PollingControl: return "PollingControl";
    case ControlType::RemotePtzControl: return "RemotePtzControl";
    case ControlType::UpdateAddress: return "UpdateAddress";
    case ControlType::LoginRequest: return "LoginRequest";
    case ControlType::LoginNoCheck: return "LoginNoCheck";
    case ControlType::VoteControl: return "VoteControl";
    case ControlType::RemoteControl: return "RemoteControl";
    case ControlType::RemoteInput: return "RemoteInput";
    case ControlType::UserStateUpdate: return "UserStateUpdate";
    case ControlType::AdminMessage: return "AdminMessage";
    case ControlType::LockMeeting: return "LockMeeting";
    case ControlType::RemoteVideoSettingsRequest: return "RemoteVideoSettingsRequest";
    case ControlType::RemoteVideoSettingsReply: return "RemoteVideoSettingsReply";
    case ControlType::RemoteVideoSettingsApply: return "RemoteVideoSettingsApply";
    case ControlType::RemoteAudioSettingsRequest: return "RemoteAudioSettingsRequest";
    case ControlType::RemoteAudioSettingsReply: return "RemoteAudioSettingsReply";
    case ControlType::RemoteAudioSettingsApply: return "RemoteAudioSettingsApply";
    case ControlType::RoomContent: return "RoomContent";
    case ControlType::RoomContentUpdate: return "RoomContentUpdate";
    case ControlType::SlaveDiz: return "SlaveDiz";
    case ControlType::InstantNotice: return "InstantNotice";
    case ControlType::MeetingParametersMessage: return "MeetingParametersMessage";
    case ControlType::UserListChange: return "UserListChange";
    case ControlType::UserRoomInfo: return "UserRoomInfo";
    case ControlType::OnlyOneChairman: return "OnlyOneChairman";
    case ControlType::OwnVideoRequest: return "OwnVideoRequest";
    case ControlType::AdminCancelsChairman: return "AdminCancelsChairman";
    case ControlType::ResetRemoteVideos: return "ResetRemoteVideos";
    case ControlType::SilenceDetection: return "SilenceDetection";
    case ControlType::SignInNotice: return "SignInNotice";
    case ControlType::PlaybackNotice: return "PlaybackNotice";
    case ControlType::NoteRequest: return "NoteRequest";
    case ControlType::NoteSave: return "NoteSave";
    case ControlType::ScreenShareRequest: return "ScreenShareRequest";
    case ControlType::ScreenShareReply: return "ScreenShareReply";
    case ControlType::WaitingRoomJoin: return "WaitingRoomJoin";
    case ControlType::WaitingListQuery: return "WaitingListQuery";
    case ControlType::WaitingRoomAnswer: return "WaitingRoomAnswer";
    case ControlType::ControlRegister: return "ControlRegister";
    case ControlType::RoomJoin: return "RoomJoin";
    case ControlType::UserLoggedIn: return "UserLoggedIn";
    case ControlType::AssignUserId: return "AssignUserId";
    case ControlType::UserLoggedOut: return "UserLoggedOut";
  }
  return nullptr;
}

bool IsKnownControlType(uint8_t value) { return ControlTypeName(value) != nullptr; }

bool IsFileOp(uint8_t value) {
  switch (static_cast<FileOp>(value)) {
    case FileOp::List:
    case FileOp::UploadChunk:
    case FileOp::Download:
    case FileOp::UploadStart:
    case FileOp::P2pRequest:
    case FileOp::P2pAnswerToRequester:
    case FileOp::P2pAnswerToTarget:
    case FileOp::P2pAnswer:
    case FileOp::P2pData:
    case FileOp::CancelDownload:
    case FileOp::Distribute:
    case FileOp::Offer:
      return true;
  }
  return false;
}
