// What the client core asks of its window: texts in the status bar and the
// chat area, notices and message boxes, the start-up steps, and questions
// and folder choices answered later through a callback. The core calls
// every function on the window thread (threads post their effects there),
// so an implementation may touch its widgets directly; it must not block
// waiting for the user: a question is answered by calling `answer` on the
// window thread, at any later time or never. Texts are UTF-8.
#pragma once

#include <functional>
#include <string>

struct CharFormat;
struct InstantNoticePacket;
struct MeetingParameters;

class WindowEffects {
 public:
  virtual ~WindowEffects() = default;

  // Status-bar pane `paneId` shows `text` (162 control, 163 video, 164
  // audio, 166/167/173 rates, 127 video loss, 1255 chairman totals, ...).
  virtual void SetStatusPaneText(int paneId, const std::string& text) = 0;
  // The screen channel's state; it has no pane of its own.
  virtual void ScreenChannelStatus(const std::string& /*text*/) {}
  // A system line in the chat area.
  virtual void AppendSystemMessage(const std::string& text) = 0;
  // A popup notice with the notice sound.
  virtual void ShowNotice(const std::string& text) = 0;
  // An information box ("提示" unless a caption is given).
  virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
  // A start-up step is done: 1 audio, 2 video, 3 control channel connected.
  virtual void StartupStepDone(int step) = 0;
  // A topmost yes/no question titled "提示".
  virtual void Ask(const std::string& question, std::function<void(bool yes)> answer) = 0;
  // The folder a received file is to be saved in; empty when the user
  // cancelled.
  virtual void ChooseFolder(std::function<void(std::string folder)> answer) = 0;
  // The screen-share view's caption; `own` when this client shares its
  // own screen (the window then shows its sharing state), `stopped` when
  // watching ended.
  virtual void ScreenShareCaption(const std::string& /*text*/, bool /*own*/, bool /*stopped*/) {}
  // The main window leaves the topmost band.
  virtual void LeaveTopmost() {}
  // The server refused this client's registration: every channel is
  // closed and none is reconnected; the window tells the user why.
  virtual void RegistrationRefused(const std::string& reason) = 0;

  // --- What the meeting says to the user (the defaults show nothing).
  // A chat line from `sender`: its notice, the chat area in `format` as it
  // came from the wire (the window checks it), the history.
  virtual void ShowChatText(const std::string& /*sender*/, const std::string& /*text*/,
                            const CharFormat& /*format*/) {}
  // A member logged in or out (also this client itself).
  virtual void ShowUserLoggedIn(const std::string& /*name*/) {}
  virtual void ShowUserLoggedOut(const std::string& /*name*/) {}
  // Requests of other members, to answer in the chat or in a question box
  // (`prompt` is the box's text).
  virtual void SpeakRequest(const std::string& /*prompt*/, const std::string& /*requester*/) {}
  virtual void ChairmanRequest(const std::string& /*prompt*/, const std::string& /*requester*/) {}
  virtual void SignInNotice(const std::string& /*prompt*/, const std::string& /*chairman*/) {}
  // A member offers the stream it plays (`music`: background music).
  virtual void StreamingOffer(const std::string& /*offerer*/, bool /*music*/) {}
  // The chairman's instant notice, for the flowing notice window.
  virtual void ShowInstantNotice(const InstantNoticePacket& /*head*/, const std::string& /*text*/) {}
  // The room's meeting parameters (notices, their sound, stream questions).
  virtual void MeetingParametersChanged(const MeetingParameters& /*parameters*/) {}
  // This client's screen sharing started; `status` is the share bar's text.
  virtual void ScreenShareStarted(const std::string& /*status*/) {}
};
