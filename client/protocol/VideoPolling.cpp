#include "client/protocol/VideoPolling.h"

#include <algorithm>

void VideoPolling::Start(std::vector<std::string> members, std::vector<int> windows) {
  std::ranges::sort(members);
  members.erase(std::unique(members.begin(), members.end()), members.end());
  m_members = std::move(members);
  m_slots.clear();
  for (int w : windows) m_slots.push_back({w, -1, {}});
}

void VideoPolling::Stop() {
  m_members.clear();
  m_slots.clear();
}

int VideoPolling::next(int position) const {
  const int n = static_cast<int>(m_members.size());
  return position < 0 || position + 1 >= n ? 0 : position + 1;
}

void VideoPolling::show(PollingWindows& windows, Slot& slot, int position, bool subtitles) {
  const std::string& user = m_members[static_cast<size_t>(position)];
  // The video stays subscribed while another window shows it.
  if (!slot.user.empty() && slot.user != user && windows.WindowsShowing(slot.user) <= 1)
    windows.UnsubscribeVideo(slot.user);
  slot.position = position;
  slot.user = user;
  windows.Show(slot.window, user);
  if (subtitles) windows.MarkSubtitle(slot.window, user);
}

void VideoPolling::ShowNextGroup(PollingWindows& windows, bool subtitles) {
  const int n = static_cast<int>(m_members.size());
  if (n < 2 || m_slots.empty()) return;
  int candidate = 0;
  if (m_slots.front().position >= 0) {
    candidate = next(m_slots.back().position);
    if (candidate == m_slots.front().position) candidate = next(candidate);
  }
  const int missLimit = n * static_cast<int>(m_slots.size());
  int misses = 0;
  for (Slot& slot : m_slots) {
    while (!windows.IsPresent(m_members[static_cast<size_t>(candidate)])) {
      if (++misses > missLimit) return;
      candidate = next(candidate);
    }
    show(windows, slot, candidate, subtitles);
    candidate = next(candidate);
  }
}

void VideoPolling::ShowFirstGroup(PollingWindows& windows, bool subtitles) {
  if (m_members.empty()) return;
  int candidate = 0;
  for (Slot& slot : m_slots) {
    show(windows, slot, candidate, subtitles);
    candidate = next(candidate);
  }
}
