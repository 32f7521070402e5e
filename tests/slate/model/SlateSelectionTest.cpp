// The selection and eraser tool and the pointer, driven through the board
// as the canvas drives them, their records checked as bytes.
#include <gtest/gtest.h>

#include "slate/SlateTestKit.h"
#include "slate/model/CSelect.h"
#include "slate/model/CSlatePen.h"

using namespace slate;
using namespace slatetest;

namespace {

// A board with a line "A:1" (10,10)-(60,60), a pen "A:2" through (100,100)
// and (150,130), and a filled rectangle "A:3" (300,300)-(400,400) on page 2.
struct SlateModelSelection : testing::Test {
  TestBoard t{"A"};
  void SetUp() override {
    Apply(t.board, Record("A:1", Body(kTypeLine, {10, 10}, {60, 60})));
    Apply(t.board, Record("A:2", Body(kTypePen, {100, 100}, {150, 130}), Points({{100, 100}, {150, 130}})));
    Apply(t.board, Record("A:3", Body(kTypeRectangle, {300, 300}, {400, 400}, 1, 0, 0, 2)));
    t.out.records.clear();
  }
  CSelect& Tool() { return *static_cast<CSelect*>(t.board.Tool()); }
  bool Marked(const char* id) { return Shape(t.board, id)->Selected(); }
};

TEST_F(SlateModelSelection, RubberBandOverNothingSendsNothingAndLeavesAnEmptyRegion) {
  t.board.SelectTool(kToolSelect);
  Drag(t.board, {700, 700}, {800, 800});
  EXPECT_TRUE(t.out.records.empty());
  EXPECT_TRUE(Tool().HasRegion());
  EXPECT_TRUE(Tool().Region().empty());
  // The next press lies outside the empty region: a new band begins.
  Drag(t.board, {0, 0}, {200, 200});
  EXPECT_TRUE(Marked("A:1"));
  EXPECT_TRUE(Marked("A:2"));
  EXPECT_FALSE(Marked("A:3"));
  EXPECT_TRUE(t.out.records.empty());
  EXPECT_EQ(t.canvas.dragImages, 1);
  EXPECT_EQ(t.canvas.dragBox, (Rect{0, 0, 160, 140}));  // the shapes' box widened by 10
  EXPECT_EQ(t.canvas.dragShapes, 2u);
}

TEST_F(SlateModelSelection, EraserClickDeletesWhatItsPixelMeetsOnThisPage) {
  Apply(t.board, Record("A:4", Body(kTypeRectangle, {0, 0}, {50, 50})));
  t.board.SelectTool(kToolEraser);
  t.board.OnLButtonDown(kFlagLeft, {30, 30});
  t.board.OnLButtonUp(0, {30, 30});
  ASSERT_EQ(t.out.records.size(), 1u);
  EXPECT_EQ(t.out.records[0], (Bytes{0, 1, 'A', ':', '1', 0, 'A', ':', '4', 0}));
  EXPECT_EQ(Shape(t.board, "A:1"), nullptr);
  EXPECT_EQ(Shape(t.board, "A:4"), nullptr);
  EXPECT_NE(Shape(t.board, "A:2"), nullptr);
  // A click on page 2's rectangle from page 1 finds nothing there.
  t.board.OnLButtonDown(kFlagLeft, {350, 350});
  t.board.OnLButtonUp(0, {350, 350});
  EXPECT_EQ(t.out.records.size(), 1u);
  EXPECT_NE(Shape(t.board, "A:3"), nullptr);
}

TEST_F(SlateModelSelection, EraserNeverSendsAModifyRecord) {
  t.board.SelectTool(kToolEraser);
  Drag(t.board, {700, 700}, {710, 710});  // leaves an empty region
  t.board.SetColour(0xFF);
  t.board.SetWidth(4);
  Drag(t.board, {705, 705}, {706, 706});
  EXPECT_TRUE(t.out.records.empty());
}

TEST_F(SlateModelSelection, ColourWithoutASelectionTouchesNothingAtTheOrigin) {
  Apply(t.board, Record("A:5", Body(kTypeRectangle, {0, 0}, {5, 5})));
  t.board.SelectTool(kToolEraser);
  t.board.SetColour(0xFF);
  t.board.SelectTool(kToolSelect);
  t.board.SetWidth(3);
  EXPECT_NE(Shape(t.board, "A:5"), nullptr);
  EXPECT_FALSE(Marked("A:5"));
  EXPECT_TRUE(t.out.records.empty());
}

TEST_F(SlateModelSelection, PressAndReleaseInsideSendsTheUnchangedBodies) {
  t.board.SelectTool(kToolSelect);
  Drag(t.board, {0, 0}, {70, 70});
  ASSERT_TRUE(Marked("A:1"));
  t.board.OnLButtonDown(kFlagLeft, {30, 30});
  t.board.OnLButtonUp(0, {30, 30});
  ASSERT_EQ(t.out.records.size(), 1u);
  Bytes expected = SelectionRecord::Begin(SelectionRecord::kModify);
  const Bytes e = Record("A:1", Body(kTypeLine, {10, 10}, {60, 60}));
  expected.insert(expected.end(), e.begin(), e.end());
  EXPECT_EQ(t.out.records[0], expected);
}

TEST_F(SlateModelSelection, MoveByThirtyFortySendsOneModifyWithTwoEntries) {
  TestBoard other{"B"};
  Apply(other.board, Record("A:1", Body(kTypeLine, {10, 10}, {60, 60})));
  Apply(other.board, Record("A:2", Body(kTypePen, {100, 100}, {150, 130}), Points({{100, 100}, {150, 130}})));
  Apply(other.board, Record("A:3", Body(kTypeRectangle, {300, 300}, {400, 400}, 1, 0, 0, 2)));
  t.board.SelectTool(kToolSelect);
  Drag(t.board, {0, 0}, {200, 200});
  t.board.OnLButtonDown(kFlagLeft, {20, 20});
  t.board.OnMouseMove(kFlagLeft, {40, 40});
  t.board.OnMouseMove(kFlagLeft, {50, 60});
  t.board.OnLButtonUp(0, {50, 60});
  ASSERT_EQ(t.out.records.size(), 1u);
  const Bytes& r = t.out.records[0];
  ASSERT_EQ(r.size(), 2u + 2 * (4 + 56));
  SelectionRecord parsed;
  ASSERT_TRUE(SelectionRecord::Parse(r.data(), r.size(), parsed));
  ASSERT_EQ(parsed.entries.size(), 2u);
  EXPECT_EQ(parsed.entries[0].body.start, (Point{40, 50}));
  EXPECT_EQ(parsed.entries[1].body.start, (Point{130, 140}));
  EXPECT_EQ(parsed.entries[1].body.end, (Point{180, 170}));
  // The stroke follows at the next paint, here and on the other board.
  Apply(other.board, r);
  for (SlateBoard* b : {&t.board, &other.board}) {
    auto* pen = static_cast<CSlatePen*>(Shape(*b, "A:2"));
    pen->ApplyPendingMove();
    EXPECT_EQ(pen->Points(), (std::vector<Point>{{130, 140}, {180, 170}}));
  }
  EXPECT_EQ(t.board.SlateData(), other.board.SlateData());
}

TEST_F(SlateModelSelection, ShapeMarkedOnPageOneMovesFromPageTwo) {
  t.board.SelectTool(kToolSelect);
  Drag(t.board, {0, 0}, {70, 70});
  t.board.PageCommand(kPageNext);
  EXPECT_TRUE(Marked("A:1"));
  t.board.OnLButtonDown(kFlagLeft, {30, 30});
  t.board.OnMouseMove(kFlagLeft, {35, 30});
  t.board.OnLButtonUp(0, {35, 30});
  ASSERT_EQ(t.out.records.size(), 1u);
  EXPECT_EQ(Shape(t.board, "A:1")->Body().start, (Point{15, 10}));
  EXPECT_EQ(Shape(t.board, "A:1")->Body().page, 1);
}

TEST_F(SlateModelSelection, ReceivedRecordClearsTheLocalMarksButNotTheRegion) {
  t.board.SelectTool(kToolSelect);
  Drag(t.board, {0, 0}, {70, 70});
  ASSERT_TRUE(Marked("A:1"));
  Apply(t.board, Bytes{0, 1, 'A', ':', '2', 0});
  EXPECT_FALSE(Marked("A:1"));
  EXPECT_EQ(Shape(t.board, "A:2"), nullptr);
  EXPECT_TRUE(Tool().HasRegion());
  EXPECT_NE(Tool().Image(), nullptr);
}

TEST_F(SlateModelSelection, ChoosingAnotherToolClearsTheMarks) {
  t.board.SelectTool(kToolSelect);
  Drag(t.board, {0, 0}, {70, 70});
  ASSERT_TRUE(Marked("A:1"));
  t.board.SelectTool(kToolLine);
  EXPECT_FALSE(Marked("A:1"));
}

TEST_F(SlateModelSelection, RecolourAndWidenSendTheMarkedShapes) {
  t.board.SelectTool(kToolSelect);
  Drag(t.board, {0, 0}, {70, 70});
  t.board.SetColour(0x00FF00);
  t.board.SetWidth(9);
  ASSERT_EQ(t.out.records.size(), 2u);
  SelectionRecord parsed;
  ASSERT_TRUE(SelectionRecord::Parse(t.out.records[1].data(), t.out.records[1].size(), parsed));
  ASSERT_EQ(parsed.entries.size(), 1u);
  EXPECT_EQ(parsed.entries[0].body.pen.colour, 0x00FF00u);
  EXPECT_EQ(parsed.entries[0].body.brush.colour, 0x00FF00u);
  EXPECT_EQ(parsed.entries[0].body.pen.widthX, 9);
  EXPECT_EQ(parsed.entries[0].body.pen.widthY, 9);
}

TEST_F(SlateModelSelection, Cursors) {
  t.board.SelectTool(kToolEraser);
  EXPECT_EQ(t.board.GetCursor(), SlateCursor::Eraser);
  t.board.SelectTool(kToolSelect);
  Drag(t.board, {0, 0}, {70, 70});
  t.canvas.scroll = {0, 20};
  t.canvas.cursor = {30, 10};  // (30, 30) on the canvas: inside
  EXPECT_EQ(t.board.GetCursor(), SlateCursor::Move);
  t.canvas.cursor = {300, 10};
  EXPECT_EQ(t.board.GetCursor(), SlateCursor::Arrow);
  t.board.OnMouseMove(0, {30, 30});
  EXPECT_EQ(t.canvas.classCursor, SlateCursor::Move);
}

// The pointer.
TEST(SlateModelPointer, SizesByResolution) {
  const std::pair<int, PictureSize> rows[] = {
      {0, {29, 26}},   {96, {29, 26}},  {119, {29, 26}}, {120, {36, 33}}, {144, {36, 33}},
      {149, {36, 33}}, {150, {44, 39}}, {191, {44, 39}}, {192, {58, 52}}, {288, {58, 52}}};
  for (const auto& [dpi, size] : rows) EXPECT_EQ(CIterator::SizeFor(dpi), size) << dpi;
}

TEST(SlateModelPointer, ToggleShowsItCentredThenHidesItInPlace) {
  TestBoard t;
  t.canvas.dpi = 144;
  t.board.SelectTool(kToolPointer);
  ASSERT_NE(t.board.Pointer(), nullptr);
  EXPECT_EQ(t.board.Tool(), nullptr);
  EXPECT_EQ(t.board.Pointer()->Rectangle(), (Rect{400, 300, 436, 333}));
  ASSERT_EQ(t.out.records.size(), 1u);
  PointerRecord p;
  ASSERT_TRUE(PointerRecord::Parse(t.out.records[0].data(), t.out.records[0].size(), p));
  EXPECT_EQ(t.out.records[0].size(), 75u);
  EXPECT_EQ(p.visible, 1);
  EXPECT_EQ(p.x, 400);
  EXPECT_EQ(p.y, 300);
  t.board.SelectTool(kToolPointer);
  ASSERT_TRUE(PointerRecord::Parse(t.out.records[1].data(), t.out.records[1].size(), p));
  EXPECT_EQ(p.visible, 0);
  EXPECT_EQ(p.x, 400);
  EXPECT_EQ(p.y, 300);
}

TEST(SlateModelPointer, ScrolledPastItTheToggleBringsItIntoView) {
  TestBoard t;
  t.canvas.scroll = {1000, 2000};
  t.board.SelectTool(kToolPointer);
  EXPECT_EQ(t.board.Pointer()->Rectangle().left, 1400);
  EXPECT_EQ(t.board.Pointer()->Rectangle().top, 2300);
}

TEST(SlateModelPointer, DragSendsOneRecordOnRelease) {
  TestBoard t;
  t.board.SelectTool(kToolPointer);
  t.out.records.clear();
  t.board.OnLButtonDown(kFlagLeft, {405, 305});
  t.board.OnMouseMove(kFlagLeft, {415, 325});
  t.board.OnMouseMove(kFlagLeft, {425, 345});
  EXPECT_TRUE(t.out.records.empty());
  t.board.OnLButtonUp(0, {425, 345});
  ASSERT_EQ(t.out.records.size(), 1u);
  PointerRecord p;
  ASSERT_TRUE(PointerRecord::Parse(t.out.records[0].data(), t.out.records[0].size(), p));
  EXPECT_EQ(p.x, 420);
  EXPECT_EQ(p.y, 340);
  EXPECT_FALSE(t.board.Pointer()->Dragging());
}

TEST(SlateModelPointer, HiddenPictureDoesNotDrag) {
  TestBoard t;
  t.board.SelectTool(kToolPointer);
  t.board.SelectTool(kToolPointer);  // hidden again
  t.out.records.clear();
  t.board.OnLButtonDown(kFlagLeft, {405, 305});
  EXPECT_FALSE(t.board.Pointer()->Dragging());
  t.board.OnLButtonUp(0, {405, 305});
  EXPECT_TRUE(t.out.records.empty());
}

TEST(SlateModelPointer, HoverSwapsTheClassCursorAndPutsItBack) {
  TestBoard t;
  t.canvas.classCursor = SlateCursor::Cross;
  t.board.SelectTool(kToolPointer);
  t.board.OnMouseMove(0, {410, 310});
  EXPECT_EQ(t.canvas.classCursor, SlateCursor::Arrow);
  t.board.OnMouseMove(0, {10, 10});
  EXPECT_EQ(t.canvas.classCursor, SlateCursor::Cross);
}

TEST(SlateModelPointer, ReceivedRecordMakesAPointerAtItsPlace) {
  TestBoard t;
  PointerRecord p;
  p.visible = 1;
  p.x = 77;
  p.y = 88;
  Apply(t.board, p.Write());
  ASSERT_NE(t.board.Pointer(), nullptr);
  EXPECT_TRUE(t.board.Pointer()->Visible());
  EXPECT_EQ(t.board.Pointer()->Rectangle(), (Rect{77, 88, 106, 114}));
  EXPECT_TRUE(t.out.records.empty());
  // Choosing a drawing tool removes it locally and sends nothing.
  t.board.SelectTool(kToolLine);
  EXPECT_EQ(t.board.Pointer(), nullptr);
  EXPECT_TRUE(t.out.records.empty());
}

}  // namespace
