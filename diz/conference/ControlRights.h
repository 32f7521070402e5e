// Who may send which control type to the server, which name field of the
// record names the sender and which the target, and what the server does
// when the sender lacks the right. The dispatcher asks this one table for
// every record of a registered session; a type that is not in it passes
// for anyone in a room.
//
// The sender field is overwritten with the session's user name before the
// record is forwarded, so a member cannot speak for another. The target
// must be a session in the sender's own room.
#pragma once

#include <cstdint>

#include "common/records/ControlTypes.h"

enum class SenderRight : uint8_t {
  Member,         // anyone registered in the room
  Chairman,       // the holder of the room's chairman right
  Administrator,  // an administrator session, or the room's chairman
};

enum class NameField : uint8_t {
  None,
  NameA,  // bytes 8-37
  NameB,  // bytes 44-73
};

enum class Refusal : uint8_t {
  DropAndLog,     // nothing is forwarded; the server log says why
  AnswerFailure,  // the sender gets the failure answer of the operation
};

struct ControlRight {
  ControlType type;
  SenderRight who;
  NameField sender;
  NameField target;
  Refusal refusal;
};

namespace controlrights {

using enum SenderRight;
using enum NameField;
using T = ControlType;

// Types whose client sender is reserved to the chairman (or an
// administrator) are restricted; requests any member may make pass.
inline constexpr ControlRight kTable[] = {
    {T::ChatText, Member, NameA, NameB, Refusal::DropAndLog},
    {T::VideoSlotSync, Member, NameA, None, Refusal::DropAndLog},
    {T::ChairmanVideoSync, Chairman, None, NameB, Refusal::DropAndLog},
    {T::NewcomerState, Member, None, NameB, Refusal::DropAndLog},
    {T::MediaSendSwitch, Member, None, NameB, Refusal::DropAndLog},
    {T::SpeakRequest, Member, NameB, NameA, Refusal::DropAndLog},
    {T::SpeakReply, Chairman, None, NameB, Refusal::DropAndLog},
    {T::ChairmanRequest, Member, NameB, None, Refusal::DropAndLog},
    {T::ChairmanReply, Chairman, None, NameB, Refusal::DropAndLog},
    {T::ModeChange, Chairman, None, NameB, Refusal::DropAndLog},
    {T::CloseAllSwitched, Chairman, None, NameB, Refusal::DropAndLog},
    {T::ViewSync, Chairman, NameB, NameA, Refusal::DropAndLog},
    {T::RemoveUser, Chairman, None, NameB, Refusal::DropAndLog},
    {T::SubtitleControl, Chairman, NameA, None, Refusal::DropAndLog},
    {T::PollingControl, Chairman, NameA, None, Refusal::DropAndLog},
    {T::RemotePtzControl, Chairman, None, NameB, Refusal::DropAndLog},
    // Phases 0 and 4 go from the requester (8) to the sharer (44), phases
    // 1-3 back; the dispatcher swaps the fields by phase.
    {T::RemoteControl, Member, NameA, NameB, Refusal::DropAndLog},
    {T::RemoteInput, Member, None, NameA, Refusal::DropAndLog},
    {T::UserStateUpdate, Member, None, NameB, Refusal::DropAndLog},
    // The administration handler checks these itself (administrators,
    // department managers, the room's chairman) and answers refusals.
    {T::AdminMessage, Member, None, None, Refusal::AnswerFailure},
    {T::RoomContent, Member, None, None, Refusal::AnswerFailure},
    {T::RoomContentUpdate, Member, None, None, Refusal::AnswerFailure},
    {T::NoteRequest, Member, None, None, Refusal::AnswerFailure},
    {T::NoteSave, Member, None, None, Refusal::AnswerFailure},
    {T::LockMeeting, Chairman, None, None, Refusal::DropAndLog},
    {T::RemoteVideoSettingsRequest, Chairman, None, NameB, Refusal::DropAndLog},
    {T::RemoteVideoSettingsReply, Member, None, NameA, Refusal::DropAndLog},
    {T::RemoteVideoSettingsApply, Chairman, None, NameB, Refusal::DropAndLog},
    {T::RemoteAudioSettingsRequest, Chairman, None, NameB, Refusal::DropAndLog},
    {T::RemoteAudioSettingsReply, Member, None, NameA, Refusal::DropAndLog},
    {T::RemoteAudioSettingsApply, Chairman, None, NameB, Refusal::DropAndLog},
    {T::InstantNotice, Chairman, None, NameA, Refusal::DropAndLog},
    {T::MeetingParametersMessage, Chairman, None, None, Refusal::DropAndLog},
    {T::OnlyOneChairman, Member, None, NameA, Refusal::DropAndLog},
    {T::SlaveDiz, Member, NameA, None, Refusal::DropAndLog},
    {T::OwnVideoRequest, Member, None, NameB, Refusal::DropAndLog},
    {T::AdminCancelsChairman, Administrator, None, NameB, Refusal::DropAndLog},
    {T::ResetRemoteVideos, Chairman, NameB, None, Refusal::DropAndLog},
    {T::SilenceDetection, Chairman, None, NameB, Refusal::DropAndLog},
    // The chairman starts a sign-in with an empty name 44; a member's answer
    // names its addressee at 44 (the dispatcher asks the right by form).
    {T::SignInNotice, Member, NameA, NameB, Refusal::DropAndLog},
    {T::PlaybackNotice, Member, None, NameA, Refusal::DropAndLog},
    {T::ScreenShareRequest, Member, NameB, NameA, Refusal::DropAndLog},
    {T::ScreenShareReply, Chairman, None, NameB, Refusal::DropAndLog},
    // Saving, publishing, ending and deleting a vote are the chairman's;
    // lists, ballots and results every member's (the dispatcher asks by
    // sub-operation).
    {T::VoteControl, Member, None, None, Refusal::DropAndLog},
    // A waiting login (101) is handled before the session check.
    {T::WaitingListQuery, Chairman, None, None, Refusal::DropAndLog},
    {T::WaitingRoomAnswer, Chairman, None, NameA, Refusal::DropAndLog},
};

// The entry of `type`, or nullptr when the type is not dispatched.
constexpr const ControlRight* Find(ControlType type) {
  for (const ControlRight& r : kTable)
    if (r.type == type) return &r;
  return nullptr;
}

}  // namespace controlrights
