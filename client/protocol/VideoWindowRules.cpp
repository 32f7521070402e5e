#include "client/protocol/VideoWindowRules.h"

#include <algorithm>
#include <array>

namespace videowindows {

namespace {

// The first window in [from, to] that is not in use.
std::optional<int> FirstFree(int from, int to, const std::function<bool(int)>& inUse) {
  for (int i = from; i <= to; ++i)
    if (!inUse(i)) return i;
  return std::nullopt;
}

constexpr std::array<std::string_view, 7> kWindowCommands = {
    kSubtitle, kRecordRemote, kLocalVideo, kRemotePtz, kSingleFullScreen, kSplitFullScreen, kSplitSync};

}  // namespace

int Mod(int a, int n) {
  if (n <= 0) return 0;
  const int m = a % n;
  return m < 0 ? m + n : m;
}

int FindFreeVideoWindow(int cursor, bool smallOpen, int panes, const std::function<bool(int)>& inUse) {
  int k, first, last;
  if (smallOpen) {
    k = cursor >= 0 && cursor < kSmallWindows ? cursor : Mod(cursor, kSmallWindows);
    first = 0;
    last = kSmallWindows - 1;
  } else {
    last = panes + 2;
    k = std::min(last, std::max(cursor, kSmallWindows));
    first = kSmallWindows;
  }
  if (auto i = FirstFree(first, k, inUse)) return *i;
  if (auto i = FirstFree(k + 1, last, inUse)) return *i;
  return k;
}

NextWindow NextVideoWindow(int cursor, bool smallOpen, int panes) {
  if (smallOpen) return {Mod(cursor, kSmallWindows), Mod(cursor + 1, kSmallWindows)};
  const int window = cursor >= kSmallWindows && cursor < panes + kSmallWindows ? cursor : kSmallWindows;
  return {window, AdvanceCursor(window, false, panes)};
}

NextWindow NextSplitPane(int counter, int panes) {
  return {Mod(counter, panes) + kSmallWindows, counter + 1};
}

int AdvanceCursor(int cursor, bool smallOpen, int panes) {
  if (smallOpen) return Mod(cursor + 1, kSmallWindows);
  return Mod(cursor - 2, panes) + kSmallWindows;
}

std::string SmallWindowCaption(int window) { return "远程视频" + std::to_string(window + 1); }

bool IsWindowCommandText(std::string_view text) {
  return std::ranges::find(kWindowCommands, text) != kWindowCommands.end();
}

std::optional<std::string> SmallWindowTitle(int window, std::string_view text, std::string_view current) {
  if (window < 0 || window >= kSmallWindows) return std::nullopt;
  if (text.empty() || text == kCloseVideo) return SmallWindowCaption(window);
  // "本地视频" names the own video and becomes the caption.
  if (IsWindowCommandText(text) && text != kLocalVideo) return std::string(current);
  return std::string(text);
}

std::vector<MenuItem> VideoMenuItems(const MenuFacts& f) {
  std::vector<MenuItem> items;
  for (const std::string& name : f.camerasOn) items.push_back({name});
  if (f.hardwareDecoding == 0) items.push_back({kLocalVideo});
  items.push_back({kCloseVideo});
  items.push_back({kSubtitle, true, f.subtitleShown});
  items.push_back({kRecordRemote, true, f.remoteRecording});
  if (f.chairman) items.push_back({kSplitSync, true, f.splitScreenSync});
  items.push_back({kRemotePtz});
  if (!f.fullScreenLayout) {
    items.push_back({kSingleFullScreen});
    if (!f.onLargePane) items.push_back({kSplitFullScreen});
  }
  return items;
}

std::optional<size_t> MenuIndex(int id, size_t count) {
  if (id < kFirstMenuId || id > kLastMenuId) return std::nullopt;
  const auto index = static_cast<size_t>(id - kFirstMenuId);
  if (index >= count) return std::nullopt;
  return index;
}

bool SendsVideoSlotSync(std::string_view text) { return !text.empty() && !IsWindowCommandText(text); }

std::optional<Drop> PlanDrop(std::optional<int> source, const std::string& draggedUser,
                             std::optional<int> target, bool targetIsVideoWindow,
                             const std::string& targetUser) {
  if (!source || !target || !targetIsVideoWindow || *target == *source) return std::nullopt;
  return Drop{*source, *target, draggedUser.empty() ? kCloseVideo : draggedUser,
              targetUser.empty() ? kCloseVideo : targetUser};
}

bool IsCursorOverPane(int x, int y, const PaneRects& p) {
  const auto withCaption = [&](const videolayout::Rect& r) {
    const int raise = p.captionHeight + 2;
    return videolayout::Rect{r.x, r.y - raise, r.width, r.height + raise}.Contains(x, y);
  };
  if (withCaption(p.localVideo) || withCaption(p.userInfo) || withCaption(p.userControl)) return true;
  if (p.textOpen && withCaption(p.text)) return true;
  if (p.smallOpen)
    for (const videolayout::Rect& r : p.remote)
      if (videolayout::Rect{r.x, r.y - p.captionHeight, r.width, p.captionHeight}.Contains(x, y)) return true;
  return false;
}

std::vector<WindowUser> CollectWindowUsers(bool autoVideoSync, const std::vector<WindowUser>& shown,
                                           const std::vector<int>& pollingWindows) {
  std::vector<WindowUser> users;
  if (!autoVideoSync) return users;
  for (const WindowUser& u : shown)
    if (std::ranges::find(pollingWindows, u.window) == pollingWindows.end()) users.push_back(u);
  return users;
}

std::vector<int> BuildPollingSlots(int count, int fixed) {
  std::vector<int> windows;
  const int last = kSmallWindows + videolayout::kVideoViewWindows - 1;
  for (int w = fixed + kSmallWindows; w < count + kSmallWindows && w <= last; ++w) windows.push_back(w);
  return windows;
}

int PollingPeriodMs(int seconds) { return std::max(seconds, 1) * 1000; }

}  // namespace videowindows
