// The meeting as the client core sees it: who this client is, its room and
// role, the members with their state bytes and user numbers, the mode and
// the meeting parameters, its device switches, the state of its panes and
// video windows that records carry, the streams it subscribed to (which a
// reconnected channel subscribes to again), the floor and the sharing
// marks, the waiting list, the lists of the administration and vote
// replies, the shared files and the downloads. Every thread of the core
// reads it; the window thread and the dispatchers change it; the window
// only displays it (the dispatcher tells it what changed through
// WindowEffects). Texts are UTF-8.
//
// Locks (docs/client-threads.md): m_lock guards the texts and lists,
// m_userIdLock the user numbers, m_videoStreamLock the video windows'
// bindings, m_downloadLock the downloads; none is held while another is
// taken, and none across a send.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/protocol/VideoWindowRules.h"
#include "common/xmldocs/CConferenceManagerDoc.h"
#include "common/xmldocs/CSignDoc.h"
#include "common/xmldocs/CVoteDoc.h"
#include "sys/Mutex.h"

enum class Subscription { Audio, Video, Screen, Share };

// The eight state bytes of a member: the role mark, whether this client
// takes the member's audio, video, documents and screen (the medium numbers
// of the media records), camera and microphone available, and announced by
// a user-list change.
namespace MemberByte {
constexpr size_t Role = 0;  // 0 member, 1 chairman, 2 handset image
constexpr size_t Audio = 1;
constexpr size_t Video = 2;
constexpr size_t Documents = 3;
constexpr size_t Screen = 4;
constexpr size_t CameraOk = 5;
constexpr size_t MicrophoneOk = 6;
constexpr size_t Announced = 7;
constexpr size_t Count = 8;
}  // namespace MemberByte

struct UserListEntry {
  std::string name;
  std::array<uint8_t, MemberByte::Count> state{};
  bool operator==(const UserListEntry&) const = default;
};

// The decimal value of a name's first two characters, as atoi reads them
// ("07x" 7, "12ab" 12, "3a" 3, "ab" 0): the member list's order.
int UserNumberPrefix(std::string_view name);
inline bool UserNumberPrefixLess(const UserListEntry& a, const UserListEntry& b) {
  return UserNumberPrefix(a.name) < UserNumberPrefix(b.name);
}

// The meeting parameters a member takes from the chairman's record.
struct MeetingFlags {
  int messageSound = 0;           // ones digit of the sound value
  int interactiveAnnotation = 0;  // hundreds digit
  int silenceDetection = 0;       // tens digit, as the chairman's records carry it
  bool recordingAllowed = false;
  bool messageBoxes = false;  // the message value not 0: notices shown
};

// One user in the waiting room of an approval room.
struct WaitingEntry {
  std::string name;  // at most 29 bytes of GBK
  int room = 0;
  bool operator==(const WaitingEntry&) const = default;
};

// One file of the room's share.
struct SharedFileEntry {
  std::string name, sizeText, shortName, timeText;
  uint64_t size = 0;
  bool operator==(const SharedFileEntry&) const = default;
};

// The lists of the administration and vote replies, with the marks the
// administration pages poll.
struct AdminLists {
  std::vector<UserRecord> users, allUsers, roomUsers;
  std::vector<RoomRecord> rooms;
  // The rooms valid today (the answer to 72/7 with byte 41 = 1): the
  // membership page's own list, so the room page keeps every room.
  std::vector<RoomRecord> validRooms;
  std::vector<DeptRecord> departments;
  std::vector<CSignRecord> signRecords;
  std::vector<LoginInfoRecord> loginInfos;
  std::vector<VoteInfo> votes;
  std::vector<VoteResult> voteResults;
  bool usersChanged = false, roomsChanged = false, departmentsChanged = false, roomUsersChanged = false,
       votesChanged = false, loginInfosChanged = false, validRoomsChanged = false;
  bool passwordValidation = false;
  int32_t departmentFilter = -1;  // -1: every department
};

// The last instant notice, kept for members who arrive later.
struct InstantNotice {
  std::string text;
  int32_t duration = 0, position = 0;
  uint32_t background = 0, textColour = 0;
  int32_t speed = 0;
  bool operator==(const InstantNotice&) const = default;
};

// What one video window shows: the user it is bound to (its stream
// record), whether it decodes, and its subtitle flag.
struct VideoWindowBinding {
  std::string user;
  bool enabled = false;
  bool subtitle = false;
  bool operator==(const VideoWindowBinding&) const = default;
};

class MeetingState {
 public:
  // Video window slots: the three small remote panes first, then the video
  // view's panes (at most 25).
  static constexpr int kSmallWindows = videowindows::kSmallWindows;
  static constexpr int kMaxVideoWindows = 28;
  // The screen viewer's picture-in-picture square: a slot after the panes,
  // bound and decoded like them but never part of a layout.
  static constexpr int kPipWindow = kMaxVideoWindows;
  static constexpr int kWindowSlots = kMaxVideoWindows + 1;

  std::string UserName() const;
  void SetUserName(std::string name);
  int Room() const { return m_room.load(); }
  void SetRoom(int room) { m_room = room; }
  std::string RoomName() const;
  void SetRoomName(std::string name);
  // The user who created the room chosen at login.
  std::string RoomCreator() const;
  void SetRoomCreator(std::string name);
  // -1 until the server assigned one.
  int32_t OwnUserId() const { return m_ownUserId.load(); }
  void SetOwnUserId(int32_t id) { m_ownUserId = id; }
  bool IsChairman() const { return m_chairman.load(); }
  void SetChairmanFlag(bool on) { m_chairman = on; }
  // 0 free, 1 chairman control.
  int ConferenceMode() const { return m_conferenceMode.load(); }
  void SetConferenceMode(int mode) { m_conferenceMode = mode; }
  MeetingFlags Flags() const;
  void SetFlags(const MeetingFlags& flags);
  // Voice-activity detection of the own microphone.
  bool VoiceDetection() const { return m_voiceDetection.load(); }
  void SetVoiceDetection(bool on) { m_voiceDetection = on; }
  // The chairman's automatic video synchronisation (on at start).
  bool AutoVideoSync() const { return m_autoVideoSync.load(); }
  void SetAutoVideoSync(bool on) { m_autoVideoSync = on; }
  // The server's peer-to-peer video setting: the own video shows locally.
  bool P2pVideo() const { return m_p2pVideo.load(); }
  void SetP2pVideo(bool on) { m_p2pVideo = on; }

  // --- Devices and switches.
  bool MicrophoneOn() const { return m_microphoneOn.load() == kMicrophoneOn; }
  void SetMicrophoneOn(bool on) { m_microphoneOn = on ? kMicrophoneOn : kMicrophoneOff; }
  // The server's word that nobody listens to the own audio (68) turns an
  // open microphone off; its word that somebody listens again (68, op 1)
  // turns on again only a microphone it turned off, never one the user or
  // the chairman turned off since.
  void SetMicrophoneOffUnheard() {
    int on = kMicrophoneOn;
    m_microphoneOn.compare_exchange_strong(on, kMicrophoneUnheard);
  }
  void SetMicrophoneOnHeardAgain() {
    int unheard = kMicrophoneUnheard;
    m_microphoneOn.compare_exchange_strong(unheard, kMicrophoneOn);
  }
  bool SpeakerOn() const { return m_speakerOn.load(); }
  void SetSpeakerOn(bool on) { m_speakerOn = on; }
  bool CameraOn() const { return m_cameraOn.load(); }
  void SetCameraOn(bool on) { m_cameraOn = on; }
  bool VideoSendEnabled() const { return m_videoSendEnabled.load(); }
  void SetVideoSendEnabled(bool on) { m_videoSendEnabled = on; }
  // Atomically sets the flag; its previous value.
  bool ExchangeVideoSendEnabled(bool on) { return m_videoSendEnabled.exchange(on); }
  // Whether the camera and the audio devices opened (told to the room).
  bool VideoDeviceOk() const { return m_videoDeviceOk.load(); }
  void SetVideoDeviceOk(bool ok) { m_videoDeviceOk = ok; }
  bool AudioDeviceOk() const { return m_audioDeviceOk.load(); }
  void SetAudioDeviceOk(bool ok) { m_audioDeviceOk = ok; }
  bool DocumentSharingAllowed() const { return m_documentSharing.load(); }
  void SetDocumentSharingAllowed(bool on) { m_documentSharing = on; }

  // --- The floor and the sharing marks.
  bool IsSpeaking() const { return m_speaking.load(); }
  void SetSpeaking(bool on) { m_speaking = on; }
  // The media opened for the room with the floor: audio, video, documents,
  // screen (audio is always chosen).
  std::array<bool, 4> SpeakMedia() const;
  void SetSpeakMedia(std::array<bool, 4> media);
  // Requests to speak that wait for this chairman's answer; false when the
  // name waits already.
  bool AddPendingSpeakRequest(const std::string& name);
  void RemovePendingSpeakRequest(const std::string& name);
  std::vector<std::string> PendingSpeakRequests() const;
  // The own screen is shared.
  bool OwnScreenShared() const { return m_ownScreenShared.load(); }
  void SetOwnScreenShared(bool on) { m_ownScreenShared = on; }
  // The own desktop is controlled by `controller`; empty when not.
  std::string DesktopController() const;
  void SetDesktopController(std::string name);
  // The user whose screen the screen viewer shows (or the own name while
  // sharing); the user whose desktop this client controls.
  std::string WatchedScreenUser() const;
  void SetWatchedScreenUser(std::string name);
  std::string ControlledUser() const;
  void SetControlledUser(std::string name);
  // The sharer this client asked for remote control and has no answer
  // from yet; only its grant is taken.
  std::string PendingControlRequest() const;
  void SetPendingControlRequest(std::string sharer);
  // The chairman's split-screen sharing and the video-window mark that
  // switched it on.
  bool SplitScreenSharing() const { return m_splitScreenSharing.load(); }
  void SetSplitScreenSharing(bool on) { m_splitScreenSharing = on; }
  bool SplitScreenSync() const { return m_splitScreenSync.load(); }
  void SetSplitScreenSync(bool on) { m_splitScreenSync = on; }
  // The layout model (101-115, 0 none chosen) and the split layout code
  // this client shows, which the chairman gives a newcomer; the window
  // sets them.
  int LayoutModel() const { return m_layoutModel.load(); }
  void SetLayoutModel(int model) { m_layoutModel = model; }
  int ActiveLayout() const { return m_activeLayout.load(); }
  void SetActiveLayout(int code) { m_activeLayout = code; }
  // The video polling's position (its timer runs while polling is on).
  int PollingPosition() const { return m_pollingPosition.load(); }
  void SetPollingPosition(int position) { m_pollingPosition = position; }

  // --- Panes, as records tell them to the others.
  bool SmallVideoOpen() const { return m_smallVideoOpen.load(); }
  void SetSmallVideoOpen(bool open) { m_smallVideoOpen = open; }
  bool TextPaneOpen() const { return m_textPaneOpen.load(); }
  void SetTextPaneOpen(bool open) { m_textPaneOpen = open; }
  // The window the next video goes to, and the slot of the window chosen
  // last.
  int VideoWindowCursor() const { return m_videoWindowCursor.load(); }
  void SetVideoWindowCursor(int cursor) { m_videoWindowCursor = cursor; }
  // The counter of the split-pane choice (split-screen synchronisation).
  int SplitPaneCounter() const { return m_splitPaneCounter.load(); }
  void SetSplitPaneCounter(int counter) { m_splitPaneCounter = counter; }
  int NextVideoWindowSlot() const { return m_nextVideoWindowSlot.load(); }
  void SetNextVideoWindowSlot(int slot) { m_nextVideoWindowSlot = slot; }
  // How many video windows exist (the small panes and the video view's),
  // and how many panes the video view shows; the window sets both.
  int VideoWindowCount() const { return m_videoWindowCount.load(); }
  void SetVideoWindowCount(int count) { m_videoWindowCount = count; }
  int VideoPaneCount() const { return m_videoPaneCount.load(); }
  void SetVideoPaneCount(int count) { m_videoPaneCount = count; }

  // --- Video windows (under m_videoStreamLock; the video thread reads them
  // while it decodes). A slot without a binding shows nothing.
  std::optional<VideoWindowBinding> VideoWindow(int slot) const;
  void BindVideoWindow(int slot, VideoWindowBinding binding);
  void UnbindVideoWindow(int slot);
  // Changes the binding of `slot` when it has one; false otherwise.
  bool UpdateVideoWindow(int slot, const std::function<void(VideoWindowBinding&)>& change);
  // The slots bound to `user` (enabled or not), in slot order.
  std::vector<int> VideoWindowsOf(const std::string& user) const;
  // The slots that decode `user`'s video.
  std::vector<int> DecodingWindowsOf(const std::string& user) const;
  bool IsVideoSlotInUse(int slot) const;
  // The first free window for a new video, as the cursor and the panes shown
  // decide (the cursor's window when all are in use).
  int FindFreeVideoWindow() const;

  // --- The streams to subscribe to again after a reconnect: audio in the
  // order subscribed, the others in name order; a name is kept once.
  void AddSubscription(Subscription kind, const std::string& user);
  void RemoveSubscription(Subscription kind, const std::string& user);
  std::vector<std::string> Subscriptions(Subscription kind) const;
  bool IsSubscribed(Subscription kind, const std::string& user) const;

  // --- The members, in the member list's order (a newcomer before the
  // members of equal value); a name is listed once.
  std::vector<UserListEntry> Members() const;
  std::optional<UserListEntry> FindMember(const std::string& name) const;
  // The members whose camera is on (state byte 2), in name order.
  std::vector<std::string> MembersWithCameraOn() const;
  // Inserts the entry at its place; its row, or nullopt when the name is
  // listed already.
  std::optional<size_t> InsertMember(UserListEntry entry);
  bool RemoveMember(const std::string& name);
  // Sets byte `index` of the member; false when the name is not listed.
  bool SetMemberByte(const std::string& name, size_t index, uint8_t value);
  // The byte of the member (0 when not listed).
  uint8_t MemberByte(const std::string& name, size_t index) const;
  // The first member marked chairman; empty when none is.
  std::string ChairmanName() const;
  size_t MemberCount() const;

  // --- User numbers (under m_userIdLock).
  void SetUserId(const std::string& name, int32_t number);
  bool FindUserNameById(int32_t number, std::string& name) const;
  std::optional<int32_t> UserId(const std::string& name) const;
  void RemoveUserId(const std::string& name);

  // --- The meeting's content lists.
  // Adds the entry unless its name waits already; false then.
  bool AddWaiting(WaitingEntry entry);
  std::vector<WaitingEntry> WaitingList() const;
  void ClearWaiting();
  AdminLists Lists() const;
  void UpdateLists(const std::function<void(AdminLists&)>& change);
  InstantNotice LastNotice() const;
  void SetLastNotice(InstantNotice notice);
  // The notice window is up (the window sets it); the chairman passes the
  // last notice on to newcomers only then.
  bool NoticeShown() const { return m_noticeShown.load(); }
  void SetNoticeShown(bool shown) { m_noticeShown.store(shown); }
  std::vector<SharedFileEntry> SharedFiles() const;
  void ClearSharedFiles();
  void AddSharedFile(SharedFileEntry entry);
  // The file-share dialog shows only movies.
  bool SharedFilesMoviesOnly() const { return m_moviesOnly.load(); }
  void SetSharedFilesMoviesOnly(bool on) { m_moviesOnly = on; }

  // --- Downloads (under m_downloadLock): the files the user asked for, in
  // order, and the batch running with the folder the user chose.
  struct DownloadBatch {
    std::string folder;              // the local folder the user chose
    std::string current;             // the file in progress; empty when none runs
    std::vector<std::string> names;  // requested in this batch
  };
  void QueueDownload(const std::string& name);
  // The next name, made the batch's current file; nullopt when none waits
  // (the batch then ends: its current name and list are cleared).
  std::optional<std::string> TakeNextDownload();
  size_t PendingDownloads() const;
  DownloadBatch Batch() const;
  void SetDownloadFolder(std::string folder);
  void ChangeBatch(const std::function<void(DownloadBatch&)>& change);

  // One line of the meeting as this client sees it, for the console probe
  // and tests: the members in order with their state bytes and numbers,
  // role, mode, floor, subscriptions, video windows, waiting list.
  std::string Describe() const;

 private:
  mutable sys::Mutex m_lock;  // guards the texts and lists below
  std::vector<std::string>& listOf(Subscription kind) REQUIRES(m_lock);
  const std::vector<std::string>& listOf(Subscription kind) const REQUIRES(m_lock);
  std::string m_userName GUARDED_BY(m_lock), m_roomName GUARDED_BY(m_lock), m_roomCreator GUARDED_BY(m_lock);
  std::string m_desktopController GUARDED_BY(m_lock), m_watchedScreenUser GUARDED_BY(m_lock),
      m_controlledUser GUARDED_BY(m_lock), m_pendingControlRequest GUARDED_BY(m_lock);
  std::vector<std::string> m_audioSubscriptions GUARDED_BY(m_lock), m_videoSubscriptions GUARDED_BY(m_lock),
      m_screenSubscriptions GUARDED_BY(m_lock), m_shareSubscriptions GUARDED_BY(m_lock);
  std::vector<UserListEntry> m_members GUARDED_BY(m_lock);
  std::vector<std::string> m_pendingSpeakRequests GUARDED_BY(m_lock);
  std::array<bool, 4> m_speakMedia GUARDED_BY(m_lock){true, false, false, false};
  MeetingFlags m_flags GUARDED_BY(m_lock);
  std::vector<WaitingEntry> m_waiting GUARDED_BY(m_lock);
  AdminLists m_lists GUARDED_BY(m_lock);
  InstantNotice m_notice GUARDED_BY(m_lock);
  std::atomic<bool> m_noticeShown{false};
  std::vector<SharedFileEntry> m_sharedFiles GUARDED_BY(m_lock);

  mutable sys::Mutex m_userIdLock;
  std::map<std::string, int32_t> m_userIds GUARDED_BY(m_userIdLock);

  mutable sys::Mutex m_videoStreamLock;
  std::map<int, VideoWindowBinding> m_videoWindows GUARDED_BY(m_videoStreamLock);

  mutable sys::Mutex m_downloadLock;
  std::deque<std::string> m_downloads GUARDED_BY(m_downloadLock);
  DownloadBatch m_batch GUARDED_BY(m_downloadLock);

  std::atomic<int> m_room{0};
  std::atomic<int32_t> m_ownUserId{-1};
  std::atomic<bool> m_chairman{false};
  std::atomic<int> m_conferenceMode{0};
  std::atomic<bool> m_voiceDetection{false};
  std::atomic<bool> m_autoVideoSync{true};
  std::atomic<bool> m_p2pVideo{false};
  static constexpr int kMicrophoneOff = 0, kMicrophoneOn = 1, kMicrophoneUnheard = 2;
  std::atomic<int> m_microphoneOn{kMicrophoneOn};
  std::atomic<bool> m_speakerOn{true};
  std::atomic<bool> m_cameraOn{false};
  std::atomic<bool> m_videoSendEnabled{true};
  std::atomic<bool> m_videoDeviceOk{false};
  std::atomic<bool> m_audioDeviceOk{false};
  std::atomic<bool> m_documentSharing{true};
  std::atomic<bool> m_speaking{false};
  std::atomic<bool> m_ownScreenShared{false};
  std::atomic<bool> m_splitScreenSharing{false};
  std::atomic<bool> m_splitScreenSync{false};
  std::atomic<bool> m_moviesOnly{false};
  std::atomic<int> m_pollingPosition{0};
  std::atomic<int> m_layoutModel{0};
  std::atomic<int> m_activeLayout{2};
  std::atomic<bool> m_smallVideoOpen{true};
  std::atomic<bool> m_textPaneOpen{true};
  std::atomic<int> m_videoWindowCursor{0};
  std::atomic<int> m_splitPaneCounter{0};
  std::atomic<int> m_nextVideoWindowSlot{0};
  std::atomic<int> m_videoWindowCount{kMaxVideoWindows};
  std::atomic<int> m_videoPaneCount{4};
};
