// The server's own documents and the note codec.
#include <gtest/gtest.h>

#include "common/xmldocs/CSignDoc.h"
#include "diz/management/CServerMessageDocs.h"
#include "kernel/CZqKernel_String.h"

namespace {

std::string gbk(const std::string& utf8) { return CZqKernel_String::UTF82Ansi(utf8); }

TEST(ServerDocs, SignMessageRoundTripLosesOnlyItsKey) {
  CServerManagerDoc doc;
  doc.CreateRoot();
  doc.AddSignMessage("7", "3", "2026-12-15 10:00:00", "2", "签到", "张三,李四");
  doc.LeaveElement();
  EXPECT_EQ(doc.text(),
            "<ConferenceManager><SignMessage signID=\"7\" roomID=\"3\" signTime=\"2026-12-15 10:00:00\" "
            "number=\"2\" content=\"签到\" userNames=\"张三,李四\"/></ConferenceManager>");
  std::vector<CSignRecord> out;
  CSignDoc::ParseSignMessages(doc.wireText(), out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].signTime, "2026-12-15 10:00:00");
  EXPECT_EQ(out[0].count, 2);
  EXPECT_EQ(out[0].roomId, 3);
  EXPECT_EQ(out[0].content, "签到");
  EXPECT_EQ(out[0].userNames, "张三,李四");
}

TEST(ServerDocs, ReadersTakeEveryElementInOrderAndEmptyForAbsent) {
  std::vector<FileDownloadRecord> files;
  CServerManagerDoc::ParseFileDownloadMessage(
      gbk("<X><FileDownloadMessage roomID=\"1\" userName=\"甲\" fileName=\"a.txt\"/>"
          "<Other/><FileDownloadMessage roomID=\"1\" userName=\"乙\" fileName=\"b.txt\"/></X>"),
      files);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0], (FileDownloadRecord{"1", "甲", "a.txt"}));
  EXPECT_EQ(files[1], (FileDownloadRecord{"1", "乙", "b.txt"}));
  std::vector<UserEnterRoomRecord> users;
  CServerManagerDoc::ParseUserEnterRoomMessage(
      "<ConferenceManager><UserEnterRoomMessage roomID=\"4\" userName=\"u\"/>"
      "</ConferenceManager>",
      users);
  ASSERT_EQ(users.size(), 1u);
  EXPECT_EQ(users[0], (UserEnterRoomRecord{"4", "u", ""}));
  // Not XML: nothing, no crash.
  CServerManagerDoc::ParseUserEnterRoomMessage("<ConferenceManager><User", users);
  EXPECT_EQ(users.size(), 1u);
}

TEST(ServerDocs, NoteDocumentLastNodeWins) {
  CNoteDoc doc;
  doc.AddNoteNode("3", "张三", "记录");
  doc.LeaveElement();
  EXPECT_EQ(doc.text(), "<Note><NoteNode roomID=\"3\" userName=\"张三\" content=\"记录\"/></Note>");
  NoteFields f{"x", "y", "z"};
  CNoteDoc::ParseNoteNode(
      gbk("<Note><NoteNode roomID=\"1\" userName=\"a\"/><NoteNode roomID=\"2\" userName=\"b\" "
          "content=\"c\"/></Note>"),
      f);
  EXPECT_EQ(f, (NoteFields{"2", "b", "c"}));
  NoteFields kept{"x", "y", "z"};
  CNoteDoc::ParseNoteNode("<Note/>", kept);
  EXPECT_EQ(kept, (NoteFields{"x", "y", "z"}));
}

TEST(ServerDocs, NoteBase64FollowsTheStandardAndStopsAtFaults) {
  struct Case {
    std::string plain, encoded;
  } cases[] = {{"", ""},        {"f", "Zg=="},          {"fo", "Zm8="},
               {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {gbk("笔记"), "scq8xw=="}};
  for (const auto& c : cases) {
    EXPECT_EQ(NoteBase64Encode(c.plain), c.encoded);
    bool ok = false;
    EXPECT_EQ(NoteBase64Decode(c.encoded, &ok), c.plain);
    EXPECT_TRUE(ok);
  }
  struct Bad {
    std::string text, decoded;
  } bad[] = {{"Zm9vYg", "foo"}, {"Zm9v*mFy", "foo"}, {"Zm=v", ""},
             {"Z===", ""},      {"====", ""},        {"AGJj", ""} /* a zero byte ends the text */};
  for (const auto& b : bad) {
    bool ok = true;
    EXPECT_EQ(NoteBase64Decode(b.text, &ok), b.decoded) << b.text;
  }
  bool ok = true;
  NoteBase64Decode("Zm9vYg", &ok);
  EXPECT_FALSE(ok);
}

}  // namespace
