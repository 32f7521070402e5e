// The client's dispatchers and meeting operations: what the client does
// with every control record of its room (identity, members, chairman,
// modes, layout, content, administration and remote functions), with the
// video connection's records and with the file records (whiteboard,
// co-browsing, page images, screen, movie and file operations), and the
// operations the window and the dispatchers share: the media switches of
// the members and the video windows, the chairman role, the requests
// between members, the waiting room, downloads and chat.
//
// It keeps its state in the core's MeetingState, sends through the core's
// senders and tells the window what changed through WindowEffects; media
// and content go to MeetingMedia and MeetingContent, which later layers
// fill. The core owns it and gives it every record unless other handlers
// were set.
//
// Rights: the server checks every sender and sets the sender field of a
// forwarded record; the dispatcher takes a sender only from that field,
// and acts on a chairman-only layout or reset record (21, 23, 24, 93) only
// when its sender is the chairman in the member list. A record shorter
// than its type needs, for another room or needing a chairman this client
// is not changes nothing.
//
// Threads: control records, the operations and every WindowEffects call
// run on the window thread; HandleVideoMessage runs on the video receive
// thread, HandleFileMessage on the thread of its connection (the window
// thread for the screen connection), and posts its window effects. No
// call waits for the user: questions are answered by callback.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "client/core/ChannelHandlers.h"
#include "client/core/MeetingState.h"
#include "client/core/WindowEffects.h"
#include "client/protocol/SpeakRequestRules.h"
#include "client/protocol/VideoDialogRules.h"
#include "client/protocol/VideoWindowRules.h"
#include "common/records/ProtocolRecords.h"
#include "sys/Mutex.h"

class CLogFile;
class ConferenceCore;
class MeetingContent;
class TransferFiles;
class MeetingMedia;
enum class VideoPacketFate;

namespace ui {
class MessageWindow;
}

class MeetingDispatcher : public ChannelHandlers {
 public:
  // The one-shot timer that ends the program after the chairman removed
  // this client, and the video polling's timer (its tick is the window's).
  static constexpr uint32_t kForcedCloseTimer = 1261;
  static constexpr uint32_t kPollingTimer = 1241;
  static constexpr std::chrono::milliseconds kForcedCloseDelay{1000};
  // Page images are assembled per sender up to what a sender may send, and
  // all senders' unfinished images together up to the second bound: past
  // it, the unfinished image that has waited longest for its next chunk is
  // given up first.
  static constexpr size_t kPageImageLimit = 2'000'000;
  static constexpr size_t kPageImagesTotal = 8'000'000;
  // A video payload larger than this is not decoded.
  static constexpr size_t kMaxVideoPayload = 499'999;
  static constexpr int kStatusModePane = 161;
  static constexpr char kEverybody[] = "全部";
  static constexpr const auto& kCloseVideo = videowindows::kCloseVideo;
  static constexpr const auto& kLocalVideo = videowindows::kLocalVideo;

  MeetingDispatcher(ConferenceCore& core, ui::MessageWindow& window, WindowEffects& effects, CLogFile& log);
  ~MeetingDispatcher() override;
  MeetingDispatcher(const MeetingDispatcher&) = delete;
  MeetingDispatcher& operator=(const MeetingDispatcher&) = delete;

  // Set before the channels open; each may stay null. The media are read
  // by the core's threads without a lock: debug builds assert that none of
  // them runs (set before ConnectToDiz, cleared after Shutdown).
  void SetMedia(MeetingMedia* media);
  void SetContent(MeetingContent* content) { m_content = content; }

  // --- ChannelHandlers.
  void OnControlPacket(const uint8_t* record, size_t size) override;
  void HandleVideoMessage(const uint8_t* message, size_t size) override;
  void HandleFileMessage(const uint8_t* message, size_t size, FileChannel from) override;
  int VideoWindowSlot(const std::string& user) override;
  void ReopenUserVideo(const std::string& user) override;
  // What the unfinished page images of all senders hold (any thread).
  size_t PageImageBytes();

  // Window thread: the dispatcher's timers; false for another id.
  bool OnTimer(uint32_t timerId);
  // The core shuts down: timers end, answers that come later do nothing.
  void Shutdown();

  // --- Members (window thread).
  void ShowUserLoggedIn(const std::string& name);
  void ShowUserLoggedOut(const std::string& name);

  // --- Remote control of a shared desktop (window thread).
  // Asks `sharer` for control of its desktop (phase 0); only its answer is
  // taken then.
  void RequestRemoteControl(const std::string& sharer);
  // Ends the control this client has of the controlled user (phase 4).
  void CancelRemoteControl();
  // The control another member has of this desktop ends here (the
  // controller quit or left, or the own sharing ended).
  void EndDesktopControl();

  // --- The chairman and the requests between members.
  // Tells every member the own role and marks the own entry.
  void SetChairman(bool on);
  // The room's state for a newcomer, from the chairman: who is chairman,
  // whose audio, documents and screen are open, the split-screen videos.
  void SendStateToNewUser(const std::string& newcomer);
  // The own floor: asks the chairman for it (or gives it up when held).
  // `media`: audio, video, documents, screen to open with it.
  void RequestSpeak(std::array<bool, 4> media = {true, false, false, false});
  // The floor with a choice of media (the share-type dialog's "申请"): the
  // chairman or a member in free mode opens them at once, a member in
  // chairman-control mode asks the chairman and keeps the choice.
  void RequestSpeakWith(const speakrequest::Choice& choice);
  void RequestChairman();
  // The chairman's answers.
  void GrantSpeak(const std::string& requester);
  void GrantChairman(const std::string& requester);
  // The conference mode, as the chairman switches it.
  void SetFreeMode();
  void SetChairmanControlMode();
  void ShowConferenceModeText();
  // The chairman closes every member's switched data.
  void CloseAllSwitched();

  // --- Media switches and video windows.
  void OnUserMediaSwitch(const std::string& name, uint8_t medium, uint8_t on, int slot, bool relayed);
  // `text`: a user's name, "关闭视频" or a video-window command.
  void OpenUserVideo(int slot, const std::string& text);
  void OpenUserVideoInNextWindow(const std::string& name);
  // The split-screen synchronisation's variant: the next of the video
  // view's panes, never a small window.
  void OpenUserVideoInNextSplitPane(const std::string& name);
  // The subtitle of `user` in the window of `slot` shows or hides (nothing
  // when the window shows someone else).
  void MarkVideoSubtitle(int slot, const std::string& user, bool on);
  // The quick dialog's marks where they differ from the member list: the
  // member's audio listened to (told to the room), its video followed by
  // the room (through the chairman's automatic switching, or in this
  // client's next window with the member told to send).
  void ApplySyncMarks(const std::vector<videodialogs::SyncMark>& marks);
  void CloseUserVideo(const std::string& name);
  // The screen viewer's picture-in-picture square shows `user`'s camera:
  // the user is asked to send it and it is subscribed; closing it ends
  // both unless another window still shows the user. The own name shows
  // nothing there (the own camera is in the local pane).
  void OpenPipVideo(const std::string& user);
  void ClosePipVideo();
  // A member's camera and microphone as the device code or a state record
  // tells them: bytes 5 and 6 of its row; a camera gone also ends its
  // video. A name not listed changes nothing.
  void UpdateUserDeviceState(const std::string& name, bool videoOk, bool audioOk);

  // --- Meeting operations.
  // Every stream this client takes is unsubscribed and cleared; the number
  // of members.
  size_t CloseAllSubscriptions();
  void CloseAllRemoteVideos();
  void RequestScreenShare();
  void StopLocalScreenShare();
  bool SendWaitingListQuery();
  // The list emptied and asked for again (the waiting-room dialog's
  // refresh); a server with nobody waiting answers nothing.
  bool RefreshWaitingList();
  // The answers to waiting users, in order; then the list is asked again.
  void AnswerWaiting(const std::vector<std::string>& names, bool admit);
  void QueueDownload(const std::string& name);
  void StartFileDownload();
  // A chat line to `target` (a member, or "全部" for everybody) as the chat
  // window sends it: checked by chat::CheckSend, built by
  // chat::MakeChatRecord. False when the check refuses it (nothing is sent)
  // or without a control connection.
  bool SendChat(const std::string& target, const std::string& text, const CharFormat& format);
  // The notice to the whole room (the chairman's), or the last notice again
  // to one newcomer; false without a control connection.
  bool SendInstantNotice(const InstantNotice& notice);
  bool SendInstantNoticeTo(const std::string& name);
  // The own note of this room asked for (97) or saved (98, `rtf` its
  // content).
  enum class NoteSend { Sent, NoConnection, TooLarge };
  NoteSend SendNoteRequest();
  NoteSend SendNote(const std::string& rtf);

  // --- The room change (window thread).
  struct RoomChoice {
    int room = 0;
    std::string name = {};          // of the room chosen (UTF-8)
    std::string creator = {};       // the user who created it
    std::string password = {};      // typed for it; kept only while its chairman is asked
    bool awaitingApproval = false;  // the room needs its chairman's approval: asked for it
    bool chairmanLogin = false;     // the role the login asked: the newcomer's in the new room
    bool moving = false;            // admitted, not yet numbered in the new room
    std::chrono::steady_clock::time_point askedAt = {};
  };
  // An answer not come by then (the connection was lost meanwhile) no
  // longer holds a new request up.
  static constexpr std::chrono::seconds kRoomChangeAnswerWait{15};
  // Asks the server for the room; its answer ends in
  // WindowEffects::RoomChangeAnswer. False (nothing sent) for the room this
  // client is in, while another change is under way (asked less than
  // kRoomChangeAnswerWait ago, or admitted and registering), or without a
  // control connection.
  bool RequestRoomChange(RoomChoice choice);
  // The change's room needs its chairman's approval: waits for it in the
  // room's waiting room (true) or gives up (false). The chairman's answer
  // ends in WindowEffects::RoomChangeWaitingAnswer; admitted, the change is
  // asked again and its answer comes as any change's. False without a change
  // that waits or without a control connection.
  bool WaitForRoomChangeApproval(bool join);
  bool RoomChangeUnderWay() const { return m_roomChange.has_value(); }

 private:
  using Packet = ControlPacket;

  // A decoder's loss goes to the receive and traffic statistics.
  void countFate(VideoPacketFate fate);
  // Control records by group.
  void onAssignUserId(const uint8_t* record, size_t size);
  void onUserText(const uint8_t* record, size_t size, bool loggedIn);
  void onUserListChange(const Packet& p);
  void onUserStateUpdate(const Packet& p);
  void onOnlyOneChairman(const Packet& p);
  void onAdminCancelsChairman();
  void onChairmanReply(const Packet& p);
  void onChairmanRequest(const Packet& p);
  void onSpeakRequest(const Packet& p);
  void onSpeakReply();
  void onModeChange(const Packet& p);
  void onSilenceDetection(const Packet& p);
  void onMeetingParameters(const uint8_t* record, size_t size);
  void onCloseAllSwitched();
  void onResetRemoteVideos(const Packet& p);
  void onViewSync(const Packet& p);
  void onVideoWindowControl(const Packet& p);
  void onSignIn(const Packet& p);
  void onRemoveUser();
  void onVideoSlotSync(const Packet& p);
  void onChairmanVideoSync(const Packet& p);
  void onMediaSendSwitch(const Packet& p);
  void onOwnVideoRequest(const Packet& p);
  void onScreenShareRequest(const Packet& p);
  void onScreenShareReply();
  void onChat(const uint8_t* record, size_t size);
  void onAdminMessage(const uint8_t* record, size_t size);
  void onVoteControl(const uint8_t* record, size_t size);
  void onContentText(const uint8_t* record, size_t size);
  void onInstantNotice(const uint8_t* record, size_t size);
  // The chairman's last notice to a member who arrives while it shows.
  void resendNotice(const std::string& name);
  void onWaitingListQuery(const Packet& p);
  void onRemoteControl(const Packet& p);
  bool answersOwnRequest(const Packet& p) const;
  void onRemoteInput(const uint8_t* record, size_t size);
  void onRoomChangeAnswer(const Packet& p);
  void onWaitingRoomAnswer(const Packet& p);
  void moveToChosenRoom();
  // The new room's number came: the change is complete.
  void roomChangeRegistered();
  // A member's entry, numbers, page image, videos and streams are gone;
  // true when it was listed.
  bool forgetMember(const std::string& name);

  // File records.
  void handleFileOperation(const uint8_t* message, size_t size);
  void handlePageImage(const uint8_t* message, size_t size);
  void handleMovie(const uint8_t* message, size_t size);
  void handleDownload(const FileDownloadPacket& head, const std::string& name, std::span<const uint8_t> data);
  // A download could not be written: the user is asked for another
  // folder; meanwhile its records are counted.
  void downloadFailed(const std::string& name, const std::string& folder, uint64_t total, uint64_t counted,
                      bool sized);
  std::optional<FileDownloadPacket> takeRetryLocked() REQUIRES(m_failureLock);
  // The batch's next file, when `name` is its current one.
  void batchMovesOn(const std::string& name);

  // Helpers.
  bool isChairmanName(const std::string& name) const;
  void setUserPane(const char* role);
  void changed(WindowEffects::Change what);
  // Runs `task` on the window thread: now when on it, else posted.
  void onWindow(std::function<void()> task);
  // An answer of the window, ignored once the dispatcher is gone.
  template <class F>
  auto guarded(F f) {
    return [alive = std::weak_ptr<int>(m_alive), f = std::move(f)](auto&&... args) mutable {
      if (alive.lock()) f(std::forward<decltype(args)>(args)...);
    };
  }
  void updateUserDeviceState(const std::string& name, bool videoOk, bool audioOk);
  void stopSplitScreenSync();
  void setOwnSpeaking(bool on);
  // The own request for the floor, to `chairman`.
  void sendSpeakRequest(const std::string& chairman);
  // The own camera on or off, in the state and at the device.
  void switchOwnCamera(bool on);
  std::string ownName() const;

  ConferenceCore& m_core;
  ui::MessageWindow& m_window;
  WindowEffects& m_effects;
  CLogFile& m_log;
  MeetingState& m_state;
  MeetingMedia* m_media = nullptr;
  MeetingContent* m_content = nullptr;
  std::unique_ptr<MeetingMedia> m_noMedia;
  std::unique_ptr<MeetingContent> m_noContent;
  std::unique_ptr<TransferFiles> m_files;
  std::shared_ptr<int> m_alive = std::make_shared<int>(0);
  std::optional<RoomChoice> m_roomChange;  // window thread

  // Page images per sender (any thread that handles file records).
  sys::Mutex m_pageLock;
  struct PageBuffer {
    std::vector<uint8_t> bytes;
    bool overflow = false;  // too large, or given up for room: dropped at its last chunk
    uint64_t touched = 0;   // when its last chunk came (m_pageClock)
  };
  std::map<std::string, PageBuffer> m_pages GUARDED_BY(m_pageLock);  // by the sender's name (GBK)
  size_t m_pageBytes GUARDED_BY(m_pageLock) = 0;                     // what the buffers hold together
  uint64_t m_pageClock GUARDED_BY(m_pageLock) = 0;                   // counts chunks taken
  void dropPageBytesLocked(PageBuffer& b) REQUIRES(m_pageLock);
  void erasePageLocked(std::map<std::string, PageBuffer>::iterator it) REQUIRES(m_pageLock);

  // A download that could not be written (any file handler's thread and
  // the window thread's answer).
  sys::Mutex m_failureLock;
  struct DownloadFailure {
    std::string name, folder;  // the folder chosen since; empty until then
    uint64_t total = 0, counted = 0;
    bool sized = false;  // a data record told the total
  } m_failure GUARDED_BY(m_failureLock);

  MeetingMedia& media() { return *(m_media ? m_media : m_noMedia.get()); }
  MeetingContent& content() { return *(m_content ? m_content : m_noContent.get()); }
};
