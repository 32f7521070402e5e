#include "client/core/MeetingState.h"

#include <algorithm>
#include <cstdlib>

int UserNumberPrefix(std::string_view name) {
  const std::string two(name.substr(0, 2));
  return std::atoi(two.c_str());
}

std::string MeetingState::UserName() const {
  sys::MutexLock guard(m_lock);
  return m_userName;
}
void MeetingState::SetUserName(std::string name) {
  sys::MutexLock guard(m_lock);
  m_userName = std::move(name);
}
std::string MeetingState::RoomName() const {
  sys::MutexLock guard(m_lock);
  return m_roomName;
}
void MeetingState::SetRoomName(std::string name) {
  sys::MutexLock guard(m_lock);
  m_roomName = std::move(name);
}
std::string MeetingState::RoomCreator() const {
  sys::MutexLock guard(m_lock);
  return m_roomCreator;
}
void MeetingState::SetRoomCreator(std::string name) {
  sys::MutexLock guard(m_lock);
  m_roomCreator = std::move(name);
}
MeetingFlags MeetingState::Flags() const {
  sys::MutexLock guard(m_lock);
  return m_flags;
}
void MeetingState::SetFlags(const MeetingFlags& flags) {
  sys::MutexLock guard(m_lock);
  m_flags = flags;
}

std::array<bool, 4> MeetingState::SpeakMedia() const {
  sys::MutexLock guard(m_lock);
  return m_speakMedia;
}
void MeetingState::SetSpeakMedia(std::array<bool, 4> media) {
  sys::MutexLock guard(m_lock);
  m_speakMedia = std::move(media);
}

bool MeetingState::AddPendingSpeakRequest(const std::string& name) {
  sys::MutexLock guard(m_lock);
  if (std::find(m_pendingSpeakRequests.begin(), m_pendingSpeakRequests.end(), name) !=
      m_pendingSpeakRequests.end())
    return false;
  m_pendingSpeakRequests.push_back(name);
  return true;
}

void MeetingState::RemovePendingSpeakRequest(const std::string& name) {
  sys::MutexLock guard(m_lock);
  auto it = std::find(m_pendingSpeakRequests.begin(), m_pendingSpeakRequests.end(), name);
  if (it != m_pendingSpeakRequests.end()) m_pendingSpeakRequests.erase(it);
}

std::vector<std::string> MeetingState::PendingSpeakRequests() const {
  sys::MutexLock guard(m_lock);
  return m_pendingSpeakRequests;
}

std::string MeetingState::DesktopController() const {
  sys::MutexLock guard(m_lock);
  return m_desktopController;
}
void MeetingState::SetDesktopController(std::string name) {
  sys::MutexLock guard(m_lock);
  m_desktopController = std::move(name);
}
std::string MeetingState::WatchedScreenUser() const {
  sys::MutexLock guard(m_lock);
  return m_watchedScreenUser;
}
void MeetingState::SetWatchedScreenUser(std::string name) {
  sys::MutexLock guard(m_lock);
  m_watchedScreenUser = std::move(name);
}
std::string MeetingState::ControlledUser() const {
  sys::MutexLock guard(m_lock);
  return m_controlledUser;
}
void MeetingState::SetControlledUser(std::string name) {
  sys::MutexLock guard(m_lock);
  m_controlledUser = std::move(name);
}
std::string MeetingState::PendingControlRequest() const {
  sys::MutexLock guard(m_lock);
  return m_pendingControlRequest;
}
void MeetingState::SetPendingControlRequest(std::string sharer) {
  sys::MutexLock guard(m_lock);
  m_pendingControlRequest = std::move(sharer);
}

// --- Video windows ------------------------------------------------------------

std::optional<VideoWindowBinding> MeetingState::VideoWindow(int slot) const {
  sys::MutexLock guard(m_videoStreamLock);
  auto it = m_videoWindows.find(slot);
  if (it == m_videoWindows.end()) return std::nullopt;
  return it->second;
}

void MeetingState::BindVideoWindow(int slot, VideoWindowBinding binding) {
  sys::MutexLock guard(m_videoStreamLock);
  m_videoWindows[slot] = std::move(binding);
}

void MeetingState::UnbindVideoWindow(int slot) {
  sys::MutexLock guard(m_videoStreamLock);
  m_videoWindows.erase(slot);
}

bool MeetingState::UpdateVideoWindow(int slot, const std::function<void(VideoWindowBinding&)>& change) {
  sys::MutexLock guard(m_videoStreamLock);
  auto it = m_videoWindows.find(slot);
  if (it == m_videoWindows.end()) return false;
  change(it->second);
  return true;
}

std::vector<int> MeetingState::VideoWindowsOf(const std::string& user) const {
  sys::MutexLock guard(m_videoStreamLock);
  std::vector<int> out;
  for (const auto& [slot, b] : m_videoWindows)
    if (b.user == user) out.push_back(slot);
  return out;
}

std::vector<int> MeetingState::DecodingWindowsOf(const std::string& user) const {
  sys::MutexLock guard(m_videoStreamLock);
  std::vector<int> out;
  for (const auto& [slot, b] : m_videoWindows)
    if (b.user == user && b.enabled) out.push_back(slot);
  return out;
}

bool MeetingState::IsVideoSlotInUse(int slot) const {
  sys::MutexLock guard(m_videoStreamLock);
  auto it = m_videoWindows.find(slot);
  return it != m_videoWindows.end() && it->second.enabled && !it->second.user.empty();
}

int MeetingState::FindFreeVideoWindow() const {
  return videowindows::FindFreeVideoWindow(std::max(0, VideoWindowCursor()), SmallVideoOpen(),
                                           std::min(VideoPaneCount(), kMaxVideoWindows - kSmallWindows),
                                           [this](int slot) { return IsVideoSlotInUse(slot); });
}

// --- Subscriptions ------------------------------------------------------------

std::vector<std::string>& MeetingState::listOf(Subscription kind) {
  switch (kind) {
    case Subscription::Audio:
      break;
    case Subscription::Video:
      return m_videoSubscriptions;
    case Subscription::Screen:
      return m_screenSubscriptions;
    case Subscription::Share:
      return m_shareSubscriptions;
  }
  return m_audioSubscriptions;
}

const std::vector<std::string>& MeetingState::listOf(Subscription kind) const {
  return const_cast<MeetingState*>(this)->listOf(kind);
}

void MeetingState::AddSubscription(Subscription kind, const std::string& user) {
  sys::MutexLock guard(m_lock);
  std::vector<std::string>& list = listOf(kind);
  if (std::find(list.begin(), list.end(), user) != list.end()) return;
  // Audio keeps the order of the subscriptions, the others name order.
  list.insert(kind == Subscription::Audio ? list.end() : std::lower_bound(list.begin(), list.end(), user),
              user);
}

void MeetingState::RemoveSubscription(Subscription kind, const std::string& user) {
  sys::MutexLock guard(m_lock);
  std::erase(listOf(kind), user);
}

std::vector<std::string> MeetingState::Subscriptions(Subscription kind) const {
  sys::MutexLock guard(m_lock);
  return listOf(kind);
}

bool MeetingState::IsSubscribed(Subscription kind, const std::string& user) const {
  sys::MutexLock guard(m_lock);
  const auto& list = listOf(kind);
  return std::find(list.begin(), list.end(), user) != list.end();
}

// --- Members ------------------------------------------------------------------

std::vector<UserListEntry> MeetingState::Members() const {
  sys::MutexLock guard(m_lock);
  return m_members;
}

std::optional<UserListEntry> MeetingState::FindMember(const std::string& name) const {
  sys::MutexLock guard(m_lock);
  for (const UserListEntry& e : m_members)
    if (e.name == name) return e;
  return std::nullopt;
}

std::vector<std::string> MeetingState::MembersWithCameraOn() const {
  std::vector<std::string> names;
  {
    sys::MutexLock guard(m_lock);
    for (const UserListEntry& e : m_members)
      if (e.state[MemberByte::Video]) names.push_back(e.name);
  }
  std::ranges::sort(names);
  return names;
}

std::optional<size_t> MeetingState::InsertMember(UserListEntry entry) {
  sys::MutexLock guard(m_lock);
  for (const UserListEntry& e : m_members)
    if (e.name == entry.name) return std::nullopt;
  // Before the members of equal value: the first whose value is not smaller.
  auto at = std::lower_bound(m_members.begin(), m_members.end(), entry, UserNumberPrefixLess);
  return static_cast<size_t>(m_members.insert(at, std::move(entry)) - m_members.begin());
}

bool MeetingState::RemoveMember(const std::string& name) {
  sys::MutexLock guard(m_lock);
  return std::erase_if(m_members, [&](const UserListEntry& e) { return e.name == name; }) > 0;
}

bool MeetingState::SetMemberByte(const std::string& name, size_t index, uint8_t value) {
  if (index >= MemberByte::Count) return false;
  sys::MutexLock guard(m_lock);
  for (UserListEntry& e : m_members)
    if (e.name == name) {
      e.state[index] = value;
      return true;
    }
  return false;
}

uint8_t MeetingState::MemberByte(const std::string& name, size_t index) const {
  if (index >= MemberByte::Count) return 0;
  sys::MutexLock guard(m_lock);
  for (const UserListEntry& e : m_members)
    if (e.name == name) return e.state[index];
  return 0;
}

std::string MeetingState::ChairmanName() const {
  sys::MutexLock guard(m_lock);
  for (const UserListEntry& e : m_members)
    if (e.state[MemberByte::Role] == 1) return e.name;
  return {};
}

size_t MeetingState::MemberCount() const {
  sys::MutexLock guard(m_lock);
  return m_members.size();
}

// --- User numbers -------------------------------------------------------------

void MeetingState::SetUserId(const std::string& name, int32_t number) {
  sys::MutexLock guard(m_userIdLock);
  m_userIds[name] = number;
}

bool MeetingState::FindUserNameById(int32_t number, std::string& name) const {
  sys::MutexLock guard(m_userIdLock);
  for (const auto& [n, id] : m_userIds)
    if (id == number) {
      name = n;
      return true;
    }
  return false;
}

std::optional<int32_t> MeetingState::UserId(const std::string& name) const {
  sys::MutexLock guard(m_userIdLock);
  auto it = m_userIds.find(name);
  if (it == m_userIds.end()) return std::nullopt;
  return it->second;
}

void MeetingState::RemoveUserId(const std::string& name) {
  sys::MutexLock guard(m_userIdLock);
  m_userIds.erase(name);
}

// --- Content lists ------------------------------------------------------------

bool MeetingState::AddWaiting(WaitingEntry entry) {
  sys::MutexLock guard(m_lock);
  for (const WaitingEntry& e : m_waiting)
    if (e.name == entry.name) return false;
  m_waiting.push_back(std::move(entry));
  return true;
}

std::vector<WaitingEntry> MeetingState::WaitingList() const {
  sys::MutexLock guard(m_lock);
  return m_waiting;
}

void MeetingState::ClearWaiting() {
  sys::MutexLock guard(m_lock);
  m_waiting.clear();
}

AdminLists MeetingState::Lists() const {
  sys::MutexLock guard(m_lock);
  return m_lists;
}

void MeetingState::UpdateLists(const std::function<void(AdminLists&)>& change) {
  sys::MutexLock guard(m_lock);
  change(m_lists);
}

InstantNotice MeetingState::LastNotice() const {
  sys::MutexLock guard(m_lock);
  return m_notice;
}

void MeetingState::SetLastNotice(InstantNotice notice) {
  sys::MutexLock guard(m_lock);
  m_notice = std::move(notice);
}

std::vector<SharedFileEntry> MeetingState::SharedFiles() const {
  sys::MutexLock guard(m_lock);
  return m_sharedFiles;
}

void MeetingState::ClearSharedFiles() {
  sys::MutexLock guard(m_lock);
  m_sharedFiles.clear();
}

void MeetingState::AddSharedFile(SharedFileEntry entry) {
  sys::MutexLock guard(m_lock);
  m_sharedFiles.push_back(std::move(entry));
}

// --- Downloads ----------------------------------------------------------------

void MeetingState::QueueDownload(const std::string& name) {
  sys::MutexLock guard(m_downloadLock);
  m_downloads.push_back(name);
}

std::optional<std::string> MeetingState::TakeNextDownload() {
  sys::MutexLock guard(m_downloadLock);
  if (m_downloads.empty()) {
    m_batch.current.clear();
    m_batch.names.clear();
    return std::nullopt;
  }
  std::string name = std::move(m_downloads.front());
  m_downloads.pop_front();
  m_batch.names.push_back(name);
  m_batch.current = name;
  return name;
}

size_t MeetingState::PendingDownloads() const {
  sys::MutexLock guard(m_downloadLock);
  return m_downloads.size();
}

MeetingState::DownloadBatch MeetingState::Batch() const {
  sys::MutexLock guard(m_downloadLock);
  return m_batch;
}

void MeetingState::SetDownloadFolder(std::string folder) {
  sys::MutexLock guard(m_downloadLock);
  m_batch.folder = std::move(folder);
}

void MeetingState::ChangeBatch(const std::function<void(DownloadBatch&)>& change) {
  sys::MutexLock guard(m_downloadLock);
  change(m_batch);
}

// --- Description --------------------------------------------------------------

std::string MeetingState::Describe() const {
  std::string out = "own=" + std::to_string(OwnUserId()) + " chairman=" + std::to_string(IsChairman()) +
                    " mode=" + std::to_string(ConferenceMode()) +
                    " speaking=" + std::to_string(IsSpeaking()) + " members=";
  const auto members = Members();
  for (size_t i = 0; i < members.size(); ++i) {
    const UserListEntry& e = members[i];
    out += (i ? "," : "") + e.name + ":";
    for (uint8_t b : e.state) out += static_cast<char>('0' + (b % 10));
    if (auto id = UserId(e.name)) out += "#" + std::to_string(*id);
  }
  const char* kinds[] = {"audio", "video", "screen", "share"};
  for (int k = 0; k < 4; ++k) {
    out += std::string(" ") + kinds[k] + "=";
    const auto list = Subscriptions(static_cast<Subscription>(k));
    for (size_t i = 0; i < list.size(); ++i) out += (i ? "," : "") + list[i];
  }
  out += " windows=";
  bool first = true;
  for (int slot = 0; slot < kWindowSlots; ++slot)
    if (auto w = VideoWindow(slot)) {
      out += (first ? "" : ",") + std::to_string(slot) + ":" + w->user + (w->enabled ? "" : "(off)");
      first = false;
    }
  out += " waiting=";
  const auto waiting = WaitingList();
  for (size_t i = 0; i < waiting.size(); ++i) out += (i ? "," : "") + waiting[i].name;
  out += " mic=" + std::to_string(MicrophoneOn()) + " camera=" + std::to_string(CameraOn()) +
         " documents=" + std::to_string(DocumentSharingAllowed()) +
         " screenShared=" + std::to_string(OwnScreenShared()) + " voice=" + std::to_string(VoiceDetection());
  return out;
}
