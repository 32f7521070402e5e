// What the client core asks of its window: texts in the status bar and the
// chat area, notices and message boxes, the start-up steps, and questions
// and folder choices answered later through a callback. The core calls
// every function on the window thread (threads post their effects there),
// so an implementation may touch its widgets directly; it must not block
// waiting for the user: a question is answered by calling `answer` on the
// window thread, at any later time or never. Texts are UTF-8.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "client/core/MeetingState.h"
#include "common/records/ControlTypes.h"

struct CharFormat;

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

  // --- The meeting. Each default does nothing (or falls back on the
  // effects above), so a window fills what it shows.

  // What changed in the core's MeetingState; the window reads it again.
  enum class Change {
    Members,       // the member list, its state bytes or the user numbers
    Role,          // the own chairman role
    Mode,          // the conference mode
    Parameters,    // the meeting parameters
    Speaking,      // the own floor (the speak button's caption)
    WaitingList,   // entries of the waiting list
    Lists,         // the administration and vote lists
    SharedFiles,   // the room's shared files
    VideoWindows,  // which window shows whom
    Sharing,       // the own screen sharing or the remote control marks
  };
  virtual void MeetingChanged(Change /*what*/) {}
  // A request of another member for this user's answer: shown in the chat
  // with answer links or in a box; `answer` once the user chose.
  enum class Request { Speak, ChairmanRole, SignIn };
  virtual void ShowRequest(Request /*kind*/, const std::string& /*requester*/, const std::string& text,
                           std::function<void(bool yes)> answer) {
    Ask(text, std::move(answer));
  }
  // A chat line from `sender`: its notice, the chat area in `format` as it
  // came from the wire (the window checks it before use), the history.
  virtual void ShowChatText(const std::string& /*sender*/, const std::string& /*text*/,
                            const CharFormat& /*format*/) {}
  // A member offers the stream it plays (`music`: background music).
  virtual void StreamingOffer(const std::string& /*offerer*/, bool /*music*/) {}
  // The room list's room `roomId` has `count` members now.
  virtual void RoomOnlineCount(int32_t /*roomId*/, int /*count*/) {}
  // The server's answer to this client's room change: refused (it stays in
  // its room), or admitted (it has left the old room and registers in the
  // new one).
  virtual void RoomChangeAnswer(AdmissionCode /*code*/) {}
  // The chairman of the room this client's change waits for let it in (the
  // change's own answer follows) or refused it (it stays where it is).
  virtual void RoomChangeWaitingAnswer(bool /*admitted*/) {}
  // The chairman removed this client: the program ends without asking.
  virtual void ForcedClose() {}
  // A command of the main window that the chairman's layout asks for (open
  // 32816 or close 32814 the video windows, open 32820 or close 32819 the
  // text pane, the whiteboard 32899, co-browsing 32901, split layouts
  // 32808, 32811, 32812, 32951, 32957, 32967, 33029, 33039, 33043, 33092).
  virtual void RunWindowCommand(int /*command*/) {}
  // A layout model 101-115 (other codes are ignored).
  virtual void ApplyLayoutModel(int /*model*/) {}
  // A video window shown full screen goes back into its slot; false when
  // none was full screen.
  virtual bool RestoreFullScreenVideo() { return false; }
  virtual void ExitFullScreenLayout() {}
  // The video window in `slot` (0-2 the small remote panes, 3 on the video
  // view's) shows `user`'s video under that title ("本地视频" for the own
  // local video), or closes ("关闭视频" as its text).
  virtual void ShowVideoWindow(int /*slot*/, const std::string& /*title*/) {}
  virtual void CloseVideoWindow(int /*slot*/) {}
  // The video view's frame becomes the active one.
  virtual void ActivateVideoView() {}
  // The small remote panes are titled "远程视频1" to "远程视频3" again.
  virtual void ResetRemoteVideoTitles() {}
  virtual void SetVideoSubtitle(int /*slot*/, const std::string& /*user*/, bool /*on*/) {}
  // A video window's own command ("远程云台控制", "单路视频全屏",
  // "分屏视频全屏").
  virtual void VideoWindowCommand(int /*slot*/, const std::string& /*command*/) {}
  // The chairman's split-screen sharing goes on or off.
  virtual void SetSplitScreenSharing(bool /*on*/) {}
  // The own screen sharing started (its bar shows `statusText`) or its bar
  // closes; the screen viewer is reset (blank, hidden); this client now
  // controls `user`'s desktop.
  virtual void ScreenShareStarted(const std::string& /*statusText*/) {}
  virtual void ScreenShareStopped() {}
  virtual void ScreenViewerReset() {}
  virtual void RemoteControlGranted(const std::string& /*user*/) {}
  // The own microphone's voice-activity detection (also in the settings).
  virtual void VoiceDetectionChanged(bool /*on*/) {}
  // An administration answer for the open pages: 8 the super
  // administrator's check (value 1 accepted), 20 a manager's department.
  virtual void AdminAnswer(int /*subOperation*/, int32_t /*value*/) {}
  // The waiting list is complete: an open waiting-room dialog refills.
  virtual void WaitingListReady() {}
  // The file-share dialog's steps: 1 list complete, 2 upload acknowledged,
  // 3 progress (text "42%"), 4 done (text the path), 5 an offered file
  // (text its name).
  virtual void FileShareProgress(int /*step*/, const std::string& /*text*/) {}
  // The scrolling notice window shows `notice`.
  virtual void ShowInstantNotice(const InstantNotice& /*notice*/) {}
  // A download cannot be written at `path`: another folder, or empty when
  // the user declines.
  virtual void AskOtherFolder(const std::string& path, std::function<void(std::string folder)> answer) {
    Ask("无法写入 " + path + "，是否重新选择保存路径？", [this, answer](bool yes) {
      if (yes)
        ChooseFolder(answer);
      else
        answer({});
    });
  }
};
