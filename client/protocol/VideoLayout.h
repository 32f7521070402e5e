// The video layouts as numbers, shared by the window and the dispatchers:
// where each of the video view's 25 windows goes for every pane count, the
// split commands with their pane counts, tab titles and layout codes, the
// codes a receiving client turns into commands, the window-layout models
// as command sequences, the sizes of re-created docks, and the screen the
// video area moves to with two monitors. No window is needed for any of it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace videolayout {

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool Contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
  bool operator==(const Rect&) const = default;
};

// --- The video view's windows ------------------------------------------------

constexpr int kVideoViewWindows = 25;
// The control ids of the windows in slot order (slot 0 has none); the
// window list of the frame holds them in this order after the three small
// remote windows, so slot k is window index k + 3.
constexpr std::array<int, kVideoViewWindows> kSlotControlIds = {
    -1,   1002, 1003, 1005, 1004, 1006, 1007, 1008, 1009, 1135, 1136, 1138, 1137,
    1139, 1140, 1141, 1222, 1223, 1224, 1225, 1226, 1227, 1228, 1229, 1230};
// A frame control of the window dialog that every layout hides.
constexpr int kHiddenFrameControl = 1022;
constexpr std::array<int, 10> kPaneCounts = {0, 1, 2, 4, 6, 8, 9, 12, 16, 25};
constexpr int kInitialPaneCount = 9;

bool IsPaneCount(int panes);
// What a layout request for `requested` panes does while `current` show:
// nothing when they are equal; otherwise the layout of the new count, or of
// the old one again when `requested` is no pane count.
struct LayoutRequest {
  int panes = 0;
  bool apply = false;
};
LayoutRequest RequestPanes(int current, int requested);

// The rectangles of slots 0 to panes - 1 over a `width` x `height` area
// (integers, multiplied before divided); every later slot is hidden. Empty
// for 0 panes and for a count that is no layout.
std::vector<Rect> LayoutPanes(int panes, int width, int height);

// --- Split commands and layout codes ---------------------------------------

struct SplitCommand {
  int command;
  int panes;
  const char* title;  // the video tab's caption, five trailing blanks
  int code;           // the layout code sent to the room
  int fullScreenCommand;
};
std::span<const SplitCommand> Splits();
const SplitCommand* SplitByCommand(int command);
const SplitCommand* SplitByFullScreenCommand(int command);
const SplitCommand* SplitByPanes(int panes);

// The code the video view reports when it becomes active: that of its pane
// count (twelve panes report 12 as the twelve-pane command does); none for
// 0 panes.
std::optional<int> ViewCode(int panes);

// Layout codes of the ViewSync record.
constexpr int kCodeWhiteboard = 0, kCodeCobrowse = 1, kCodeLeaveFullScreen = 8, kCodeScreenShare = 9;
constexpr int kCodePaneState = 124;   // byte 2: tens the video panes, ones the text pane
constexpr int kCodeVideoPanes = 125;  // byte 2: non-zero opens the video panes
constexpr int kFirstLayoutModel = 101, kLastLayoutModel = 115;
inline bool IsLayoutModel(int code) { return code >= kFirstLayoutModel && code <= kLastLayoutModel; }
// The command a receiving client runs for a code; 0 for the codes that are
// no command (8, the models, 124, 125, unknown codes).
int CommandOfCode(int code);
// Byte 2 of a 124 record as the panes are now, and back.
uint8_t PaneStateByte(bool videoPanesOpen, bool textPaneOpen);
struct PaneState {
  bool videoPanesOpen = false, textPaneOpen = false;
  bool operator==(const PaneState&) const = default;
};
// nullopt for a byte that names no state.
std::optional<PaneState> PaneStateOf(uint8_t byte);

// Frame commands the layouts use.
namespace cmd {
constexpr int kCloseVideoWindow = 32814, kOpenVideoWindow = 32816, kCloseTextPane = 32819,
              kOpenTextPane = 32820, kWhiteboard = 32899, kCobrowse = 32901, kScreenShareView = 32951,
              kSplit1 = 32812, kSplit2 = 33029, kSplit4 = 32808, kSplit6 = 32967, kSplit8 = 33043,
              kSplit9 = 32811, kSplit12 = 33092, kSplit16 = 32957, kSplit25 = 33039, kLayoutSelect = 33001,
              kWhiteboardFullScreen = 32990, kDualScreen = 33057;
}  // namespace cmd

// The split that shows `count` chosen videos: 1, 2, 4 (3-4), 6 (5-6),
// 8 (7-8), 9, 16 (10-16), 25 (17 and more); one pane for 0 or less.
int PanesForCount(int count);

// --- Window-layout models ------------------------------------------------------

// A step of a model: a frame command, or one of these actions.
constexpr int kHideSidePanes = -1;    // text, local video, user info and control
constexpr int kHideRemotePanes = -2;  // the three small remote video panes
constexpr int kResetScreenView = -3;  // the screen view's scrolling back to 0, 0
// The steps of model 101-115; empty for any other number.
std::span<const int> LayoutModelSteps(int model);

// --- Docks ---------------------------------------------------------------------

// The dock sizes when the panes are made again, for a primary screen of
// `width` x `height` logical pixels.
struct DockSizes {
  int paneWidth = 0;   // the left column and the text pane
  int localVideo = 0;  // heights
  int userInfo = 0;
  int userControl = 0;
  int remoteWidth = 0;  // the three small remote panes
  int remoteHeight = 120;
  bool operator==(const DockSizes&) const = default;
};
DockSizes RecreatedDockSizes(int width, int height);

// --- Two monitors ----------------------------------------------------------------

// The index of the first screen that is not the primary one (the list in
// any order); nullopt with fewer than two screens or none apart from the
// primary.
std::optional<size_t> FirstSecondaryScreen(size_t screenCount, size_t primary);

}  // namespace videolayout
