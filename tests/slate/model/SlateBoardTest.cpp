// The board: the ids it makes, its tools and pages, its files, and two
// boards back to back, A's outgoing records applied to B.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>

#include "slate/SlateTestKit.h"
#include "slate/model/CSlatePen.h"
#include "slate/model/CText.h"
#include "support/TestSupport.h"

using namespace slate;
using namespace slatetest;

namespace {

std::string DrawLine(SlateBoard& board) {
  board.SelectTool(kToolLine);
  Drag(board, {1, 1}, {20, 20});
  return board.Shapes().rbegin()->first;
}

TEST(SlateModelIds, NameColonEightUppercaseHexDigits) {
  TestBoard t("会议-7", 0xABCDEF01);
  const std::string id = DrawLine(t.board);
  EXPECT_EQ(id, "会议-7:ABCDEF01");
  TestBoard wrap("W", 0xFFFFFFFF);
  wrap.board.SelectTool(kToolLine);
  Drag(wrap.board, {1, 1}, {20, 20});
  Drag(wrap.board, {1, 1}, {20, 20});
  EXPECT_NE(Shape(wrap.board, "W:FFFFFFFF"), nullptr);
  EXPECT_NE(Shape(wrap.board, "W:00000000"), nullptr);
}

TEST(SlateModelIds, CounterSkipsIdsInUse) {
  TestBoard t("A", 5);
  Apply(t.board, Record("A:00000005", Body(kTypeLine, {0, 0}, {1, 1})));
  Apply(t.board, Record("A:00000006", Body(kTypeLine, {0, 0}, {1, 1})));
  EXPECT_EQ(DrawLine(t.board), "A:00000007");
}

TEST(SlateModelIds, MemberWhoComesBackDoesNotReuseItsIds) {
  // The first board's shapes stay on the others' boards after its member
  // left; the member's new board under the same name must not make them
  // again, or the others drop its new shapes as known.
  TestBoard others("O");
  std::string first;
  {
    SlateBoard gone([&](Bytes r) { Apply(others.board, r); });
    gone.SetName("A");
    first = DrawLine(gone);
  }
  SlateBoard back([&](Bytes r) { Apply(others.board, r); });
  back.SetName("A");
  const std::string again = DrawLine(back);
  EXPECT_TRUE(std::regex_match(again, std::regex("A:[0-9A-F]{8}")));
  EXPECT_NE(again, first);
  EXPECT_EQ(others.board.Shapes().size(), 2u);
}

TEST(SlateModelBoard, ToolsStartAndCarryTheirSettings) {
  TestBoard t;
  EXPECT_EQ(t.board.ActiveTool(), kToolPen);
  const ShapeBody& pen = t.board.Tool()->Body();
  EXPECT_EQ(pen.type, kTypePen);
  EXPECT_EQ(pen.pen.colour, 0u);
  EXPECT_EQ(pen.pen.widthX, 1);
  EXPECT_EQ(pen.brush.style, kBrushSolid);
  EXPECT_EQ(pen.page, 1);
  t.board.SetColour(0x0000FF);
  t.board.SetWidth(5);
  t.board.SelectTool(kToolFilledEllipse);
  const ShapeBody& e = t.board.Tool()->Body();
  EXPECT_EQ(e.type, kTypeEllipse);
  EXPECT_EQ(e.pen.colour, 0xFFu);
  EXPECT_EQ(e.brush.colour, 0xFFu);
  EXPECT_EQ(e.pen.widthX, 5);
  EXPECT_EQ(e.brush.style, kBrushSolid);
  t.board.SelectTool(kToolHollowRectangle);
  EXPECT_EQ(t.board.Tool()->Body().brush.style, kBrushHollow);
  // An id that is no tool changes nothing but the mark.
  t.board.SelectTool(40000);
  EXPECT_EQ(t.board.Tool()->Body().type, kTypeRectangle);
}

TEST(SlateModelBoard, PagesAndWhatIsDrawnOnThem) {
  TestBoard t;
  t.board.PageCommand(kPagePrevious);
  EXPECT_EQ(t.board.Page(), 1);
  for (int i = 0; i < 5; ++i) t.board.PageCommand(kPageNext);
  EXPECT_EQ(t.board.Page(), 6);
  t.board.SelectTool(kToolLine);
  EXPECT_EQ(t.board.Tool()->Body().page, 6);
  Drag(t.board, {1, 1}, {9, 9});
  EXPECT_EQ(t.board.Shapes().begin()->second->Body().page, 6);
}

TEST(SlateModelBoard, ReleaseWithoutPressDoesNothing) {
  TestBoard t;
  t.board.OnLButtonUp(0, {5, 5});
  EXPECT_TRUE(t.board.Shapes().empty());
  EXPECT_TRUE(t.out.records.empty());
}

TEST(SlateModelBoard, ClearDestroysEveryShape) {
  TestBoard t;
  DrawLine(t.board);
  t.board.Clear();
  EXPECT_TRUE(t.board.Shapes().empty());
  EXPECT_TRUE(t.board.SlateData().empty());
}

// (body, trailer) of every shape, whatever its id.
std::multiset<Bytes> Contents(SlateBoard& board) {
  std::multiset<Bytes> out;
  for (auto& [id, shape] : board.Shapes()) {
    Bytes full = shape->Serialize(RecordForm::Full);
    out.insert(Bytes(full.begin() + static_cast<std::ptrdiff_t>(id.size() + 1), full.end()));
  }
  return out;
}

void DrawEveryClass(TestBoard& t) {
  t.board.SelectTool(kToolLine);
  Drag(t.board, {10, 10}, {90, 40});
  t.board.SelectTool(kToolPen);
  t.board.OnLButtonDown(kFlagLeft, {100, 100});
  t.board.OnMouseMove(kFlagLeft, {120, 90});
  t.board.OnMouseMove(kFlagLeft, {140, 130});
  t.board.OnLButtonUp(0, {140, 130});
  t.board.PageCommand(kPageNext);
  t.board.PageCommand(kPageNext);
  t.board.SelectTool(kToolHollowRectangle);
  t.board.SetColour(0x00FF00);
  Drag(t.board, {200, 200}, {260, 240});
  t.board.SelectTool(kToolFilledRoundRect);
  t.board.SetWidth(4);
  Drag(t.board, {300, 200}, {380, 260});
  t.board.PageCommand(kPagePrevious);
  t.board.PageCommand(kPagePrevious);
  t.board.SelectTool(kToolHollowEllipse);
  Drag(t.board, {400, 100}, {450, 70}, kFlagShift);
  t.board.SelectTool(kToolText);
  t.board.OnLButtonDown(kFlagLeft, {500, 500});
  t.canvas.boxText = "\xC4\xE3\xBA\xC3";
  t.canvas.boxRect = {498, 500, 560, 530};
  t.board.OnLButtonDown(kFlagLeft, {10, 10});
  t.board.OnLButtonUp(0, {10, 10});
}

TEST(SlateModelFiles, SaveAndLoadKeepShapesAndPagesUnderNewIds) {
  testsupport::TempDir dir;
  TestBoard a("A");
  DrawEveryClass(a);
  ASSERT_EQ(a.board.Shapes().size(), 6u);
  const std::string path = (dir / "board.slate").string();
  ASSERT_EQ(a.board.SaveFile(path), 0);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no temporary left
  Bytes saved;
  ASSERT_EQ(SlateFile::Read(path, saved), 0);
  EXPECT_EQ(saved, a.board.SlateData());

  TestBoard b("B", 100);
  std::size_t loaded = 0;
  ASSERT_EQ(b.board.LoadFile(path, &loaded), 0);
  EXPECT_EQ(loaded, 6u);
  EXPECT_EQ(Contents(b.board), Contents(a.board));
  std::multiset<int32_t> pages;
  for (auto& [id, shape] : b.board.Shapes()) {
    EXPECT_EQ(id.rfind("B:", 0), 0u) << id;
    pages.insert(shape->Body().page);
  }
  EXPECT_EQ(pages, (std::multiset<int32_t>{1, 1, 1, 1, 3, 3}));
  EXPECT_EQ(b.out.records.size(), 6u);  // each sent as if just drawn

  ASSERT_EQ(b.board.LoadFile(path, &loaded), 0);
  EXPECT_EQ(b.board.Shapes().size(), 12u);
  EXPECT_EQ(b.out.records.size(), 12u);
  std::multiset<Bytes> twice = Contents(a.board);
  for (const Bytes& c : Contents(a.board)) twice.insert(c);
  EXPECT_EQ(Contents(b.board), twice);
}

TEST(SlateModelFiles, ReaderSkipsWhatIsNoShapeAndEndsAtABadLength) {
  Bytes file;
  Bytes noNul = Record("x", Body(kTypeLine, {0, 0}, {1, 1}));
  noNul.erase(noNul.begin() + 1);
  SlateData::Append(file, noNul);
  SlateData::Append(file, Bytes{'s', 0, 1, 2, 3});
  SlateData::Append(file, Record("p", Body(kTypePointer, {0, 0}, {0, 0}), Bytes(12, 0)));
  ShapeBody oddKind = Body(kTypeRectangle, {5, 5}, {9, 9});
  oddKind.kind = 77;  // a file's kind is not tested
  SlateData::Append(file, Record("r", oddKind));
  SlateData::Append(file, Record("l", Body(kTypeLine, {0, 0}, {3, 3})));
  file.insert(file.end(), {0, 0, 0, 0});
  SlateData::Append(file, Record("after", Body(kTypeLine, {0, 0}, {3, 3})));
  TestBoard t("T");
  EXPECT_EQ(t.board.LoadFileBytes(file.data(), file.size()), 2u);
  for (auto& [id, shape] : t.board.Shapes()) EXPECT_EQ(shape->Serialize(RecordForm::Full)[id.size() + 1], 2);
}

TEST(SlateModelFiles, MissingFileAndFailedSave) {
  testsupport::TempDir dir;
  TestBoard t;
  DrawLine(t.board);
  EXPECT_EQ(t.board.LoadFile((dir / "none.slate").string()), ENOENT);
  EXPECT_EQ(t.board.Shapes().size(), 1u);
  EXPECT_NE(t.board.SaveFile((dir / "no" / "such" / "b.slate").string()), 0);
  // A save over an old file replaces it whole.
  const std::string path = (dir / "b.slate").string();
  testsupport::writeFile(path, "old");
  ASSERT_EQ(t.board.SaveFile(path), 0);
  Bytes saved;
  ASSERT_EQ(SlateFile::Read(path, saved), 0);
  EXPECT_EQ(saved, t.board.SlateData());
}

TEST(SlateModelBackToBack, ScriptedRunLeavesBothBoardsEqual) {
  testsupport::TempDir dir;
  TestBoard b("B");
  FakeCanvas canvasA;
  SlateBoard a([&](Bytes r) { Apply(b.board, r); }, &canvasA);
  a.SetName("A");
  // Draw every class.
  a.SelectTool(kToolLine);
  Drag(a, {10, 10}, {90, 40});
  a.SelectTool(kToolPen);
  a.OnLButtonDown(kFlagLeft, {100, 100});
  a.OnMouseMove(kFlagLeft, {120, 90});
  a.OnMouseMove(kFlagLeft, {140, 130});
  a.OnLButtonUp(0, {140, 130});
  a.SelectTool(kToolHollowRectangle);
  Drag(a, {200, 200}, {260, 240});
  a.SelectTool(kToolFilledRoundRect);
  Drag(a, {300, 200}, {380, 260});
  a.SelectTool(kToolFilledEllipse);
  Drag(a, {400, 100}, {450, 70}, kFlagShift);
  a.SelectTool(kToolText);
  a.OnLButtonDown(kFlagLeft, {500, 500});
  canvasA.boxText = "\xC4\xE3\xBA\xC3";
  canvasA.boxRect = {498, 500, 560, 530};
  a.OnLButtonDown(kFlagLeft, {10, 10});
  a.OnLButtonUp(0, {10, 10});
  ASSERT_EQ(a.Shapes().size(), 6u);
  EXPECT_EQ(b.board.SlateData(), a.SlateData());
  std::string penId;
  for (auto& [id, shape] : a.Shapes())
    if (shape->ClassType() == kTypePen) penId = id;

  // Move the line and the stroke, recolour and widen them.
  a.SelectTool(kToolSelect);
  Drag(a, {0, 0}, {150, 150});
  a.OnLButtonDown(kFlagLeft, {50, 25});
  a.OnMouseMove(kFlagLeft, {80, 65});
  a.OnLButtonUp(0, {80, 65});
  a.SetColour(0xFF00FF);
  a.SetWidth(7);
  // Erase the rectangles.
  a.SelectTool(kToolEraser);
  Drag(a, {190, 190}, {390, 270});
  EXPECT_EQ(a.Shapes().size(), 4u);
  // The pointer: shown, dragged.
  a.SelectTool(kToolPointer);
  a.OnLButtonDown(kFlagLeft, {405, 305});
  a.OnMouseMove(kFlagLeft, {500, 400});
  a.OnLButtonUp(0, {500, 400});
  ASSERT_NE(b.board.Pointer(), nullptr);
  EXPECT_EQ(b.board.Pointer()->Rectangle(), a.Pointer()->Rectangle());
  EXPECT_TRUE(b.board.Pointer()->Visible());
  // A file from elsewhere.
  TestBoard c("C");
  DrawEveryClass(c);
  const std::string path = (dir / "c.slate").string();
  ASSERT_EQ(c.board.SaveFile(path), 0);
  ASSERT_EQ(a.LoadFile(path), 0);
  EXPECT_EQ(a.Shapes().size(), 10u);

  EXPECT_EQ(b.board.Shapes().size(), 10u);
  EXPECT_EQ(b.board.SlateData(), a.SlateData());
  // The stroke moved by (30, 40) on both.
  for (SlateBoard* board : {&a, &b.board}) {
    auto* pen = static_cast<CSlatePen*>(Shape(*board, penId));
    ASSERT_NE(pen, nullptr);
    const std::vector<Point>& points = pen->Points();
    ASSERT_FALSE(points.empty());
    EXPECT_EQ(points.front(), (Point{130, 140}));
  }
  const Bytes blob = a.SlateData();
  TestBoard joiner("J");
  joiner.board.ApplySlateData(blob.data(), blob.size());
  EXPECT_EQ(joiner.board.SlateData(), blob);
}

}  // namespace
