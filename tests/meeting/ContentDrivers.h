// What the meeting tests of the content share: the screen annotation's
// toolbar and its red pen as a viewer shows it, the documents' context
// menu on the whiteboard and the title blocks of the fixtures' pages
// (blue, green, orange, page by page), the whiteboard's eraser.
#pragma once

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <string>

#include "MeetingScreens.h"

namespace contentdrivers {

using namespace std::chrono_literals;
using meetinghosts::Host;
using meetingscreens::Match;
using meetingscreens::Region;

// --- The screen annotation ---------------------------------------------------

// A button of the sharer's annotation toolbar (1 the pen, 11 undo); the
// pointer touches the strip at the right edge first, which brings the
// toolbar back if it has slid away (10 s after it opened).
inline void PressAnnotationButton(const Host& host, int index) {
  host.X("xdotool mousemove 1917 913 sleep 0.5 mousemove " + std::to_string(1376 + 34 * index + 17) +
         " 913 sleep 0.3 click 1");
}

// A band of five strokes from (x1, y) to (x2, y), 10 pixels thick, with
// the tool's pen.
inline void DrawAnnotationBand(const Host& host, int x1, int x2, int y) {
  for (int i = 0; i < 5; ++i) {
    std::string drag = "mousemove " + std::to_string(x1) + " " + std::to_string(y + 2 * i) + " mousedown 1";
    for (int k = 1; k <= 8; ++k)
      drag += " mousemove " + std::to_string(x1 + (x2 - x1) * k / 8) + " " + std::to_string(y + 2 * i);
    host.X("xdotool " + drag + " mouseup 1");
  }
}

// Columns of a screenshot between x1 and x2 with the pen's red within 20
// rows of y (the viewer may scale the height apart from the width).
inline int RedAlong(const std::string& png, int y, int x1, int x2) {
  const QImage image = QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
  int red = 0;
  for (int x = std::max(0, x1); x <= x2 && x < image.width(); ++x)
    for (int dy = -20; dy <= 20; ++dy) {
      if (y + dy < 0 || y + dy >= image.height()) continue;
      const QRgb p = image.pixel(x, y + dy);
      if (qRed(p) > 170 && qGreen(p) < 90 && qBlue(p) < 90) {
        ++red;
        break;
      }
    }
  return red;
}

// --- Documents on the whiteboard ---------------------------------------------

// The page on the canvas (the canvas's view starts at (212, 106) of the
// screen, the page's corner at (262, 62) of the view): its title block.
constexpr Region kPageTitle{540, 228, 1340, 282};
// As much of a title block's colour as a page shown whole has in it.
constexpr int kPageTitlePixels = 20000;
inline const Match kPageBlue = [](int r, int g, int b) { return b > 150 && r < 90 && g < 130; };
inline const Match kPageGreen = [](int r, int g, int b) { return g > 120 && r < 90 && b < 110; };
inline const Match kPageOrange = [](int r, int g, int b) { return r > 180 && g > 70 && g < 150 && b < 70; };

// A right click on the canvas and the context menu's entry `keys` away
// (Down from the top: "打开文件", "下一页", "上一页", …; Up from the
// bottom: "关闭文档").
inline void DocumentMenu(const Host& host, const std::string& keys) {
  host.X("xdotool mousemove 900 450 click 3 sleep 0.6 key --delay 80 " + keys + " Return");
}

// "打开文件" with the file typed into its dialog.
inline bool OpenDocument(const Host& host, const std::filesystem::path& file) {
  DocumentMenu(host, "Down");
  if (!meetingscreens::WaitForWindowOn(host, "打开")) return false;
  host.X("xdotool sleep 0.5 type --delay 30 '" + file.string() + "'");
  host.X("xdotool key Return");
  return true;
}

// --- The whiteboard ------------------------------------------------------------

// The drawing toolbar's eraser, left of the pen.
constexpr int kEraserButtonX = 303;

}  // namespace contentdrivers
