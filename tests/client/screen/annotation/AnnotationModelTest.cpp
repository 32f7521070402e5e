// The annotation tool's model without windows: the items' bounds and the
// eraser's test as tables, the history's sequences, the mosaic's choice of
// blocks on a synthetic screen copy, each item freed once, and offscreen
// renders of the items that must look a certain way.
#include <gtest/gtest.h>

#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <memory>
#include <string>

#include "client/screen/annotation/AnnotationBoard.h"
#include "client/screen/annotation/CArrowItem.h"
#include "client/screen/annotation/CEllipseItem.h"
#include "client/screen/annotation/CLineItem.h"
#include "client/screen/annotation/CMosaicItem.h"
#include "client/screen/annotation/CPathItem.h"
#include "client/screen/annotation/CRectItem.h"
#include "client/screen/annotation/CTextItem.h"
#include "support/BuildPath.h"
#include "support/OffscreenApp.h"

namespace {

using Board = AnnotationBoard;

std::shared_ptr<CDrawItem> Line(int x1, int y1, int x2, int y2, int width = 2) {
  auto l = std::make_shared<CLineItem>(CDrawItem::kDefaultColour, width);
  l->SetEnds(x1, y1, x2, y2);
  return l;
}
std::shared_ptr<CDrawItem> Arrow(int x1, int y1, int x2, int y2, int width = 2) {
  auto a = std::make_shared<CArrowItem>(CDrawItem::kDefaultColour, width);
  a->SetEnds(x1, y1, x2, y2);
  return a;
}
std::shared_ptr<CDrawItem> Mosaic(DrawRect r) {
  auto m = std::make_shared<CMosaicItem>();
  m->SetBlock(r, 0xFF00FF00);
  return m;
}
std::shared_ptr<CDrawItem> Dot(int x, int y, int width) {
  auto p = std::make_shared<CPathItem>(CDrawItem::kDefaultColour, width);
  p->AddPoint(x, y);
  return p;
}
std::shared_ptr<CDrawItem> Rect(int x1, int y1, int x2, int y2) {
  auto r = std::make_shared<CRectItem>(CDrawItem::kDefaultColour, 2);
  r->SetCorners(x1, y1, x2, y2);
  return r;
}
std::shared_ptr<CDrawItem> Ellipse(int x1, int y1, int x2, int y2) {
  auto r = std::make_shared<CEllipseItem>(CDrawItem::kDefaultColour, 3);
  r->SetCorners(x1, y1, x2, y2);
  return r;
}

TEST(ScreenAnnotationItems, BoundsTable) {
  testsupport::App();
  struct Case {
    const char* what;
    std::shared_ptr<CDrawItem> item;
    DrawRect bounds;
  } cases[] = {
      {"2-pixel line, margin width + 1", Line(10, 20, 110, 20), {7, 17, 113, 23}},
      {"line ends in either order", Line(110, 50, 10, 20), {7, 17, 113, 53}},
      {"arrow, margin width + 14", Line(0, 0, 0, 0) /* replaced below */, {}},
      {"mosaic block exactly", Mosaic({24, 36, 36, 48}), {24, 36, 36, 48}},
      {"one-point stroke of width 4", Dot(50, 60, 4), {45, 55, 55, 65}},
      {"rectangle corners reversed", Rect(80, 90, 20, 30), {17, 27, 83, 93}},
      {"ellipse width 3", Ellipse(0, 0, 10, 10), {-4, -4, 14, 14}},
  };
  cases[2].item = Arrow(10, 20, 110, 20);
  cases[2].bounds = {-6, 4, 126, 36};
  for (const Case& c : cases) EXPECT_EQ(c.item->GetBounds(), c.bounds) << c.what;
}

TEST(ScreenAnnotationItems, TextBounds) {
  testsupport::App();
  CTextItem empty;
  empty.SetText("", 5, 7, 20);
  EXPECT_EQ(empty.GetBounds(), (DrawRect{5, 7, 105, 31}));

  CTextItem one, three;
  one.SetText("abc", 100, 200, 20);
  three.SetText("abc\nabc\nabc", 100, 200, 20);
  const QFontMetrics m(CTextItem::Font(20));
  const DrawRect b1 = one.GetBounds(), b3 = three.GetBounds();
  EXPECT_EQ(b1.left, 100);
  EXPECT_EQ(b1.top, 200);
  EXPECT_EQ(b1.Width(), m.horizontalAdvance("abc") + 4) << "width measured plus 4";
  EXPECT_EQ(b3.Width(), b1.Width());
  // Three lines are as tall as the three measured lines plus 4.
  const QRect measured =
      m.boundingRect(QRect(0, 0, 10000, 500), Qt::AlignLeft | Qt::AlignTop, "abc\nabc\nabc");
  EXPECT_EQ(b3.Height(), measured.height() + 4);
  EXPECT_GT(b3.Height(), 2 * (b1.Height() - 4));
  // The measure is kept until the text changes.
  three.SetText("", 0, 0, 10);
  EXPECT_EQ(three.GetBounds(), (DrawRect{0, 0, 100, 14}));
}

TEST(ScreenAnnotationItems, IntersectsTable) {
  testsupport::App();
  const auto line = Line(100, 100, 200, 100);    // bounds (97, 97, 203, 103)
  const auto arrow = Arrow(100, 100, 200, 100);  // bounds (84, 84, 216, 116)
  const auto block = Mosaic({120, 120, 132, 132});
  struct Case {
    const char* what;
    const std::shared_ptr<CDrawItem>& item;
    DrawRect eraser;
    bool meets;
  } cases[] = {
      {"touches the line's one-pixel margin below", line, {150, 102, 160, 110}, true},
      {"just past the line's margin", line, {150, 103, 160, 110}, false},
      {"left of the line's margin", line, {90, 90, 97, 110}, false},
      {"inside the arrow's 14", arrow, {150, 115, 160, 130}, true},
      {"past the arrow's 14", arrow, {150, 116, 160, 130}, false},
      {"mosaic block's edge pixel", block, {131, 131, 140, 140}, true},
      {"next to the mosaic block", block, {132, 120, 140, 140}, false},
      {"empty eraser rectangle meets nothing", line, {150, 90, 150, 110}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.item->Intersects(c.eraser), c.meets) << c.what;
}

// A board whose screen copy is a known pattern: each 12-pixel block's
// centre pixel has its own colour, the rest of the block another.
struct BoardFixture {
  QImage screen{240, 120, QImage::Format_RGB32};
  int grabs = 0;
  int renders = 0;
  std::string typed;
  Board board{Board::Window{[this] { ++renders; },
                            [this](int w, int h) {
                              ++grabs;
                              return screen.copy(0, 0, w, h);
                            },
                            {},
                            [this] { return typed; },
                            {}}};
  BoardFixture() {
    testsupport::App();
    screen.fill(QColor(10, 10, 10));
    for (int y = 6; y < screen.height(); y += 12)
      for (int x = 6; x < screen.width(); x += 12) screen.setPixel(x, y, qRgb(x, y, 77));
    board.SetSize(240, 120);
  }
  void Drag(int x1, int y1, int x2, int y2) {
    board.LeftPress(x1, y1);
    board.Move((x1 + x2) / 2, (y1 + y2) / 2);
    board.Move(x2, y2);
    board.LeftRelease();
  }
};

TEST(ScreenAnnotationHistory, EraserUndoBringsStrokesBackOnTop) {
  BoardFixture f;
  f.Drag(10, 10, 100, 10);
  f.Drag(10, 50, 100, 50);
  f.Drag(10, 90, 100, 90);
  const auto first = f.board.Items()[0], second = f.board.Items()[1], third = f.board.Items()[2];
  f.board.SetTool(Board::kEraser);
  f.Drag(45, 0, 55, 60);  // takes the first two
  ASSERT_EQ(f.board.Items().size(), 1u);
  EXPECT_EQ(f.board.History().StepCount(), 4u);
  f.board.Undo();
  ASSERT_EQ(f.board.Items().size(), 3u);
  EXPECT_EQ(f.board.Items()[0], third);
  EXPECT_EQ(f.board.Items()[1], first);
  EXPECT_EQ(f.board.Items()[2], second);
  f.board.Undo();  // the last stroke drawn
  ASSERT_EQ(f.board.Items().size(), 2u);
  EXPECT_EQ(f.board.Items()[0], first);
  EXPECT_EQ(f.board.Items()[1], second);
}

TEST(ScreenAnnotationHistory, DrawingAfterUndoEndsRedo) {
  BoardFixture f;
  f.board.SetTool(Board::kLine);
  f.Drag(10, 10, 100, 10);
  f.Drag(10, 20, 100, 20);
  f.Drag(10, 30, 100, 30);
  f.board.Undo();
  f.board.Undo();
  EXPECT_TRUE(f.board.History().CanRedo());
  f.Drag(10, 40, 100, 40);
  EXPECT_FALSE(f.board.History().CanRedo());
  const int renders = f.renders;
  f.board.Redo();
  EXPECT_EQ(f.board.Items().size(), 2u);
  EXPECT_EQ(f.renders, renders) << "nothing to redo repaints nothing";
  f.board.Undo();
  f.board.Undo();
  f.board.Undo();
  EXPECT_TRUE(f.board.Items().empty());
  EXPECT_EQ(f.renders, renders + 2);
}

TEST(ScreenAnnotationHistory, EveryMosaicBlockIsAStep) {
  BoardFixture f;
  f.board.SetTool(Board::kMosaic);
  // Around (18, 18): rows and columns 0..2, 9 blocks; then two more
  // columns along the same rows: 15 blocks in all, the covered ones not again.
  f.board.LeftPress(18, 18);
  f.board.Move(18, 18);
  f.board.Move(30, 18);
  f.board.Move(42, 18);
  f.board.LeftRelease();
  EXPECT_EQ(f.grabs, 1) << "one screen copy per press";
  EXPECT_EQ(f.board.Items().size(), 15u);
  // Along the top two rows, block by block: 2 x 10 blocks in one press.
  f.board.LeftPress(6, 6);
  for (int x = 6; x <= 102; x += 12) f.board.Move(x, 6);
  f.board.LeftRelease();
  EXPECT_EQ(f.grabs, 2);
  const size_t second = f.board.Items().size() - 15;
  EXPECT_EQ(second, 20u) << "a fresh copy covers the blocks again";
  for (size_t i = 0; i < second; ++i) f.board.Undo();
  EXPECT_EQ(f.board.Items().size(), 15u);
  f.board.Undo();
  EXPECT_EQ(f.board.Items().size(), 14u);
}

TEST(ScreenAnnotationMosaic, BlocksTakeTheirCentreColour) {
  BoardFixture f;
  f.board.SetSize(245, 119);  // the remainders at the right and bottom get no block
  f.board.SetTool(Board::kMosaic);
  f.board.LeftPress(0, 0);
  EXPECT_EQ(f.board.BlocksPerRow(), 20);
  EXPECT_EQ(f.board.MosaicBlocks().size(), 20u * 9u);
  // At the corner only the blocks that exist: (0,0), (1,0), (0,1), (1,1).
  ASSERT_EQ(f.board.Items().size(), 4u);
  struct Case {
    int x, y;
    DrawRect block;
  } cases[] = {
      {0, 0, {0, 0, 12, 12}}, {12, 0, {12, 0, 24, 12}}, {0, 12, {0, 12, 12, 24}}, {12, 12, {12, 12, 24, 24}}};
  for (size_t i = 0; i < 4; ++i) {
    auto* m = dynamic_cast<const CMosaicItem*>(f.board.Items()[i].get());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetBounds(), cases[i].block);
    EXPECT_EQ(m->BlockColour(),
              0xFF000000u | (qRgb(cases[i].block.left + 6, cases[i].block.top + 6, 77) & 0xFFFFFF));
  }
  // The bottom-right corner of the canvas: column 20 and row 9 do not exist.
  f.board.Move(244, 118);
  EXPECT_EQ(f.board.Items().size(), 5u);
  f.board.LeftRelease();
}

TEST(ScreenAnnotationMosaic, UnreadableScreenDoesNothing) {
  testsupport::App();
  Board board{Board::Window{{}, [](int, int) { return QImage(); }, {}, {}, {}}};
  board.SetSize(100, 100);
  board.SetTool(Board::kMosaic);
  board.LeftPress(50, 50);
  board.Move(60, 60);
  board.LeftRelease();
  EXPECT_TRUE(board.Items().empty());
}

TEST(ScreenAnnotationEraser, ClickErasesNothingDragTakesThreeInOneStep) {
  BoardFixture f;
  f.Drag(10, 10, 100, 10);
  f.Drag(10, 50, 100, 50);
  f.Drag(10, 90, 100, 90);
  f.board.SetTool(Board::kEraser);
  f.board.LeftPress(50, 0);
  f.board.LeftRelease();
  EXPECT_EQ(f.board.Items().size(), 3u);
  EXPECT_EQ(f.board.History().StepCount(), 3u);
  f.board.LeftPress(50, 0);
  f.board.Move(50, 20);
  f.board.Move(55, 60);
  f.board.Move(60, 100);
  f.board.LeftRelease();
  EXPECT_TRUE(f.board.Items().empty());
  EXPECT_EQ(f.board.History().StepCount(), 4u);
  f.board.Undo();
  EXPECT_EQ(f.board.Items().size(), 3u);
}

TEST(ScreenAnnotationText, BlanksMakeNoItemTextCommitsAtTheFirstClick) {
  BoardFixture f;
  f.board.SetTool(Board::kText);
  f.board.LeftPress(30, 40);
  f.board.LeftRelease();
  EXPECT_TRUE(f.board.TextEntry());
  f.typed = " \t\r\n ";
  f.board.LeftPress(80, 90);  // commits the blanks: nothing
  f.board.LeftRelease();
  EXPECT_TRUE(f.board.Items().empty());
  f.typed = "  abc\r\n";
  f.board.RightPress();
  ASSERT_EQ(f.board.Items().size(), 1u);
  auto* text = dynamic_cast<const CTextItem*>(f.board.Items()[0].get());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->Text(), "abc");
  EXPECT_EQ(text->GetBounds().left, 80);
  EXPECT_EQ(text->GetBounds().top, 90);
  EXPECT_FALSE(f.board.TextEntry());
  f.board.RightPress();  // nothing open: nothing more
  EXPECT_EQ(f.board.Items().size(), 1u);
}

TEST(ScreenAnnotationItems, PressWithoutMoveStillCommits) {
  BoardFixture f;
  for (int tool : {Board::kPen, Board::kRectangle, Board::kLine, Board::kEllipse, Board::kArrow}) {
    f.board.SetTool(tool);
    f.board.LeftPress(40, 40);
    f.board.LeftRelease();
  }
  EXPECT_EQ(f.board.Items().size(), 5u);
  EXPECT_EQ(f.board.History().StepCount(), 5u);
  EXPECT_EQ(f.board.Items()[0]->GetBounds(), (DrawRect{37, 37, 43, 43}));
  EXPECT_EQ(f.board.Items()[1]->GetBounds(), (DrawRect{-3, -3, 3, 3})) << "corners still 0";
}

TEST(ScreenAnnotationItems, EachItemIsFreedOnce) {
  const int before = CDrawItem::LiveCount();
  {
    BoardFixture f;
    f.Drag(10, 10, 100, 10);
    f.Drag(10, 50, 100, 50);
    f.board.SetTool(Board::kEraser);
    f.Drag(45, 0, 55, 60);  // both in the list of the history only
    f.board.SetTool(Board::kMosaic);
    f.Drag(30, 30, 60, 30);
    f.board.Undo();
    f.board.Undo();
    f.board.SetTool(Board::kPen);
    f.Drag(0, 100, 50, 100);  // ends a redo branch that holds items
    EXPECT_GT(CDrawItem::LiveCount(), before);
    f.board.ClearAll();
    EXPECT_EQ(CDrawItem::LiveCount(), before);
    f.Drag(0, 100, 50, 100);
    f.board.Undo();  // kept by the history alone until the canvas goes
    EXPECT_EQ(CDrawItem::LiveCount(), before + 1);
  }
  EXPECT_EQ(CDrawItem::LiveCount(), before);
}

// --- Offscreen renders

QImage Render(const CDrawItem& item, int w = 40, int h = 40) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  item.Draw(p);
  return img;
}

void Save(const QImage& img, const char* name) {
  QDir().mkpath(ARTIFACT_DIR);
  EXPECT_TRUE(img.scaled(img.size() * 8, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                  .save(QString(ARTIFACT_DIR) + "/" + name));
}

TEST(ScreenAnnotationRender, ShortArrowHead) {
  testsupport::App();
  CArrowItem arrow(0xFFFF0000, 1);
  arrow.SetEnds(10, 20, 20, 20);
  const QPolygonF head = arrow.Head();
  ASSERT_EQ(head.size(), 3);
  EXPECT_DOUBLE_EQ(head[0].x(), 20);
  EXPECT_NEAR(head[1].x(), 14, 1e-9) << "head 6 long";
  EXPECT_NEAR(head[1].y(), 22.7, 1e-9) << "2.7 wide each side";
  EXPECT_NEAR(head[2].y(), 17.3, 1e-9);
  const QImage img = Render(arrow);
  Save(img, "annotation-arrow-10.png");
  // The head's base is wider than the 1-pixel shaft; beyond it nothing.
  EXPECT_GT(qAlpha(img.pixel(14, 22)), 100);
  EXPECT_GT(qAlpha(img.pixel(14, 17)), 100);
  EXPECT_EQ(qAlpha(img.pixel(14, 24)), 0);
  EXPECT_EQ(qAlpha(img.pixel(21, 20)), 0) << "nothing past the tip";

  CArrowItem tiny(0xFFFF0000, 4);
  tiny.SetEnds(10, 10, 10, 10);
  const QImage none = Render(tiny);
  for (int y = 0; y < none.height(); ++y)
    for (int x = 0; x < none.width(); ++x) ASSERT_EQ(qAlpha(none.pixel(x, y)), 0);
}

TEST(ScreenAnnotationRender, RectangleCornersInEitherOrder) {
  testsupport::App();
  CRectItem a, b;
  a.SetCorners(5, 6, 30, 25);
  b.SetCorners(30, 25, 5, 6);
  const QImage ia = Render(a), ib = Render(b);
  Save(ia, "annotation-rectangle.png");
  EXPECT_EQ(ia, ib);
  EXPECT_EQ(ia.pixel(5, 15), qRgba(255, 0, 0, 255));
  EXPECT_EQ(qAlpha(ia.pixel(17, 15)), 0);
}

TEST(ScreenAnnotationRender, OnePointStrokeIsADot) {
  testsupport::App();
  CPathItem dot(0xFFFF0000, 8);
  dot.AddPoint(20, 20);
  const QImage img = Render(dot);
  Save(img, "annotation-dot.png");
  EXPECT_EQ(qAlpha(img.pixel(20, 20)), 255);
  EXPECT_EQ(qAlpha(img.pixel(17, 20)), 255);
  EXPECT_GT(qAlpha(img.pixel(20, 23)), 200);
  // Round, not square: the corners of its 8 x 8 box stay clear.
  EXPECT_LT(qAlpha(img.pixel(16, 16)), 80);
  EXPECT_EQ(qAlpha(img.pixel(25, 20)), 0);
}

}  // namespace
