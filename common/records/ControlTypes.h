// The vocabulary of byte 0 and byte 1 of every record: control types on the
// control connection, media kinds and operations on the media connections,
// and the file operations of the file records. The same number means
// different things on different connections, so each set is its own type.
#pragma once

#include <cstdint>
#include <string_view>

// Byte 1 of every record on the control connection.
enum class ControlType : uint8_t {
  RoomList = 0,
  ChatText = 3,
  VideoSlotSync = 5,
  ChairmanVideoSync = 6,
  NewcomerState = 7,
  MediaSendSwitch = 8,
  SpeakRequest = 15,
  SpeakReply = 16,
  ChairmanRequest = 17,
  ChairmanReply = 18,
  ModeChange = 19,
  CloseAllSwitched = 20,
  ViewSync = 21,
  RemoveUser = 22,
  SubtitleControl = 23,
  PollingControl = 24,
  RemotePtzControl = 25,
  UpdateAddress = 46,
  LoginRequest = 56,
  LoginNoCheck = 57,
  VoteControl = 58,
  RemoteControl = 59,
  RemoteInput = 65,
  UserStateUpdate = 66,
  AdminMessage = 72,
  LockMeeting = 76,
  RemoteVideoSettingsRequest = 77,
  RemoteVideoSettingsReply = 78,
  RemoteVideoSettingsApply = 79,
  RemoteAudioSettingsRequest = 80,
  RemoteAudioSettingsReply = 81,
  RemoteAudioSettingsApply = 82,
  RoomContent = 83,
  RoomContentUpdate = 84,
  SlaveDiz = 85,
  InstantNotice = 86,
  MeetingParametersMessage = 87,
  UserListChange = 88,
  UserRoomInfo = 89,
  OnlyOneChairman = 90,
  OwnVideoRequest = 91,
  AdminCancelsChairman = 92,
  ResetRemoteVideos = 93,
  SilenceDetection = 94,
  SignInNotice = 95,
  SignInReply = 96,
  NoteRequest = 97,
  NoteSave = 98,
  ScreenShareRequest = 99,
  ScreenShareReply = 100,
  WaitingRoomJoin = 101,
  WaitingListQuery = 102,
  WaitingRoomAnswer = 103,
  ControlRegister = 104,
  RoomJoin = 105,
  UserLoggedIn = 106,
  AssignUserId = 107,
  UserLoggedOut = 108,
};

// True for the values listed above; every other value on the control
// connection is ignored by both programs.
bool IsKnownControlType(uint8_t value);
// The name of a control type ("RoomList" ...), or nullptr for an unknown one.
const char* ControlTypeName(uint8_t value);

// The receiving client drops these unless byte 42 is its own room number.
constexpr bool IsRoomChecked(ControlType t) {
  switch (t) {
    case ControlType::VideoSlotSync:
    case ControlType::ChairmanVideoSync:
    case ControlType::NewcomerState:
    case ControlType::MediaSendSwitch:
    case ControlType::SpeakRequest:
    case ControlType::SpeakReply:
    case ControlType::ChairmanRequest:
    case ControlType::ChairmanReply:
    case ControlType::ModeChange:
    case ControlType::SubtitleControl:
    case ControlType::PollingControl:
    case ControlType::RemotePtzControl:
    case ControlType::UserStateUpdate:
    case ControlType::OwnVideoRequest:
    case ControlType::AdminCancelsChairman:
    case ControlType::SilenceDetection:
    case ControlType::ScreenShareRequest:
    case ControlType::ScreenShareReply:
      return true;
    default:
      return false;
  }
}

// The receiving client drops these unless it holds the chairman role.
constexpr bool NeedsChairman(ControlType t) {
  return t == ControlType::SpeakRequest || t == ControlType::ChairmanRequest ||
         t == ControlType::AdminCancelsChairman || t == ControlType::ScreenShareRequest;
}

// Handled by the application object on the login connection, not by the
// control dispatcher.
constexpr bool IsLoginPhase(ControlType t) {
  return t == ControlType::RoomList || t == ControlType::UpdateAddress || t == ControlType::LoginRequest ||
         t == ControlType::SlaveDiz || t == ControlType::UserRoomInfo || t == ControlType::WaitingRoomAnswer;
}

// Byte 1 of every record on the audio, video, screen and file connections.
enum class MediaKind : uint8_t {
  Video = 1,
  VideoUnused = 2,  // sent by the server, ignored by the client
  Audio = 4,
  Whiteboard = 9,
  CoBrowsing = 10,
  Picture = 11,         // chunked page image
  DocumentPage = 12,    // chunked document page
  ScreenTile = 33,      // screen-coder records, no receiver reads them
  CameraOffNamed = 35,  // name A's camera is off
  Share = 36,
  WholeWhiteboardRequest = 37,
  WholeWhiteboard = 44,
  MicrophoneOffNamed = 47,  // the named user's microphone is off
  ScreenCoderValues = 59,
  ScreenCoder60 = 60,
  ScreenCoder64 = 64,
  CameraOff = 67,
  MicrophoneOff = 68,  // own microphone off
  Scroll = 69,
  DocumentsNotAllowedNamed = 70,
  DocumentsNotAllowed = 71,
  Screen = 73,
  ScreenReleased = 74,  // own shared screen has no viewers left
  Movie = 75,
};

// Byte 0 of a media record. Operations 4 to 9 mean different things per kind,
// so each meaning has its own name.
namespace MediaOp {
constexpr uint8_t Hello = 0;
constexpr uint8_t Subscribe = 1;
constexpr uint8_t Unsubscribe = 2;
constexpr uint8_t Data = 3;
constexpr uint8_t VideoIgnored = 4;       // video: ignored on receipt
constexpr uint8_t SlaveRegister = 5;      // video: a slave server registers (name 8, text 234)
constexpr uint8_t MovieWatch = 1;         // movie: watch the movie of name B
constexpr uint8_t MovieUnwatch = 2;       // movie: stop watching it
constexpr uint8_t MovieAudioData = 3;     // movie: audio data
constexpr uint8_t MovieVideoData = 4;     // movie: video data
constexpr uint8_t MovieNotice = 5;        // movie: notice
constexpr uint8_t AudioAfterUserId = 6;   // audio: sent after AssignUserId
constexpr uint8_t MovieInfoRequest = 6;   // movie: stream information request
constexpr uint8_t AudioStart = 7;         // audio: 0x0407
constexpr uint8_t MovieInfo = 7;          // movie: stream information / reply
constexpr uint8_t AudioStop = 8;          // audio: 0x0408
constexpr uint8_t ScreenStopSharing = 8;  // share: stop of the own sharing
constexpr uint8_t MovieEnded = 8;         // movie: the movie of name A ended
constexpr uint8_t MovieAnnounce = 9;      // movie: streaming control / announcement
// Byte 0 of every control record written by the ControlPacket initialiser.
constexpr uint8_t Control = 0xFF;
}  // namespace MediaOp

// The (kind, operation) pairs that the server forwards to the slave servers
// the two named users chose.
constexpr bool IsSlaveNotice(MediaKind kind, uint8_t op) {
  switch (kind) {
    case MediaKind::Video:
      return op == 6 || op == 7;
    case MediaKind::Audio:
    case MediaKind::Screen:
      return op == 4 || op == 5;
    case MediaKind::Share:
      return op == 9 || op == 10;
    default:
      return false;
  }
}

// The kinds of shared data (whiteboard, co-browsing, pages, scrolling) the
// server relays to a share publisher's subscribers whatever byte 0 says.
constexpr bool IsSharedDataKind(MediaKind kind) {
  switch (kind) {
    case MediaKind::Whiteboard:
    case MediaKind::CoBrowsing:
    case MediaKind::Picture:
    case MediaKind::DocumentPage:
    case MediaKind::WholeWhiteboard:
    case MediaKind::Scroll:
      return true;
    default:
      return false;
  }
}

// The shared data kinds whose byte 8 names the sender (the server writes it).
constexpr bool NamesSharedDataSender(MediaKind kind) {
  return kind == MediaKind::Whiteboard || kind == MediaKind::CoBrowsing || kind == MediaKind::Picture ||
         kind == MediaKind::DocumentPage;
}

// The little-endian word at offset 0 of a media record: operation + 256 x kind
// (0x0401 = audio subscribe).
constexpr uint16_t MediaWord(uint8_t op, MediaKind kind) {
  return static_cast<uint16_t>(op | (static_cast<uint16_t>(kind) << 8));
}

// Byte 0 of a FilePacket.
enum class FileOp : uint8_t {
  List = 26,
  UploadChunk = 27,
  Download = 28,
  Delete = 29,  // a shared file, or this connection's own upload
  P2pRequest = 38,
  P2pAnswerToRequester = 39,
  P2pAnswerToTarget = 40,
  P2pAnswer = 41,  // the peer's accept (316 = 1) or refusal (316 = 0)
  P2pData = 42,
  CancelDownload = 43,
  Distribute = 200,
  Offer = 201,
};

// True for the values of FileOp. None of them is ever the operation of a
// media record (0-9, 0xFF, chunk flags 0 and 1), which is what lets a
// connection that carries both tell them apart by byte 0.
bool IsFileOp(uint8_t value);

// Media numbers of P40 in MediaSendSwitch, ChairmanVideoSync and the member
// state bytes.
namespace Medium {
constexpr uint8_t Chairman = 0;
constexpr uint8_t Audio = 1;
constexpr uint8_t Video = 2;
constexpr uint8_t Documents = 3;
constexpr uint8_t Screen = 4;
constexpr uint8_t ClearChairmanMark = 60;
}  // namespace Medium

// Phases of RemoteControl (P43).
namespace RemoteControlPhase {
constexpr uint8_t Request = 0;
constexpr uint8_t Granted = 1;
constexpr uint8_t Busy = 2;
constexpr uint8_t Refused = 3;
constexpr uint8_t Ended = 4;
}  // namespace RemoteControlPhase

// LoginRequest verdict at byte 232 of the reply.
namespace LoginVerdict {
constexpr uint8_t WrongPassword = 0;
constexpr uint8_t Accepted = 1;
constexpr uint8_t AlreadyLoggedIn = 255;
}  // namespace LoginVerdict

// Byte 41 of the 76-byte type-105 answer on the login connection.
enum class AdmissionCode : uint8_t {
  WrongPassword = 0,
  Admitted = 1,
  Locked = 2,
  Full = 3,
  OutsideDates = 4,
  NeedsApproval = 5,
};

// Byte 2 of video data records: the coded stream's kind, which the receiver's
// decoder is chosen by.
namespace VideoCodecTag {
constexpr uint8_t Mpeg4 = 0;
constexpr uint8_t H264 = 1;
constexpr uint8_t Hevc = 2;
}  // namespace VideoCodecTag

// Byte 2 of video data from the codec setting ("H264", "MPEG4", "HEVC").
constexpr uint8_t VideoCodecTagOf(std::string_view codec) {
  return codec == "MPEG4"  ? VideoCodecTag::Mpeg4
         : codec == "HEVC" ? VideoCodecTag::Hevc
                           : VideoCodecTag::H264;
}

// Byte 2 of video hellos and subscriptions: 1 when the codec setting is
// "H264" or "MPEG4", else 0.
constexpr uint8_t VideoHelloCodecFlag(std::string_view codec) {
  return (codec == "H264" || codec == "MPEG4") ? 1 : 0;
}

// Byte 316 of a FilePacket.
namespace FileState {
constexpr uint8_t ListStart = 0;
constexpr uint8_t ListEntry = 1;
constexpr uint8_t ListEnd = 2;
constexpr uint8_t DownloadStart = 0;     // create or truncate the target
constexpr uint8_t DownloadData = 1;      // data from 728
constexpr uint8_t DownloadNotFound = 2;  // the file is not there: report, move on
constexpr uint8_t P2pRefused = 0;        // operation 41
constexpr uint8_t P2pAccepted = 1;
}  // namespace FileState
