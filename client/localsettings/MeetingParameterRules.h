// The meeting parameters the chairman sets for the room ("会议参数设置"):
// the six choices of the dialog, the 96-byte record they travel in, and
// the values a client applies from them. Packed values keep the digits of
// the room's state the dialog does not show (silence detection and
// interactive annotation).
#pragma once

#include "common/records/ProtocolRecords.h"

namespace meetingparameters {

// The six radio pairs, each the position of the chosen button in its pair
// (0 the first, 1 the second).
struct Choice {
  int controlMode = 0;  // 0 free mode, 1 chairman control mode
  int recording = 0;    // 1 recording allowed
  int sound = 0;        // 1 a sound with a message
  int popUp = 0;        // 1 message boxes allowed
  int confirm = 0;      // 1 the confirmation box before a stream plays
  int polling = 0;      // 1 the audience may poll videos
  bool operator==(const Choice&) const = default;
};

// The room's state as the main window holds it; the dialog opens on it.
struct RoomState {
  int conferenceMode = 0;
  bool recordingAllowed = false, messageSound = false, messagePopUp = false, confirmationBox = false,
       videoPolling = false;
  bool silenceDetection = false, interactiveAnnotation = false;  // shown nowhere, carried along
};

// The pairs as the window's state sets them: mode 1 the second button,
// any other mode the first; each flag the second when set.
Choice ChoiceFrom(const RoomState& state);

// The record of type 87: room at 76, then mode, recording, sound + 10 x
// silence detection + 100 x annotation, pop-up + 10 x confirmation + 100 x
// polling. The header is the constructor's, nothing else set.
MeetingParametersMessage MakeRecord(const Choice& choice, int room, const RoomState& state);

// What the sender keeps of its own record: the pop-up, confirmation and
// polling digits read back from the value at offset 92.
struct Applied {
  int conferenceMode = 0;
  bool recordingAllowed = false, messageSound = false;
  int messagePopUp = 0, confirmationBox = 0, videoPolling = 0;
  bool operator==(const Applied&) const = default;
};
Applied AppliedFrom(const MeetingParameters& sent);

// The text the window's text pane gets when chairman control is chosen.
inline constexpr char kChairmanControlText[] = "现在的工作模式为主席控制模式";

}  // namespace meetingparameters
