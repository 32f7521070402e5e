// The records as bytes: the worked line fixture both ways, every prefix of
// a valid record of each kind, the reader's rules as one table, and the
// round trips of shapes and blobs.
#include <gtest/gtest.h>

#include <functional>

#include "slate/SlateTestKit.h"
#include "slate/model/CSlatePen.h"
#include "slate/model/CText.h"
#include "slate/model/SlateRecords.h"

using namespace slate;
using namespace slatetest;

namespace {

// A line on canvas "A" with id "A:0000002A" from (10, 20) to (110, 70), pen
// width 3, red, a solid red brush, page 1.
const Bytes kLineRecord =
    Hex("41 3a 30 30 30 30 30 30 32 41 00  02 00 00 00  01 00 00 00  0a 00 00 00 14 00 00 00  6e 00 00 00 46 "
        "00 00 00"
        "00 00 00 00 03 00 00 00 03 00 00 00 ff 00 00 00  00 00 00 00 ff 00 00 00 00 00 00 00  01 00 00 00");

Bytes Entry(const Bytes& record) {
  Bytes blob;
  SlateData::Append(blob, record);
  return blob;
}

TEST(SlateModelRecords, WorkedLineFixtureIsWrittenByDrawing) {
  TestBoard a("A", 0x2A);
  a.board.SelectTool(kToolLine);
  a.board.SetColour(0x0000FF);
  a.board.SetWidth(3);
  Drag(a.board, {10, 20}, {110, 70});
  ASSERT_EQ(a.out.records.size(), 1u);
  EXPECT_EQ(a.out.records[0], kLineRecord);
  ASSERT_EQ(kLineRecord.size(), 67u);
  Bytes blob = a.board.SlateData();
  EXPECT_EQ(blob, Entry(kLineRecord));
  EXPECT_EQ(Hex("43 00 00 00"), Bytes(blob.begin(), blob.begin() + 4));
}

TEST(SlateModelRecords, WorkedLineFixtureIsReadBack) {
  TestBoard b("B");
  const Bytes blob = Entry(kLineRecord);
  b.board.ApplySlateData(blob.data(), blob.size());
  CDrawBase* line = Shape(b.board, "A:0000002A");
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->ClassType(), kTypeLine);
  const ShapeBody& body = line->Body();
  EXPECT_EQ(body.start, (Point{10, 20}));
  EXPECT_EQ(body.end, (Point{110, 70}));
  EXPECT_EQ(body.pen.widthX, 3);
  EXPECT_EQ(body.pen.widthY, 3);
  EXPECT_EQ(body.pen.colour, 0xFFu);
  EXPECT_EQ(body.brush.style, kBrushSolid);
  EXPECT_EQ(body.brush.colour, 0xFFu);
  EXPECT_EQ(body.page, 1);
  EXPECT_EQ(b.board.SlateData(), blob);
}

TEST(SlateModelRecords, PointerRecordHasItsSeventyFiveBytes) {
  PointerRecord p;
  p.visible = 1;
  p.x = 300;
  p.y = -2;
  const Bytes bytes = p.Write();
  const Bytes expected =
      Hex("d6 b8 ca be c6 f7 00  02 00 00 00 08 00 00 00  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00"
          "00 00 00 00 00 00 00 00 00 00 00 00 00 00 ff 00  00 00 00 00 00 00 00 00 00 00 00 00  00 00 00 00"
          "01 00 00 00  2c 01 00 00  fe ff ff ff");
  EXPECT_EQ(bytes, expected);
  PointerRecord back;
  ASSERT_TRUE(PointerRecord::Parse(bytes.data(), bytes.size(), back));
  EXPECT_EQ(back.visible, 1);
  EXPECT_EQ(back.x, 300);
  EXPECT_EQ(back.y, -2);
}

// Every prefix of a valid record of each kind, applied to a board that
// holds a line "L" and a rectangle "R".
TEST(SlateModelRecords, EveryPrefixOfEachRecordKind) {
  const ShapeBody pen = Body(kTypePen, {0, 0}, {20, 20});
  const Bytes penRecord = Record("P", pen, Points({{0, 0}, {10, 5}, {20, 20}}));
  const Bytes textRecord = Record("T", Body(kTypeText, {0, 0}, {50, 20}), Bytes{'h', 'i', 0});
  PointerRecord pointer;
  pointer.visible = 1;
  const Bytes pointerRecord = pointer.Write();
  const ShapeBody moved = Body(kTypeLine, {5, 5}, {9, 9});
  Bytes modify = SelectionRecord::Begin(SelectionRecord::kModify);
  for (const Bytes& e : {Record("L", moved), Record("R", Body(kTypeRectangle, {1, 1}, {3, 3}))})
    modify.insert(modify.end(), e.begin(), e.end());
  Bytes erase = SelectionRecord::Begin(SelectionRecord::kDelete);
  for (char c : std::string("L\0R\0", 4)) erase.push_back(static_cast<uint8_t>(c));

  auto prepared = [] {
    auto t = std::make_unique<TestBoard>("X");
    Apply(t->board, Record("L", Body(kTypeLine, {0, 0}, {1, 1})));
    Apply(t->board, Record("R", Body(kTypeRectangle, {0, 0}, {4, 4})));
    return t;
  };
  const std::size_t head = 2 + ShapeBody::kSize;  // "P" or "T", NUL, body
  for (int32_t type : {kTypeLine, kTypeRectangle, kTypeRoundRect, kTypeEllipse}) {
    const Bytes r = Record("S", Body(type, {2, 3}, {40, 50}, 2, 0xFF, kBrushHollow));
    for (std::size_t n = 0; n <= r.size(); ++n) {
      auto t = prepared();
      Apply(t->board, Bytes(r.begin(), r.begin() + n));
      CDrawBase* shape = Shape(t->board, "S");
      ASSERT_EQ(shape != nullptr, n == r.size()) << type << " " << n;
      if (shape) {
        EXPECT_EQ(shape->ClassType(), type);
        EXPECT_EQ(shape->Serialize(RecordForm::Full), r);
      }
    }
  }
  for (std::size_t n = 0; n < penRecord.size(); ++n) {
    auto t = prepared();
    Apply(t->board, Bytes(penRecord.begin(), penRecord.begin() + n));
    auto* shape = static_cast<CSlatePen*>(Shape(t->board, "P"));
    ASSERT_EQ(shape != nullptr, n >= head) << n;
    if (shape) {
      EXPECT_EQ(shape->Points().size(), (n - head) / 8) << n;
    }
  }
  for (std::size_t n = 0; n <= textRecord.size(); ++n) {
    auto t = prepared();
    Apply(t->board, Bytes(textRecord.begin(), textRecord.begin() + n));
    auto* shape = static_cast<CText*>(Shape(t->board, "T"));
    ASSERT_EQ(shape != nullptr, n >= head) << n;
    if (shape) {
      EXPECT_EQ(shape->Text(), std::string("hi").substr(0, n - head)) << n;
    }
  }
  for (std::size_t n = 0; n <= pointerRecord.size(); ++n) {
    auto t = prepared();
    Apply(t->board, Bytes(pointerRecord.begin(), pointerRecord.begin() + n));
    EXPECT_EQ(t->board.Pointer() != nullptr, n == pointerRecord.size()) << n;
  }
  const std::size_t entry = 2 + ShapeBody::kSize;
  for (std::size_t n = 0; n <= modify.size(); ++n) {
    auto t = prepared();
    Apply(t->board, Bytes(modify.begin(), modify.begin() + n));
    const bool first = n >= 2 + entry, second = n >= 2 + 2 * entry;
    EXPECT_EQ(Shape(t->board, "L")->Body().start == (Point{5, 5}), first) << n;
    EXPECT_EQ(Shape(t->board, "R")->Body().start == (Point{1, 1}), second) << n;
  }
  for (std::size_t n = 0; n <= erase.size(); ++n) {
    auto t = prepared();
    Apply(t->board, Bytes(erase.begin(), erase.begin() + n));
    EXPECT_EQ(Shape(t->board, "L") == nullptr, n >= 4) << n;
    EXPECT_EQ(Shape(t->board, "R") == nullptr, n >= 6) << n;
  }
}

// The reader's rules, each on a board that holds a marked line "L" and a
// pen stroke "P".
struct ReaderCase {
  const char* name;
  std::function<void(TestBoard&)> run;
};

TEST(SlateModelRecords, ReaderRules) {
  const ReaderCase cases[] = {
      {"a lone NUL is a selection record that only clears the marks",
       [](TestBoard& t) {
         Apply(t.board, Bytes{0});
         EXPECT_FALSE(Shape(t.board, "L")->Selected());
         EXPECT_EQ(t.board.Shapes().size(), 2u);
       }},
      {"two bytes clear the marks too",
       [](TestBoard& t) {
         Apply(t.board, Bytes{0, 1});
         EXPECT_FALSE(Shape(t.board, "L")->Selected());
         EXPECT_EQ(t.board.Shapes().size(), 2u);
       }},
      {"a record without a NUL is dropped",
       [](TestBoard& t) {
         Bytes r = Record("Z", Body(kTypeLine, {0, 0}, {5, 5}));
         r.erase(r.begin() + 1);
         Apply(t.board, r);
         EXPECT_EQ(t.board.Shapes().size(), 2u);
         EXPECT_TRUE(Shape(t.board, "L")->Selected());
       }},
      {"12 bytes after a pen's body give one point; the last 4 are ignored",
       [](TestBoard& t) {
         Bytes trailer = Points({{7, 8}});
         trailer.insert(trailer.end(), {1, 2, 3, 4});
         Apply(t.board, Record("Q", Body(kTypePen, {7, 8}, {7, 8}), trailer));
         auto* q = static_cast<CSlatePen*>(Shape(t.board, "Q"));
         ASSERT_NE(q, nullptr);
         EXPECT_EQ(q->Points(), (std::vector<Point>{{7, 8}}));
       }},
      {"a pen record's box grows to hold its points",
       [](TestBoard& t) {
         Apply(t.board, Record("Q", Body(kTypePen, {10, 10}, {12, 12}), Points({{3, 40}, {50, 11}})));
         const ShapeBody& b = Shape(t.board, "Q")->Body();
         EXPECT_EQ(b.start, (Point{3, 10}));
         EXPECT_EQ(b.end, (Point{50, 40}));
       }},
      {"a text record without a trailer has an empty text",
       [](TestBoard& t) {
         Apply(t.board, Record("T", Body(kTypeText, {0, 0}, {9, 9})));
         ASSERT_NE(Shape(t.board, "T"), nullptr);
         EXPECT_EQ(static_cast<CText*>(Shape(t.board, "T"))->Text(), "");
       }},
      {"a full record for a known id leaves the shape as it was",
       [](TestBoard& t) {
         Apply(t.board, Record("L", Body(kTypeLine, {99, 99}, {100, 100}, 5)));
         EXPECT_EQ(Shape(t.board, "L")->Body().start, (Point{0, 0}));
       }},
      {"a kind other than 2 is discarded",
       [](TestBoard& t) {
         ShapeBody b = Body(kTypeLine, {0, 0}, {5, 5});
         b.kind = 3;
         Apply(t.board, Record("K", b));
         EXPECT_EQ(Shape(t.board, "K"), nullptr);
       }},
      {"types 7, 9 and 0 are dropped",
       [](TestBoard& t) {
         for (int32_t type : {7, 9, 0}) Apply(t.board, Record("Y", Body(type, {0, 0}, {5, 5})));
         EXPECT_EQ(t.board.Shapes().size(), 2u);
       }},
      {"a 63-byte pointer record is dropped",
       [](TestBoard& t) {
         PointerRecord p;
         p.visible = 1;
         Bytes r = p.Write();
         r.resize(63);
         Apply(t.board, r);
         EXPECT_EQ(t.board.Pointer(), nullptr);
       }},
      {"a modify entry names a pen: its box moves and the stroke follows at the next paint",
       [](TestBoard& t) {
         Bytes m = SelectionRecord::Begin(SelectionRecord::kModify);
         const Bytes e = Record("P", Body(kTypePen, {30, 40}, {40, 50}));
         m.insert(m.end(), e.begin(), e.end());
         Apply(t.board, m);
         auto* p = static_cast<CSlatePen*>(Shape(t.board, "P"));
         EXPECT_EQ(p->Points().front(), (Point{0, 0}));
         p->ApplyPendingMove();
         EXPECT_EQ(p->Points(), (std::vector<Point>{{30, 40}, {40, 50}}));
         EXPECT_FALSE(Shape(t.board, "L")->Selected());
       }},
      {"a modify entry whose body names another type is skipped",
       [](TestBoard& t) {
         Bytes m = SelectionRecord::Begin(SelectionRecord::kModify);
         const Bytes e = Record("L", Body(kTypeText, {60, 60}, {90, 90}));
         m.insert(m.end(), e.begin(), e.end());
         Apply(t.board, m);
         EXPECT_EQ(Shape(t.board, "L")->Body().type, kTypeLine);
         EXPECT_EQ(Shape(t.board, "L")->Body().start, (Point{0, 0}));
         // What a newcomer reads is still the line the others have.
         const Bytes full = Shape(t.board, "L")->Serialize(RecordForm::Full);
         EXPECT_EQ(full, Record("L", Body(kTypeLine, {0, 0}, {10, 10})));
       }},
      {"a shape under the pointer's id is dropped, so pointer records still apply",
       [](TestBoard& t) {
         const std::string id(kPointerId);
         Apply(t.board, Record(id, Body(kTypeLine, {0, 0}, {5, 5})));
         EXPECT_EQ(Shape(t.board, id), nullptr);
         PointerRecord p;
         p.visible = 1;
         p.x = 70;
         Apply(t.board, p.Write());
         ASSERT_NE(t.board.Pointer(), nullptr);
         EXPECT_EQ(t.board.Pointer()->Rectangle().left, 70);
       }},
      {"a delete of an unknown id skips it and reads on",
       [](TestBoard& t) {
         Bytes d = SelectionRecord::Begin(SelectionRecord::kDelete);
         for (char c : std::string("nope\0P\0", 7)) d.push_back(static_cast<uint8_t>(c));
         Apply(t.board, d);
         EXPECT_EQ(Shape(t.board, "P"), nullptr);
         EXPECT_NE(Shape(t.board, "L"), nullptr);
       }},
      {"an empty blob applies nothing; a blob ends at a length of 0 or less, or one too long",
       [](TestBoard& t) {
         t.board.ApplySlateData(nullptr, 0);
         Bytes blob;
         SlateData::Append(blob, Record("A1", Body(kTypeLine, {0, 0}, {1, 1})));
         Bytes bad = blob;
         bad.insert(bad.end(), {0, 0, 0, 0});
         SlateData::Append(bad, Record("A2", Body(kTypeLine, {0, 0}, {1, 1})));
         t.board.ApplySlateData(bad.data(), bad.size());
         Bytes tooLong = Hex("ff 00 00 00");
         const Bytes r = Record("A3", Body(kTypeLine, {0, 0}, {1, 1}));
         tooLong.insert(tooLong.end(), r.begin(), r.end());
         t.board.ApplySlateData(tooLong.data(), tooLong.size());
         Bytes negative = Hex("fe ff ff ff");
         t.board.ApplySlateData(negative.data(), negative.size());
         EXPECT_NE(Shape(t.board, "A1"), nullptr);
         EXPECT_EQ(Shape(t.board, "A2"), nullptr);
         EXPECT_EQ(Shape(t.board, "A3"), nullptr);
       }},
  };
  for (const ReaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestBoard t("X");
    Apply(t.board, Record("L", Body(kTypeLine, {0, 0}, {10, 10})));
    Apply(t.board, Record("P", Body(kTypePen, {0, 0}, {10, 10}), Points({{0, 0}, {10, 10}})));
    Shape(t.board, "L")->SetSelected(true);
    c.run(t);
  }
}

TEST(SlateModelRoundTrip, EveryClassReadsBackWhatItWrote) {
  TestBoard t("A");
  struct Made {
    int32_t type;
    Bytes trailer;
  };
  const std::string text = "\xC4\xE3\xBA\xC3 ok";  // "你好 ok" in code page 936
  const Made made[] = {{kTypeLine, {}},      {kTypePen, Points({{1, 2}, {30, 4}, {5, 60}})},
                       {kTypeRectangle, {}}, {kTypeRoundRect, {}},
                       {kTypeEllipse, {}},   {kTypeText, Bytes(text.begin(), text.end())}};
  for (const Made& m : made) {
    SCOPED_TRACE(m.type);
    const ShapeBody body = Body(m.type, {1, 2}, {30, 60}, 7, 0x123456, kBrushHollow, 4);
    Bytes trailer = m.trailer;
    if (m.type == kTypeText) trailer.push_back(0);
    const Bytes record = Record("A:1", body, trailer);
    auto shape = SlateBoard::MakeShape(&t.board, m.type);
    ASSERT_TRUE(shape->Deserialize(record.data(), record.size()));
    EXPECT_EQ(shape->Serialize(RecordForm::Full), record);
    EXPECT_EQ(shape->Serialize(RecordForm::Entry), Record("A:1", body));
    EXPECT_EQ(shape->Serialize(RecordForm::IdOnly), (Bytes{'A', ':', '1', 0}));
  }
}

TEST(SlateModelRoundTrip, SortedWellFormedBlobWritesBackByteForByte) {
  Bytes blob;
  // In unsigned byte order: 0x41 < 0x61 < 0xD6.
  SlateData::Append(blob, Record("A:00000001", Body(kTypeEllipse, {5, 5}, {50, 40}, 2, 0xFF00, 1, 2)));
  SlateData::Append(blob, Record("A:00000002", Body(kTypePen, {0, 0}, {9, 9}), Points({{0, 0}, {9, 9}})));
  SlateData::Append(blob, Record("a:00000001", Body(kTypeText, {0, 0}, {40, 20}), Bytes{'x', 0}));
  SlateData::Append(blob, Record("\xD6\xD0:1", Body(kTypeRoundRect, {3, 3}, {60, 60})));
  TestBoard t("B");
  t.board.ApplySlateData(blob.data(), blob.size());
  EXPECT_EQ(t.board.Shapes().size(), 4u);
  EXPECT_EQ(t.board.SlateData(), blob);
}

TEST(SlateModelRoundTrip, StrokeWhoseBoxAModifyShrankReadsBackEqual) {
  TestBoard a("A"), joiner("J");
  Apply(a.board, Record("P", Body(kTypePen, {0, 0}, {50, 50}), Points({{0, 0}, {50, 50}})));
  Bytes m = SelectionRecord::Begin(SelectionRecord::kModify);
  const Bytes e = Record("P", Body(kTypePen, {10, 10}, {20, 20}));  // moved by 10 and shrunk
  m.insert(m.end(), e.begin(), e.end());
  Apply(a.board, m);
  const Bytes blob = a.board.SlateData();
  joiner.board.ApplySlateData(blob.data(), blob.size());
  EXPECT_EQ(joiner.board.SlateData(), blob);
  EXPECT_EQ(Shape(a.board, "P")->Body().end, (Point{60, 60}));
}

TEST(SlateModelRoundTrip, CapacityForKEntriesWritesExactlyK) {
  TestBoard t("A");
  std::vector<std::size_t> ends;
  Bytes blob;
  for (int i = 0; i < 4; ++i) {
    SlateData::Append(blob, Record("A:" + std::to_string(i), Body(kTypeRectangle, {i, i}, {i + 9, i + 9})));
    ends.push_back(blob.size());
  }
  t.board.ApplySlateData(blob.data(), blob.size());
  for (std::size_t k = 0; k < ends.size(); ++k) {
    // Room for k entries and three bytes of the next.
    const std::size_t kBytes = k == 0 ? 0 : ends[k - 1];
    std::vector<uint8_t> buffer(kBytes + 3, 0xEE);
    std::size_t written = 99;
    EXPECT_FALSE(t.board.WriteSlateData(buffer.data(), buffer.size(), written)) << k;
    EXPECT_EQ(written, kBytes) << k;
    EXPECT_TRUE(std::equal(blob.begin(), blob.begin() + written, buffer.begin()));
    EXPECT_EQ(buffer[written], 0xEE);
  }
  std::vector<uint8_t> whole(blob.size());
  std::size_t written = 0;
  EXPECT_TRUE(t.board.WriteSlateData(whole.data(), whole.size(), written));
  EXPECT_EQ(whole, blob);
}

}  // namespace
