// The shapes: the mouse (Shift snaps, the pen's stroke, the text box) and
// the hit tests, each a table of the cases that tell the rules apart.
#include <gtest/gtest.h>

#include "slate/SlateTestKit.h"
#include "slate/model/CCircle.h"
#include "slate/model/CLine.h"
#include "slate/model/CRectangle.h"
#include "slate/model/CRoundRect.h"
#include "slate/model/CSlatePen.h"
#include "slate/model/CText.h"
#include "slate/model/HitGeometry.h"

using namespace slate;
using namespace slatetest;

namespace {

TEST(SlateModelShapes, ShiftSnaps) {
  struct Case {
    int tool;
    Point to;
    Point end;
  };
  const Case cases[] = {
      {kToolLine, {150, 109}, {150, 100}},  // less than 10 above or below: horizontal
      {kToolLine, {91, 150}, {100, 150}},   // less than 10 left or right: vertical
      {kToolLine, {105, 96}, {100, 100}},   // both: a point
      {kToolLine, {150, 110}, {150, 110}},  // 10 is not less than 10
      {kToolHollowRectangle, {150, 95}, {150, 100}},
      {kToolFilledRoundRect, {95, 150}, {100, 150}},
      {kToolFilledEllipse, {150, 70}, {130, 70}},    // 50 right, 30 up: a 30-pixel circle up right
      {kToolHollowEllipse, {80, 160}, {80, 120}},    // 20 left, 60 down
      {kToolHollowEllipse, {130, 130}, {130, 130}},  // equal: the square of either
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tool << " to " << c.to.x << "," << c.to.y);
    TestBoard t;
    t.board.SelectTool(c.tool);
    Drag(t.board, {100, 100}, c.to, kFlagShift);
    ASSERT_EQ(t.board.Shapes().size(), 1u);
    EXPECT_EQ(t.board.Shapes().begin()->second->Body().end, c.end);
  }
  // Without Shift nothing snaps.
  TestBoard t;
  t.board.SelectTool(kToolLine);
  Drag(t.board, {100, 100}, {150, 109});
  EXPECT_EQ(t.board.Shapes().begin()->second->Body().end, (Point{150, 109}));
}

TEST(SlateModelShapes, PenStrokeGrowsItsBoxAndKeepsEveryPoint) {
  TestBoard t;
  t.board.OnLButtonDown(kFlagLeft, {5, 5});
  t.board.OnMouseMove(kFlagLeft, {10, 2});
  t.board.OnMouseMove(0, {50, 50});  // no button: not part of the stroke
  t.board.OnMouseMove(kFlagLeft, {3, 8});
  t.board.OnLButtonUp(0, {3, 8});
  auto* pen = static_cast<CSlatePen*>(t.board.Shapes().begin()->second.get());
  EXPECT_EQ(pen->Points(), (std::vector<Point>{{5, 5}, {10, 2}, {3, 8}}));
  EXPECT_EQ(pen->Body().start, (Point{3, 2}));
  EXPECT_EQ(pen->Body().end, (Point{10, 8}));
  EXPECT_EQ(pen->Reference(), (Point{3, 2}));
  // The tool that follows is a fresh clone: same body, no points, no id.
  auto* next = static_cast<CSlatePen*>(t.board.Tool());
  EXPECT_TRUE(next->Points().empty());
  EXPECT_TRUE(next->Id().empty());
}

// The window paints between the press and the first move; the stroke's
// first point stays where the press was, for the first stroke and for the
// tool that follows it.
TEST(SlateModelShapes, APaintBeforeTheFirstMoveLeavesTheFirstPoint) {
  TestBoard t;
  for (const Point from : {Point{120, 80}, Point{300, 40}}) {
    t.board.OnLButtonDown(kFlagLeft, from);
    static_cast<CSlatePen*>(t.board.Tool())->ApplyPendingMove();
    t.board.OnMouseMove(kFlagLeft, {from.x + 10, from.y + 10});
    t.board.OnLButtonUp(0, {from.x + 10, from.y + 10});
  }
  ASSERT_EQ(t.board.Shapes().size(), 2u);
  for (const auto& [id, shape] : t.board.Shapes()) {
    const auto& points = static_cast<CSlatePen&>(*shape).Points();
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1].x - points[0].x, 10) << id;
    EXPECT_EQ(points[1].y - points[0].y, 10) << id;
    EXPECT_TRUE(points[0] == (Point{120, 80}) || points[0] == (Point{300, 40})) << id;
  }
}

TEST(SlateModelShapes, OnePointStrokeIsNeverHit) {
  TestBoard t;
  t.board.OnLButtonDown(kFlagLeft, {40, 40});
  t.board.OnLButtonUp(0, {40, 40});
  auto* pen = static_cast<CSlatePen*>(t.board.Shapes().begin()->second.get());
  ASSERT_EQ(pen->Points().size(), 1u);
  Rect all{0, 0, 6000, 6000};
  EXPECT_FALSE(pen->HitTest(all));
}

TEST(SlateModelShapes, TextBoxOpensOnTheFirstClickAndCommitsOnTheNext) {
  TestBoard t;
  t.canvas.dpi = 144;
  t.canvas.scroll = {100, 200};
  t.board.SelectTool(kToolText);
  t.board.OnLButtonDown(kFlagLeft, {300, 400});
  EXPECT_TRUE(t.canvas.boxShown);
  EXPECT_EQ(t.canvas.boxRect, (Rect{198, 200, 198 + 225, 200 + 30}));
  // The release went to the box. A second click while it is still empty
  // commits nothing.
  t.board.OnLButtonDown(kFlagLeft, {300, 400});
  t.board.OnLButtonUp(0, {300, 400});
  EXPECT_TRUE(t.board.Shapes().empty());
  EXPECT_TRUE(t.out.records.empty());

  t.canvas.boxText = "\xC4\xE3\xBA\xC3";
  t.canvas.boxRect = {198, 200, 260, 230};  // grown while typing
  t.board.OnLButtonDown(kFlagLeft, {500, 500});
  t.board.OnLButtonUp(0, {500, 500});
  ASSERT_EQ(t.board.Shapes().size(), 1u);
  auto* text = static_cast<CText*>(t.board.Shapes().begin()->second.get());
  EXPECT_EQ(text->Text(), "\xC4\xE3\xBA\xC3");
  EXPECT_EQ(text->Body().start, (Point{298, 400}));
  EXPECT_EQ(text->Body().end, (Point{360, 430}));
  EXPECT_FALSE(t.canvas.boxShown);
  EXPECT_TRUE(t.canvas.boxText.empty());
  EXPECT_EQ(t.out.records.size(), 1u);
}

TEST(SlateModelShapes, TextLeftInTheBoxIsCommittedByTheNextTextTool) {
  TestBoard t;
  t.board.SelectTool(kToolText);
  t.board.OnLButtonDown(kFlagLeft, {10, 10});
  t.canvas.boxText = "abc";
  t.board.SelectTool(kToolLine);
  EXPECT_FALSE(t.canvas.boxShown);
  EXPECT_EQ(t.canvas.boxText, "abc");
  t.board.SelectTool(kToolText);
  t.board.OnLButtonDown(kFlagLeft, {400, 400});
  t.board.OnLButtonUp(0, {400, 400});
  ASSERT_EQ(t.board.Shapes().size(), 1u);
  EXPECT_EQ(t.board.Shapes().begin()->second->Body().start, (Point{8, 10}));
}

struct HitCase {
  const char* name;
  int32_t type;
  ShapeBody body;
  Rect r;
  bool hit;
};

TEST(SlateModelHitTest, Regions) {
  const Rect inner{20, 20, 40, 40};
  const HitCase cases[] = {
      {"hollow rectangle, selection inside", kTypeRectangle, Body(3, {0, 0}, {100, 100}, 1, 0, kBrushHollow),
       inner, false},
      {"filled rectangle, selection inside", kTypeRectangle, Body(3, {0, 0}, {100, 100}), inner, true},
      {"hollow rectangle, selection across its edge",
       kTypeRectangle,
       Body(3, {100, 100}, {0, 0}, 1, 0, 1),
       {90, 50, 110, 60},
       true},
      {"hollow rectangle, selection holding it",
       kTypeRectangle,
       Body(3, {10, 10}, {20, 20}, 1, 0, 1),
       {0, 0, 50, 50},
       true},
      {"rectangle's right edge is outside",
       kTypeRectangle,
       Body(3, {0, 0}, {100, 100}),
       {100, 0, 110, 10},
       false},
      {"hollow curved corners, selection inside", kTypeRoundRect, Body(4, {0, 0}, {100, 100}, 1, 0, 1), inner,
       false},
      {"filled curved corners, selection in a corner",
       kTypeRoundRect,
       Body(4, {0, 0}, {100, 100}),
       {0, 0, 2, 2},
       true},
      {"hollow ellipse, selection in its hole",
       kTypeEllipse,
       Body(5, {0, 0}, {100, 100}, 1, 0, 1),
       {45, 45, 55, 55},
       false},
      {"filled ellipse, selection in its middle",
       kTypeEllipse,
       Body(5, {0, 0}, {100, 100}),
       {45, 45, 55, 55},
       true},
      {"hollow ellipse, selection across its ring",
       kTypeEllipse,
       Body(5, {0, 0}, {100, 100}, 1, 0, 1),
       {0, 45, 5, 55},
       true},
      {"hollow ellipse, selection just inside a wide ring",
       kTypeEllipse,
       Body(5, {0, 0}, {100, 100}, 9, 0, 1),
       {8, 48, 9, 52},
       true},
      {"ellipse, selection in the box's corner outside it",
       kTypeEllipse,
       Body(5, {0, 0}, {100, 100}),
       {0, 0, 10, 10},
       false},
      {"horizontal line, on it", kTypeLine, Body(1, {10, 50}, {100, 50}), {50, 50, 51, 51}, true},
      {"horizontal line, the row above", kTypeLine, Body(1, {10, 50}, {100, 50}), {0, 49, 200, 50}, false},
      {"horizontal line, the row below", kTypeLine, Body(1, {10, 50}, {100, 50}), {0, 51, 200, 52}, false},
      {"horizontal line, past its end", kTypeLine, Body(1, {10, 50}, {100, 50}), {100, 50, 101, 51}, false},
      {"horizontal line of width 5, its width to the right",
       kTypeLine,
       Body(1, {10, 50}, {100, 50}, 5),
       {101, 50, 102, 51},
       true},
      {"horizontal line of width 5 is sheared: its first pixels miss",
       kTypeLine,
       Body(1, {10, 50}, {100, 50}, 5),
       {10, 50, 12, 51},
       false},
      {"diagonal line, on it", kTypeLine, Body(1, {0, 0}, {100, 100}, 3), {50, 50, 51, 51}, true},
      {"diagonal line, beside it", kTypeLine, Body(1, {0, 0}, {100, 100}, 3), {60, 50, 61, 51}, false},
      {"vertical line, its pen's width", kTypeLine, Body(1, {20, 0}, {20, 100}, 4), {23, 50, 24, 51}, true},
      {"text, its box", kTypeText, Body(6, {10, 10}, {50, 30}), {49, 29, 60, 60}, true},
      {"text, beside its box", kTypeText, Body(6, {10, 10}, {50, 30}), {50, 10, 60, 60}, false},
      {"an empty selection meets nothing", kTypeRectangle, Body(3, {0, 0}, {100, 100}), {5, 5, 5, 5}, false},
  };
  TestBoard t;
  for (const HitCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto shape = SlateBoard::MakeShape(&t.board, c.type);
    shape->Body() = c.body;
    Rect r = c.r;
    EXPECT_EQ(shape->HitTest(r), c.hit);
    EXPECT_EQ(shape->Selected(), c.hit);
  }
}

TEST(SlateModelHitTest, SelectionRectangleIsNormalisedInPlace) {
  TestBoard t;
  CRectangle rect(&t.board);
  rect.Body() = Body(kTypeRectangle, {0, 0}, {10, 10});
  Rect r{30, 40, 5, 6};
  EXPECT_TRUE(rect.HitTest(r));
  EXPECT_EQ(r, (Rect{5, 6, 30, 40}));
}

TEST(SlateModelHitTest, PenStrokeIsTheUnionOfItsSegmentsBands) {
  TestBoard t;
  const Bytes record = Record("P", Body(kTypePen, {0, 0}, {0, 0}, 1), Points({{0, 0}, {50, 20}, {50, 50}}));
  Apply(t.board, record);
  CDrawBase* pen = Shape(t.board, "P");
  Rect onFirst{21, 8, 22, 9}, onSecond{50, 30, 51, 31}, inside{20, 30, 30, 40};
  EXPECT_TRUE(pen->HitTest(onFirst));
  EXPECT_TRUE(pen->HitTest(onSecond));
  EXPECT_FALSE(pen->HitTest(inside));
}

TEST(SlateModelHitTest, PixelCentresDecide) {
  // A triangle: the pixel whose centre lies just inside counts, the one
  // whose centre lies on the slanted edge's far side does not.
  const hit::Vertex tri[3] = {{0, 0}, {10, 0}, {0, 10}};
  EXPECT_TRUE(hit::PixelInPolygon(tri, 3, 4, 4));   // centre (4.5, 4.5): 9 < 10
  EXPECT_FALSE(hit::PixelInPolygon(tri, 3, 5, 4));  // centre (5.5, 4.5): 10 is the edge, outside
  EXPECT_FALSE(hit::PixelInPolygon(tri, 3, 10, 0));
  EXPECT_TRUE(hit::PixelInEllipse({0, 0, 10, 10}, 0, 4));
  EXPECT_FALSE(hit::PixelInEllipse({0, 0, 10, 10}, 0, 0));
  // Coordinates at the ends of int32 neither overflow nor wrap.
  const hit::Vertex huge[4] = {
      {INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MIN}, {INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MAX}};
  EXPECT_TRUE(hit::PolygonMeetsRect(huge, 4, {0, 0, 1, 1}));
}

}  // namespace
