// The painting on Qt's offscreen platform, into QImages whose pixels are
// probed; and the sheet of every class (build/artifacts/slate/shapes.png),
// to be looked at.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "slate/SlateTestKit.h"
#include "slate/model/CSlatePen.h"
#include "slate/model/CText.h"
#include "slate/paint/PointerPicture.h"
#include "slate/paint/ShapePainter.h"
#include "slate/paint/SlateDragImage.h"
#include "support/BuildPath.h"

using namespace slate;
using namespace slatetest;

namespace {

QGuiApplication& App() {
  static int argc = 1;
  static char arg0[] = "slate-paint-test";
  static char* argv[] = {arg0, nullptr};
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  return *app;
}

constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kGreen = 0x00C000;

QImage White(int w = 120, int h = 120) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

QRgb At(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }
constexpr QRgb kQtRed = 0xFF0000;
constexpr QRgb kQtWhite = 0xFFFFFF;

struct Painting : testing::Test {
  TestBoard t;
  void SetUp() override { App(); }
  std::unique_ptr<CDrawBase> Make(int32_t type, Point s, Point e, int32_t width = 1, uint32_t colour = kRed,
                                  uint32_t brush = kBrushSolid, Bytes trailer = {}) {
    const Bytes r = Record("X", Body(type, s, e, width, colour, brush), trailer);
    auto shape = SlateBoard::MakeShape(&t.board, type);
    shape->Deserialize(r.data(), r.size());
    return shape;
  }
  QImage Paint(CDrawBase& shape, int w = 120, int h = 120) {
    QImage image = White(w, h);
    QPainter p(&image);
    paint::ShapePainter().Draw(p, shape);
    return image;
  }
};
using SlatePaintShapes = Painting;

TEST_F(SlatePaintShapes, FilledAndHollowRectangles) {
  auto filled = Make(kTypeRectangle, {10, 10}, {60, 50});
  auto hollow = Make(kTypeRectangle, {60, 50}, {10, 10}, 1, kRed, kBrushHollow);
  const QImage f = Paint(*filled), h = Paint(*hollow);
  EXPECT_EQ(At(f, 30, 30), kQtRed);
  EXPECT_EQ(At(h, 30, 30), kQtWhite);
  for (const QImage* image : {&f, &h}) {
    EXPECT_EQ(At(*image, 10, 30), kQtRed);  // left edge
    EXPECT_EQ(At(*image, 59, 30), kQtRed);  // right edge, the last pixel of the half-open box
    EXPECT_EQ(At(*image, 60, 30), kQtWhite);
    EXPECT_EQ(At(*image, 30, 9), kQtWhite);
  }
}

TEST_F(SlatePaintShapes, RoundCornerCutsTheBoxCorner) {
  auto round = Make(kTypeRoundRect, {10, 10}, {90, 90});
  const QImage image = Paint(*round);
  EXPECT_EQ(At(image, 11, 11), kQtWhite);
  EXPECT_EQ(At(image, 50, 10), kQtRed);
  EXPECT_EQ(At(image, 10, 50), kQtRed);
  EXPECT_EQ(At(image, 20, 20), kQtRed);
}

TEST_F(SlatePaintShapes, EllipseLeavesTheBoxCorners) {
  auto hollow = Make(kTypeEllipse, {10, 10}, {90, 70}, 1, kRed, kBrushHollow);
  const QImage image = Paint(*hollow);
  EXPECT_EQ(At(image, 12, 12), kQtWhite);
  EXPECT_EQ(At(image, 50, 40), kQtWhite);
  EXPECT_EQ(At(image, 10, 40), kQtRed);
  EXPECT_EQ(At(image, 50, 10), kQtRed);
}

TEST_F(SlatePaintShapes, PolylineFollowsItsPointsAndOnePointDrawsNothing) {
  auto stroke = Make(kTypePen, {0, 0}, {0, 0}, 1, kRed, kBrushSolid, Points({{10, 10}, {50, 10}, {50, 50}}));
  QImage image = Paint(*stroke);
  EXPECT_EQ(At(image, 30, 10), kQtRed);
  EXPECT_EQ(At(image, 50, 30), kQtRed);
  EXPECT_EQ(At(image, 30, 30), kQtWhite);
  // Moved by its box: the points follow at this draw.
  stroke->Body().start = {20, 30};
  stroke->Body().end = {60, 70};
  image = Paint(*stroke);
  EXPECT_EQ(At(image, 50, 40), kQtRed);  // the box's start moved by (20, 30)
  EXPECT_EQ(At(image, 30, 10), kQtWhite);

  auto dot = Make(kTypePen, {0, 0}, {0, 0}, 9, kRed, kBrushSolid, Points({{40, 40}}));
  EXPECT_EQ(Paint(*dot), White());
}

TEST_F(SlatePaintShapes, TextInThePenColourClippedToItsBox) {
  const std::string text = "WWWWWWWWWWWWWWWWWWWW\nW";
  Bytes trailer(text.begin(), text.end());
  trailer.push_back(0);
  auto shape = Make(kTypeText, {10, 10}, {60, 30}, 1, kGreen, kBrushSolid, trailer);
  const QImage image = Paint(*shape);
  int inside = 0, outside = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      if (At(image, x, y) == kQtWhite) continue;
      const bool in = x >= 10 && x < 60 && y >= 10 && y < 30;
      (in ? inside : outside)++;
      if (in) {
        const QColor c = QColor::fromRgb(image.pixel(x, y));
        EXPECT_GE(c.green(), c.red());
        EXPECT_GE(c.green(), c.blue());
      }
    }
  EXPECT_GT(inside, 20);
  EXPECT_EQ(outside, 0);
}

TEST_F(SlatePaintShapes, SelectionFrameIsWidenedByHalfTheWidthPlusTwo) {
  auto shape = Make(kTypeRectangle, {30, 30}, {70, 70}, 9, kRed, kBrushHollow);
  shape->SetSelected(true);
  const QImage image = Paint(*shape);
  auto blackIn = [&](int x0, int x1, int y0, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) n += At(image, x, y) == 0;
    return n;
  };
  // 9 / 2 + 2 = 6 outside the box (30..69): rows and columns 24 and 75.
  EXPECT_GT(blackIn(24, 75, 24, 24), 10);
  EXPECT_GT(blackIn(24, 75, 75, 75), 10);
  EXPECT_GT(blackIn(24, 24, 24, 75), 10);
  EXPECT_EQ(blackIn(0, 119, 23, 23), 0);
  EXPECT_EQ(blackIn(0, 119, 76, 76), 0);
  shape->SetSelected(false);
  const QImage plain = Paint(*shape);
  int black = 0;
  for (int x = 0; x < 120; ++x) black += At(plain, x, 24) == 0;
  EXPECT_EQ(black, 0);
}

TEST_F(SlatePaintShapes, DragImageIsWhiteTransparent) {
  auto shape = Make(kTypeRectangle, {40, 40}, {60, 60});
  const Rect box{30, 30, 70, 70};
  auto image = paint::MakeDragImage(box, {shape.get()}, 96);
  auto* drag = dynamic_cast<paint::SlateDragImage*>(image.get());
  ASSERT_NE(drag, nullptr);
  EXPECT_EQ(drag->Picture().size(), QSize(40, 40));
  EXPECT_EQ(qAlpha(drag->Transparent().pixel(2, 2)), 0);
  EXPECT_EQ(qAlpha(drag->Transparent().pixel(20, 20)), 255);
  EXPECT_EQ(drag->Transparent().pixel(20, 20) & 0xFFFFFF, kQtRed);
  EXPECT_EQ(paint::MakeDragImage({0, 0, 0, 10}, {}, 96), nullptr);

  // Drawn by the selection tool at its drag position over a blue ground.
  t.board.SelectTool(kToolSelect);
  QImage ground(120, 120, QImage::Format_RGB32);
  ground.fill(Qt::blue);
  {
    struct Canvas : FakeCanvas {
      std::unique_ptr<DragImage> MakeDragImage(const Rect& b, const std::vector<CDrawBase*>& m) override {
        return paint::MakeDragImage(b, m, 96);
      }
    } real;
    t.board.SetCanvas(&real);
    Apply(t.board, Record("R", Body(kTypeRectangle, {40, 40}, {60, 60}, 1, kRed)));
    Drag(t.board, {0, 0}, {100, 100});
    t.board.OnLButtonDown(kFlagLeft, {50, 50});
    t.board.OnMouseMove(kFlagLeft, {55, 45});
    QPainter p(&ground);
    auto* select = static_cast<CSelect*>(t.board.Tool());
    ASSERT_NE(select->Image(), nullptr);
    paint::ShapePainter().DrawSelect(p, *select);
    p.end();
    t.board.SetCanvas(nullptr);
  }
  EXPECT_EQ(At(ground, 50, 50), kQtRed);     // the picture moved by (5, -5)
  EXPECT_EQ(At(ground, 33, 33), 0x0000FFu);  // white of the picture: transparent
  EXPECT_EQ(At(ground, 62, 50), kQtRed);     // its right edge moved to 64
}

TEST_F(SlatePaintShapes, PointerPictureSizesAndPlace) {
  const std::pair<int, QSize> rows[] = {{96, {29, 26}},  {120, {36, 33}}, {144, {36, 33}},
                                        {150, {44, 39}}, {192, {58, 52}}, {0, {29, 26}}};
  for (const auto& [dpi, size] : rows) EXPECT_EQ(paint::PointerPicture(dpi).size(), size) << dpi;
  for (int dpi : {96, 144, 168, 192}) {
    CIterator pointer(&t.board, dpi);
    pointer.SetFromRecord(1, 20, 30);
    QImage image = White(200, 200);
    {
      QPainter p(&image);
      paint::ShapePainter().DrawPointer(p, pointer);
    }
    const Rect r = pointer.Rectangle();
    int in = 0, out = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x)
        if (At(image, x, y) != kQtWhite) (r.Contains({x, y}) ? in : out)++;
    EXPECT_GT(in, (r.right - r.left) * (r.bottom - r.top) / 10) << dpi;
    EXPECT_EQ(out, 0) << dpi;
    pointer.SetFromRecord(0, 20, 30);
    QImage hidden = White(200, 200);
    {
      QPainter p(&hidden);
      paint::ShapePainter().DrawPointer(p, pointer);
    }
    EXPECT_EQ(hidden, White(200, 200));
  }
}

TEST_F(SlatePaintShapes, SheetOfEveryClass) {
  const int cell = 110, rows = 4, columns = 9;
  QImage sheet = White(columns * cell + 20, rows * cell + 140);
  QPainter p(&sheet);
  const paint::ShapePainter painter;
  const std::string text = "Slate \xC4\xE3\xBA\xC3\nline 2";
  Bytes textTrailer(text.begin(), text.end());
  textTrailer.push_back(0);
  int row = 0;
  for (int width : {1, 9})
    for (bool selected : {false, true}) {
      const int y = 10 + row * cell;
      struct Item {
        int32_t type;
        uint32_t brush;
      };
      const Item items[] = {{kTypeLine, 0},      {kTypePen, 0},       {kTypeRectangle, 1},
                            {kTypeRectangle, 0}, {kTypeRoundRect, 1}, {kTypeRoundRect, 0},
                            {kTypeEllipse, 1},   {kTypeEllipse, 0},   {kTypeText, 0}};
      for (int c = 0; c < columns; ++c) {
        const int x = 10 + c * cell;
        const Point s{x + 12, y + 12}, e{x + cell - 22, y + cell - 32};
        Bytes trailer;
        if (items[c].type == kTypePen)
          trailer = Points({{s.x, e.y}, {s.x + 20, s.y}, {s.x + 40, e.y - 10}, {e.x, s.y + 10}});
        if (items[c].type == kTypeText) trailer = textTrailer;
        const uint32_t colours[] = {0x0000FF, 0xC00000, 0x00A000, 0x008CFF, 0x800080};
        auto shape = Make(items[c].type, s, e, width, colours[c % 5], items[c].brush, trailer);
        shape->SetSelected(selected);
        painter.Draw(p, *shape);
      }
      ++row;
    }
  for (int i = 0; i < 4; ++i) {
    CIterator pointer(&t.board, 96 + 48 * i);
    pointer.SetFromRecord(1, 10 + i * 80, rows * cell + 40);
    painter.DrawPointer(p, pointer);
  }
  p.end();
  const QString dir = QString::fromUtf8(ARTIFACT_DIR);
  QDir().mkpath(dir);
  ASSERT_TRUE(sheet.save(dir + "/shapes.png"));
}

}  // namespace
