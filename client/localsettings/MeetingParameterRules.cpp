#include "client/localsettings/MeetingParameterRules.h"

namespace meetingparameters {

Choice ChoiceFrom(const RoomState& s) {
  Choice c;
  c.controlMode = s.conferenceMode == 1 ? 1 : 0;
  c.recording = s.recordingAllowed ? 1 : 0;
  c.sound = s.messageSound ? 1 : 0;
  c.popUp = s.messagePopUp ? 1 : 0;
  c.confirm = s.confirmationBox ? 1 : 0;
  c.polling = s.videoPolling ? 1 : 0;
  return c;
}

MeetingParametersMessage MakeRecord(const Choice& c, int room, const RoomState& s) {
  // Each choice is a position in its pair, so only 0 and 1 reach the digits.
  auto bit = [](int v) { return v != 0 ? 1 : 0; };
  MeetingParametersMessage m;
  m.parameters.room = room;
  m.parameters.controlMode = bit(c.controlMode);
  m.parameters.recordMode = bit(c.recording);
  m.parameters.soundMode =
      bit(c.sound) + 10 * (s.silenceDetection ? 1 : 0) + 100 * (s.interactiveAnnotation ? 1 : 0);
  m.parameters.msgMode = bit(c.popUp) + 10 * bit(c.confirm) + 100 * bit(c.polling);
  return m;
}

Applied AppliedFrom(const MeetingParameters& v) {
  Applied a;
  a.conferenceMode = v.controlMode == 1 ? 1 : 0;
  a.recordingAllowed = v.recordMode != 0;
  // The sound choice is the ones digit; the others are the room's own.
  a.messageSound = PackedDigit(v.soundMode, 0) != 0;
  const int packed = v.msgMode < 0 ? 0 : v.msgMode;
  a.messagePopUp = packed % 10;
  a.confirmationBox = (packed / 10) % 10;
  a.videoPolling = (packed / 100) % 10;
  return a;
}

}  // namespace meetingparameters
