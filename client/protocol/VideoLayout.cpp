#include "client/protocol/VideoLayout.h"

#include <algorithm>

namespace videolayout {

namespace {

// Cell c of a columns x rows grid, w x h cells of the area.
Rect Cell(int c, int columns, int rows, int width, int height, int w, int h) {
  return {width * (c % columns) / columns, height * (c / columns) / rows, w, h};
}

// A big window of (span/n) of the area at the top left, then the cells
// given for the small ones.
std::vector<Rect> BigAndCells(int n, int span, std::initializer_list<int> cells, int width, int height) {
  std::vector<Rect> r{{0, 0, width * span / n, height * span / n}};
  for (int c : cells) r.push_back(Cell(c, n, n, width, height, width / n, height / n));
  return r;
}

std::vector<Rect> Grid(int panes, int columns, int rows, int width, int height) {
  std::vector<Rect> r;
  for (int k = 0; k < panes; ++k)
    r.push_back(Cell(k, columns, rows, width, height, width / columns, height / rows));
  return r;
}

constexpr SplitCommand kSplits[] = {
    {cmd::kSplit1, 1, "视频一分屏     ", 4, 32963},        {cmd::kSplit2, 2, "视频二分屏     ", 7, 33031},
    {cmd::kSplit4, 4, "视频四分屏     ", 3, 32964},        {cmd::kSplit6, 6, "视频六分屏     ", 6, 32969},
    {cmd::kSplit8, 8, "视频八分屏     ", 11, 33045},       {cmd::kSplit9, 9, "视频九分屏     ", 2, 32965},
    {cmd::kSplit12, 12, "视频十二分屏     ", 12, 33193},   {cmd::kSplit16, 16, "视频十六分屏     ", 5, 32959},
    {cmd::kSplit25, 25, "视频二十五分屏     ", 10, 33041},
};

using namespace cmd;
constexpr int S = kHideSidePanes, R = kHideRemotePanes, Z = kResetScreenView;
constexpr int kM101[] = {kWhiteboard, kOpenTextPane, kCloseVideoWindow, kOpenVideoWindow};
constexpr int kM102[] = {kWhiteboard, kCloseVideoWindow, kOpenVideoWindow, kOpenTextPane, kCloseTextPane};
constexpr int kM103[] = {kWhiteboard,   kCloseVideoWindow, kOpenVideoWindow,
                         kOpenTextPane, kCloseTextPane,    kCloseVideoWindow};
constexpr int kM104[] = {kCloseVideoWindow, kOpenVideoWindow, kCloseTextPane, kCloseVideoWindow, kSplit1};
constexpr int kM105[] = {kCloseVideoWindow, kOpenVideoWindow, kCloseTextPane, kCloseVideoWindow, kSplit4};
constexpr int kM106[] = {kCloseVideoWindow, kOpenVideoWindow, kCloseTextPane, kCloseVideoWindow, kSplit6};
constexpr int kM107[] = {kCloseVideoWindow, kOpenVideoWindow, kCloseTextPane, kCloseVideoWindow, kSplit9};
constexpr int kM108[] = {kCloseVideoWindow, kOpenVideoWindow, kCloseTextPane, kCloseVideoWindow, kSplit16};
constexpr int kM109[] = {kCloseVideoWindow, kOpenVideoWindow, S, kWhiteboard};
constexpr int kM110[] = {S, R, kWhiteboard};
constexpr int kM111[] = {kScreenShareView, kCloseVideoWindow, kOpenVideoWindow, kOpenTextPane};
constexpr int kM112[] = {kScreenShareView, kCloseVideoWindow, kOpenVideoWindow, kOpenTextPane,
                         kCloseTextPane};
constexpr int kM113[] = {kScreenShareView, kCloseVideoWindow, kOpenVideoWindow,
                         kOpenTextPane,    kCloseTextPane,    kCloseVideoWindow};
constexpr int kM114[] = {kCloseVideoWindow, kOpenVideoWindow, S, Z, kScreenShareView};
constexpr int kM115[] = {S, R, Z, kScreenShareView};
constexpr std::span<const int> kModels[] = {kM101, kM102, kM103, kM104, kM105, kM106, kM107, kM108,
                                            kM109, kM110, kM111, kM112, kM113, kM114, kM115};

}  // namespace

bool IsPaneCount(int panes) { return std::ranges::find(kPaneCounts, panes) != kPaneCounts.end(); }

LayoutRequest RequestPanes(int current, int requested) {
  if (requested == current) return {current, false};
  return {IsPaneCount(requested) ? requested : current, true};
}

std::vector<Rect> LayoutPanes(int panes, int width, int height) {
  const int w = width, h = height;
  switch (panes) {
    case 1:
      return {{0, 0, w, h}};
    case 2:
      return {{0, h / 5, w / 2, h * 3 / 5}, {w / 2, h / 5, w / 2, h * 3 / 5}};
    case 4:
      return Grid(4, 2, 2, w, h);
    case 6:
      return BigAndCells(3, 2, {2, 5, 6, 7, 8}, w, h);
    case 8:
      return BigAndCells(4, 3, {3, 7, 11, 12, 13, 14, 15}, w, h);
    case 9:
      return Grid(9, 3, 3, w, h);
    case 12:
      return Grid(12, 4, 3, w, h);
    case 16:
      return Grid(16, 4, 4, w, h);
    case 25:
      return Grid(25, 5, 5, w, h);
    default:
      return {};
  }
}

std::span<const SplitCommand> Splits() { return kSplits; }

const SplitCommand* SplitByCommand(int command) {
  auto it = std::ranges::find(kSplits, command, &SplitCommand::command);
  return it == std::end(kSplits) ? nullptr : &*it;
}

const SplitCommand* SplitByFullScreenCommand(int command) {
  auto it = std::ranges::find(kSplits, command, &SplitCommand::fullScreenCommand);
  return it == std::end(kSplits) ? nullptr : &*it;
}

const SplitCommand* SplitByPanes(int panes) {
  auto it = std::ranges::find(kSplits, panes, &SplitCommand::panes);
  return it == std::end(kSplits) ? nullptr : &*it;
}

std::optional<int> ViewCode(int panes) {
  if (const SplitCommand* s = SplitByPanes(panes)) return s->code;
  return std::nullopt;
}

int CommandOfCode(int code) {
  switch (code) {
    case kCodeWhiteboard:
      return kWhiteboard;
    case kCodeCobrowse:
      return kCobrowse;
    case kCodeScreenShare:
      return kScreenShareView;
    default:
      break;
  }
  auto it = std::ranges::find(kSplits, code, &SplitCommand::code);
  return it == std::end(kSplits) ? 0 : it->command;
}

uint8_t PaneStateByte(bool videoPanesOpen, bool textPaneOpen) {
  return static_cast<uint8_t>((videoPanesOpen ? 10 : 0) + (textPaneOpen ? 1 : 0));
}

std::optional<PaneState> PaneStateOf(uint8_t byte) {
  if (byte != 0 && byte != 1 && byte != 10 && byte != 11) return std::nullopt;
  return PaneState{byte >= 10, byte % 10 == 1};
}

int PanesForCount(int count) {
  if (count <= 2) return std::max(count, 1);
  if (count <= 4) return 4;
  if (count <= 6) return 6;
  if (count <= 8) return 8;
  if (count == 9) return 9;
  if (count <= 16) return 16;
  return 25;
}

std::span<const int> LayoutModelSteps(int model) {
  if (!IsLayoutModel(model)) return {};
  return kModels[model - kFirstLayoutModel];
}

DockSizes RecreatedDockSizes(int width, int height) {
  DockSizes d;
  d.paneWidth = std::max(width * 200 / 1920, 200);
  d.localVideo = height * 100 / 1080;
  d.userInfo = height * 300 / 1080;
  d.userControl = height * 65 / 1080;
  if (d.userControl < 65) {
    d.userControl = 65;
    d.localVideo = 100;
  }
  d.remoteWidth = std::max(width * 300 / 1920, 250);
  return d;
}

std::optional<size_t> FirstSecondaryScreen(size_t screenCount, size_t primary) {
  for (size_t i = 0; i < screenCount; ++i)
    if (i != primary) return i;
  return std::nullopt;
}

}  // namespace videolayout
