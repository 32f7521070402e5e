// The rules of the video windows that need no window: a window is an index
// into the frame's list of video windows (0 to 2 the small remote panes, 3
// and up the video view's panes in slot order). Which window a new video
// takes, the small windows' titles, the items of a window's context menu,
// what a drop of one window onto another swaps, whether the cursor is on a
// docked pane, and the windows a polling uses.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/protocol/VideoLayout.h"

namespace videowindows {

constexpr int kSmallWindows = 3;

// a mod n in [0, n); 0 when n is not positive (no pane to count in).
int Mod(int a, int n);

// The window for a newly opened video from the cursor: among the small
// windows while they are open, else among the panes 3 to panes + 2: the
// first free one up to the cursor's window, then the first free one after
// it; the cursor's window when all are in use.
int FindFreeVideoWindow(int cursor, bool smallOpen, int panes, const std::function<bool(int window)>& inUse);

struct NextWindow {
  int window = 0;
  int cursor = 0;  // the cursor after it
  bool operator==(const NextWindow&) const = default;
};
// The rotating choice: the cursor's window (a small one modulo 3 while they
// are open, else a pane; a cursor outside the panes takes the first), and
// the cursor moved on to the next, wrapping from the last pane to 3.
NextWindow NextVideoWindow(int cursor, bool smallOpen, int panes);
// The split-pane variant, which never uses the small windows: pane
// (counter mod panes) and the counter plus one.
NextWindow NextSplitPane(int counter, int panes);
// The cursor after a video synchronised to the room from `cursor`.
int AdvanceCursor(int cursor, bool smallOpen, int panes);

// --- Titles ----------------------------------------------------------------

constexpr char kCloseVideo[] = "关闭视频";
constexpr char kLocalVideo[] = "本地视频";
constexpr char kSubtitle[] = "字幕显示";
constexpr char kRecordRemote[] = "录制远程视频";
constexpr char kSplitSync[] = "分屏屏幕同步";
constexpr char kRemotePtz[] = "远程云台控制";
constexpr char kSingleFullScreen[] = "单路视频全屏";
constexpr char kSplitFullScreen[] = "分屏视频全屏";
// "远程视频1" to "远程视频3".
std::string SmallWindowCaption(int window);
// The caption of small window `window` after it was given `text`: its own
// caption for a close or an empty text, unchanged for a window command,
// else the text (a member's name). nullopt for a window that is no small
// window (it has no caption).
std::optional<std::string> SmallWindowTitle(int window, std::string_view text, std::string_view current);
// The texts of the context menu that are window commands, not members.
bool IsWindowCommandText(std::string_view text);

// --- The context menu ------------------------------------------------------

constexpr int kFirstMenuId = 9012, kLastMenuId = 12012;
struct MenuFacts {
  std::vector<std::string> camerasOn;  // members whose camera is on, in the set's order
  int hardwareDecoding = 0;            // the decoding mode setting
  bool subtitleShown = false;          // of the window clicked
  bool remoteRecording = false;        // the window clicked is being recorded
  bool chairman = false;
  bool splitScreenSync = false;
  bool fullScreenLayout = false;
  bool onLargePane = false;  // the click was on one of the three small remote panes
};
struct MenuItem {
  std::string text;
  bool checkable = false, checked = false;
  bool operator==(const MenuItem&) const = default;
};
// Item n has id kFirstMenuId + n.
std::vector<MenuItem> VideoMenuItems(const MenuFacts& facts);
// The index of item `id` in a menu of `count` items; nullopt for an id
// outside it.
std::optional<size_t> MenuIndex(int id, size_t count);
// Whether a chairman with the automatic video synchronisation tells the
// room about a chosen text (VideoSlotSync): members and "关闭视频" yes,
// the window commands no.
bool SendsVideoSlotSync(std::string_view text);

// --- Drag and drop ---------------------------------------------------------

// What a drop swaps: the target shows the dragged user, the source the
// target's former user ("关闭视频" when it showed nobody).
struct Drop {
  int source = 0, target = 0;
  std::string toTarget, toSource;
  bool operator==(const Drop&) const = default;
};
// nullopt when nothing is swapped: no drag, no target, the target is no
// video window, or the target is the source.
std::optional<Drop> PlanDrop(std::optional<int> source, const std::string& draggedUser,
                             std::optional<int> target, bool targetIsVideoWindow,
                             const std::string& targetUser);

// --- Docked panes under the cursor ------------------------------------------

struct PaneRects {
  videolayout::Rect localVideo, userInfo, userControl, text;
  std::vector<videolayout::Rect> remote;  // the three small remote panes' bodies
  bool textOpen = false, smallOpen = false;
  int captionHeight = 0;
};
// The cursor is on the local video, user information or user control pane
// or, while open, the text pane (each with its caption above: raised by the
// caption height + 2), or on a small remote pane's caption strip (its body
// does not count).
bool IsCursorOverPane(int x, int y, const PaneRects& panes);

// --- Polling windows ---------------------------------------------------------

struct WindowUser {
  std::string user;
  int window = 0;
  bool operator==(const WindowUser&) const = default;
};
// The users shown in windows that no polling slot names, for the polling
// dialogs; empty unless the automatic video synchronisation is on.
std::vector<WindowUser> CollectWindowUsers(bool autoVideoSync, const std::vector<WindowUser>& shown,
                                           const std::vector<int>& pollingWindows);
// The windows of `count` polling slots with `fixed` panes left alone:
// count - fixed slots from window fixed + 3 on; none when count <= fixed.
// The windows stop at the last pane.
std::vector<int> BuildPollingSlots(int count, int fixed);

// The polling period in milliseconds; less than a second counts as one
// (0 would step as fast as the timer can, flooding the room).
int PollingPeriodMs(int seconds);

}  // namespace videowindows
