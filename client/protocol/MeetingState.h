// The meeting as the client core sees it: who this client is, its room and
// role, its device switches, the state of its panes that records carry, and
// the streams it subscribed to (which a reconnected channel subscribes to
// again). Every thread of the core reads it; the window thread and the
// dispatchers change it. Texts are UTF-8.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

enum class Subscription { Audio, Video, Screen, Share };

// One member of the room as the member list keeps it: the name and eight
// state bytes (0 role: 1 chairman, 2 handset; 1-4 whether this client takes
// the member's audio, video, documents and screen; 5 camera available,
// 6 microphone available, 7 announced by a list change).
struct UserListEntry {
  std::string name;
  std::array<uint8_t, 8> state{};
};
// The member list's order: the decimal value of the first two characters of
// the names ("07x" is 7, a name without leading digits 0), smaller first.
bool UserNumberPrefixLess(const UserListEntry& a, const UserListEntry& b);

class MeetingState {
 public:
  std::string UserName() const;
  void SetUserName(std::string name);
  int Room() const { return m_room.load(); }
  void SetRoom(int room) { m_room = room; }
  // -1 until the server assigned one.
  int32_t OwnUserId() const { return m_ownUserId.load(); }
  void SetOwnUserId(int32_t id) { m_ownUserId = id; }
  bool IsChairman() const { return m_chairman.load(); }
  void SetChairmanFlag(bool on) { m_chairman = on; }
  // The chairman's automatic video synchronisation (on at start).
  bool AutoVideoSync() const { return m_autoVideoSync.load(); }
  void SetAutoVideoSync(bool on) { m_autoVideoSync = on; }

  // --- Devices and switches.
  bool MicrophoneOn() const { return m_microphoneOn.load(); }
  void SetMicrophoneOn(bool on) { m_microphoneOn = on; }
  bool SpeakerOn() const { return m_speakerOn.load(); }
  void SetSpeakerOn(bool on) { m_speakerOn = on; }
  bool CameraOn() const { return m_cameraOn.load(); }
  void SetCameraOn(bool on) { m_cameraOn = on; }
  bool VideoSendEnabled() const { return m_videoSendEnabled.load(); }
  void SetVideoSendEnabled(bool on) { m_videoSendEnabled = on; }
  // Whether the camera and the audio devices opened (told to the room).
  bool VideoDeviceOk() const { return m_videoDeviceOk.load(); }
  void SetVideoDeviceOk(bool ok) { m_videoDeviceOk = ok; }
  bool AudioDeviceOk() const { return m_audioDeviceOk.load(); }
  void SetAudioDeviceOk(bool ok) { m_audioDeviceOk = ok; }
  bool DocumentSharingAllowed() const { return m_documentSharing.load(); }
  void SetDocumentSharingAllowed(bool on) { m_documentSharing = on; }

  // --- Panes, as records tell them to the others.
  bool SmallVideoOpen() const { return m_smallVideoOpen.load(); }
  void SetSmallVideoOpen(bool open) { m_smallVideoOpen = open; }
  bool TextPaneOpen() const { return m_textPaneOpen.load(); }
  void SetTextPaneOpen(bool open) { m_textPaneOpen = open; }
  // The current video window (1-based cursor) and the slot of the window
  // a newly synchronised video goes to.
  int VideoWindowCursor() const { return m_videoWindowCursor.load(); }
  void SetVideoWindowCursor(int cursor) { m_videoWindowCursor = cursor; }
  int NextVideoWindowSlot() const { return m_nextVideoWindowSlot.load(); }
  void SetNextVideoWindowSlot(int slot) { m_nextVideoWindowSlot = slot; }

  // --- The streams to subscribe to again after a reconnect: audio in the
  // order subscribed, the others in name order; a name is kept once.
  void AddSubscription(Subscription kind, const std::string& user);
  void RemoveSubscription(Subscription kind, const std::string& user);
  std::vector<std::string> Subscriptions(Subscription kind) const;

  // --- The members in the room, in the member list's order.
  void SetMembers(std::vector<std::string> names);
  size_t MemberCount() const;
  // Enters a member at the first place whose name does not sort before it
  // (a newcomer stands before the members of equal value) and returns that
  // place; a name already listed keeps its entry and place.
  size_t InsertMember(const std::string& name);
  // False when the name had no entry.
  bool RemoveMember(const std::string& name);
  std::vector<UserListEntry> Members() const;
  std::optional<UserListEntry> FindMember(const std::string& name) const;
  // Sets state byte `index` (0-7) of the member's entry; false when unlisted.
  bool SetMemberState(const std::string& name, size_t index, uint8_t value);
  // The first member whose role byte says chairman.
  std::optional<std::string> ChairmanName() const;

 private:
  mutable std::mutex m_lock;  // guards the texts and lists
  std::string m_userName;
  std::vector<std::string>& listOf(Subscription kind);

  std::vector<std::string> m_audioSubscriptions, m_videoSubscriptions, m_screenSubscriptions,
      m_shareSubscriptions;
  std::vector<UserListEntry> m_members;
  std::set<std::string> m_userNames;  // every name announced, listed or not

  std::atomic<int> m_room{0};
  std::atomic<int32_t> m_ownUserId{-1};
  std::atomic<bool> m_chairman{false};
  std::atomic<bool> m_autoVideoSync{true};
  std::atomic<bool> m_microphoneOn{true};
  std::atomic<bool> m_speakerOn{true};
  std::atomic<bool> m_cameraOn{false};
  std::atomic<bool> m_videoSendEnabled{true};
  std::atomic<bool> m_videoDeviceOk{false};
  std::atomic<bool> m_audioDeviceOk{false};
  std::atomic<bool> m_documentSharing{true};
  std::atomic<bool> m_smallVideoOpen{true};
  std::atomic<bool> m_textPaneOpen{true};
  std::atomic<int> m_videoWindowCursor{0};
  std::atomic<int> m_nextVideoWindowSlot{0};
};
