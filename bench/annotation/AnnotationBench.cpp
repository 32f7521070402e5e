// annotation_bench [--rounds N] [--items N]: the time of one full redraw of
// a 1920 x 1080 annotation canvas holding N items (200 by default: pen
// strokes, rectangles, lines, ellipses, arrows, texts and mosaic blocks),
// next to clearing the same surface alone; the median of the rounds each,
// and their ratio.
#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "client/screen/annotation/AnnotationBoard.h"

namespace {

using Clock = std::chrono::steady_clock;

double Millis(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 50, items = 200;
  for (int i = 1; i + 1 < argc; ++i) {
    if (!std::strcmp(argv[i], "--rounds")) rounds = std::max(1, std::atoi(argv[++i]));
    if (!std::strcmp(argv[i], "--items")) items = std::max(0, std::atoi(argv[++i]));
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const int w = 1920, h = 1080;
  std::string typed = "批注 note";
  QImage screen(w, h, QImage::Format_RGB32);
  screen.fill(QColor(40, 120, 60));
  AnnotationBoard board{
      AnnotationBoard::Window{{}, [&](int, int) { return screen; }, {}, [&] { return typed; }, {}}};
  board.SetSize(w, h);
  board.SetWidth(4);
  // Items spread over the screen, each kind in turn; a pen stroke has 60
  // points, a mosaic press adds 9 blocks.
  for (int n = 0; static_cast<int>(board.Items().size()) < items; ++n) {
    const int x = 40 + (n * 137) % (w - 300), y = 40 + (n * 71) % (h - 200);
    const int tool = n % 7 == 6 ? AnnotationBoard::kMosaic : n % 7;
    board.SetTool(tool);
    board.LeftPress(x, y);
    if (tool == AnnotationBoard::kText) {
      board.LeftRelease();
      board.CommitText();
      continue;
    }
    for (int k = 1; k <= 60; ++k) board.Move(x + k * 4, y + (k * k) % 90);
    board.LeftRelease();
  }
  QImage surface(w, h, QImage::Format_ARGB32_Premultiplied);
  std::vector<double> full, clear;
  for (int r = 0; r < rounds; ++r) {
    auto start = Clock::now();
    board.Render(surface);
    full.push_back(Millis(start));
    start = Clock::now();
    surface.fill(Qt::transparent);
    clear.push_back(Millis(start));
  }
  const double f = Median(full), c = Median(clear);
  std::printf("annotation canvas %dx%d, %zu items, %d rounds\n", w, h, board.Items().size(), rounds);
  std::printf("  full redraw      %8.2f ms (median)\n", f);
  std::printf("  clear only       %8.2f ms (median)\n", c);
  std::printf("  ratio redraw/clear %.1f\n", c > 0 ? f / c : 0.0);
  return 0;
}
