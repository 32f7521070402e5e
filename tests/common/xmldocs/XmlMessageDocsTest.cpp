// The shared message documents, built and read back, and read from texts in
// the form the peers send (code page 936, nested elements, absent attributes).
#include <gtest/gtest.h>

#include "common/xmldocs/CConfContentDoc.h"
#include "common/xmldocs/CConferenceManagerDoc.h"
#include "common/xmldocs/CSignDoc.h"
#include "common/xmldocs/CVoteDoc.h"
#include "kernel/CZqKernel_String.h"

namespace {

const std::string kRoomUtf8 = "\xE4\xBC\x9A\xE8\xAE\xAE\xE5\xAE\xA4";  // 会议室
const std::string kRoomGbk = "\xBB\xE1\xD2\xE9\xCA\xD2";

TEST(ConferenceManagerDoc, RequestHasTheElementsAttributesInOrder) {
  CConferenceManagerDoc doc;
  doc.CreateRoot();
  doc.AddUserManagerMessage("-1", kRoomUtf8, "", "1", "7", "555");
  doc.LeaveElement();
  EXPECT_EQ(doc.wireText(),
            "<ConferenceManager><UserManagerMessage userID=\"-1\" userName=\"" + kRoomGbk +
                "\" password=\"\" isChairMan=\"1\" deptID=\"7\" phone=\"555\"/></ConferenceManager>");
}

TEST(ConferenceManagerDoc, ReplyListReadsBackWithTheDepartmentFilter) {
  CConferenceManagerDoc doc;
  doc.CreateRoot();
  UserRecord seven{"3", "alice", "", "1", "7", "1"};
  UserRecord empty{"4", "bob", "", "0", "", ""};
  UserRecord text{"5", "carol", "", "0", "x9", ""};
  for (const UserRecord* u : {&seven, &empty, &text}) {
    doc.AddUserManagerMessage(*u);
    doc.LeaveElement();
  }
  const std::string wire = doc.wireText();
  auto read = [&](int32_t filter) {
    std::vector<UserRecord> out;
    CConferenceManagerDoc::ParseUserManagerMessages(wire, out, filter);
    return out;
  };
  EXPECT_EQ(read(-1), (std::vector<UserRecord>{seven, empty, text}));
  EXPECT_EQ(read(7), (std::vector<UserRecord>{seven}));
  EXPECT_TRUE(read(3).empty());
  EXPECT_EQ(read(0), (std::vector<UserRecord>{empty, text}));
  // The reader appends to what the list holds.
  std::vector<UserRecord> list{seven};
  CConferenceManagerDoc::ParseUserManagerMessages(wire, list, 7);
  EXPECT_EQ(list.size(), 2u);
}

TEST(ConferenceManagerDoc, RoomsFromAPeerTextWithAbsentAttributesAndAnotherRoot) {
  // roomID is absent: it reads as "", not the default "-1". Leading blanks
  // and a sign count in the department filter.
  const std::string text = "<ConfContent>\r\n <ConfManagerMessage roomName=\"" + kRoomGbk +
                           "\" isPW=\"1\" roomDeptID=\"  +12abc\" postUserName=\"a&amp;b\"/>\r\n"
                           " <DeptManagerMessage deptID=\"12\"/>\r\n</ConfContent>";
  std::vector<RoomRecord> rooms;
  CConferenceManagerDoc::ParseConfManagerMessages(text, rooms, 12);
  ASSERT_EQ(rooms.size(), 1u);
  EXPECT_EQ(rooms[0].roomID, "");
  EXPECT_EQ(rooms[0].roomName, kRoomUtf8);
  EXPECT_EQ(rooms[0].postUserName, "a&b");
  EXPECT_EQ(rooms[0].count, "");
  std::vector<DeptRecord> depts;
  CConferenceManagerDoc::ParseDeptManagerMessages(text, depts, 12);
  ASSERT_EQ(depts.size(), 1u);
  EXPECT_EQ(depts[0].deptName, "");
}

TEST(ConferenceManagerDoc, EmptyAndBrokenTextsAndNestedBuildersAddNothing) {
  std::vector<RoomRecord> rooms;
  CConferenceManagerDoc::ParseConfManagerMessages("", rooms);
  CConferenceManagerDoc::ParseConfManagerMessages("<ConferenceManager/>", rooms);
  CConferenceManagerDoc::ParseConfManagerMessages("<ConferenceManager><ConfManagerMessage", rooms);
  EXPECT_TRUE(rooms.empty());

  // A builder not followed by LeaveElement nests the next element.
  CConferenceManagerDoc doc;
  doc.CreateRoot();
  doc.AddDeptManagerMessage("1", "a", "", "");
  doc.AddDeptManagerMessage("2", "b", "", "");
  std::vector<DeptRecord> depts;
  CConferenceManagerDoc::ParseDeptManagerMessages(doc.wireText(), depts);
  ASSERT_EQ(depts.size(), 1u);
  EXPECT_EQ(depts[0].deptID, "1");
  // LeaveElement at the root changes nothing.
  CConferenceManagerDoc top;
  top.CreateRoot();
  top.LeaveElement();
  top.LeaveElement();
  top.AddLoginInfo("-1", "u", "r", "1", "t");
  top.LeaveElement();
  std::vector<LoginInfoRecord> infos;
  CConferenceManagerDoc::ParseLoginInfos(top.wireText(), infos);
  EXPECT_EQ(infos, (std::vector<LoginInfoRecord>{{"-1", "u", "r", "1", "t"}}));
}

TEST(ConferenceManagerDoc, MarkupCharactersRoundTrip) {
  const std::string nasty = "<tag> & \"quoted\" 'apos'";
  CConferenceManagerDoc doc;
  doc.CreateRoot();
  doc.AddSupperManagerPasswordMessage(nasty, kRoomUtf8);
  doc.LeaveElement();
  RoomRecord r;
  r.roomName = nasty;
  r.roomID = "9";
  doc.AddConfManagerMessage(r);
  doc.LeaveElement();
  std::vector<PasswordChangeRecord> pw;
  CConferenceManagerDoc::ParseSupperManagerPasswordMessages(doc.wireText(), pw);
  EXPECT_EQ(pw, (std::vector<PasswordChangeRecord>{{nasty, kRoomUtf8}}));
  std::vector<RoomRecord> rooms;
  CConferenceManagerDoc::ParseConfManagerMessages(doc.wireText(), rooms);
  ASSERT_EQ(rooms.size(), 1u);
  EXPECT_EQ(rooms[0], r);
}

TEST(ConfContentDoc, RequestFormAndFullRecordRoundTrip) {
  CConfContentDoc request;
  request.AddContentNode(kRoomUtf8, "");
  request.LeaveElement();
  EXPECT_EQ(request.wireText(),
            "<ConfContent><ConfContentNode roomName=\"" + kRoomGbk + "\" content=\"\"/></ConfContent>");

  ConfContentFields f{
      kRoomUtf8, "line one\r\nline two", "3", "pw", "1", "512", "256", "2026-1-1", "", "0", "4", "1"};
  CConfContentDoc reply;
  reply.AddRoomNode(f);
  ConfContentFields back;
  CConfContentDoc::ParseRoomNode(reply.wireText(), back);
  EXPECT_EQ(back, f);
}

TEST(ConfContentDoc, LastElementWinsAndNoneKeepsTheOutputs) {
  ConfContentFields out;
  out.roomName = "kept";
  CConfContentDoc::ParseRoomNode("<ConfContent/>", out);
  EXPECT_EQ(out.roomName, "kept");
  CConfContentDoc::ParseRoomNode(
      "<ConfContent><ConfContentNode roomName=\"a\" content=\"x\"/><ConfContentNode "
      "roomName=\"b\"/></ConfContent>",
      out);
  EXPECT_EQ(out.roomName, "b");
  EXPECT_EQ(out.content, "");  // absent in the last element
}

TEST(VoteDoc, VoteWithOptionsRoundTrips) {
  CVoteDoc doc;
  doc.CreateRoot();
  doc.AddVoteMessage("-1", "-1", "8", "3", kRoomUtf8 + "?", "0", "1");
  doc.AddVoteOption("-1", "-1", "A", "yes & \"no\" 'or'");
  doc.AddVoteOption("-1", "-1", "B", "<none>");
  doc.LeaveElement();
  doc.AddVoteMessage("7", "1", "8", "3", "second", "1", "0");
  doc.LeaveElement();
  std::vector<VoteInfo> votes;
  CVoteDoc::ParseVoteOptions(doc.wireText(), votes);
  ASSERT_EQ(votes.size(), 2u);
  EXPECT_EQ(votes[0].MSG, kRoomUtf8 + "?");
  EXPECT_EQ(votes[0].status, "-1");
  ASSERT_EQ(votes[0].options.size(), 2u);
  EXPECT_EQ(votes[0].options[0], (VoteOption{"-1", "-1", "A", "yes & \"no\" 'or'"}));
  EXPECT_EQ(votes[0].options[1].value, "<none>");
  EXPECT_TRUE(votes[1].options.empty());
  EXPECT_EQ(votes[1].id, "7");
}

TEST(VoteDoc, ResultsAndBallotsRoundTrip) {
  CVoteDoc results;
  results.CreateRoot();
  results.AddVoteMessage("7", "2", "8", "3", "q", "1", "1");
  results.AddVoteNodeWithUsers("1", "7", "A", "yes", {"alice", kRoomUtf8});
  results.AddVoteNodeWithUsers("2", "7", "B", "no", {});
  results.LeaveElement();
  std::vector<VoteResult> r;
  CVoteDoc::ParseVoteResults(results.wireText(), r);
  ASSERT_EQ(r.size(), 1u);
  ASSERT_EQ(r[0].options.size(), 2u);
  EXPECT_EQ(r[0].options[0].usernames, (std::vector<std::string>{"alice", kRoomUtf8}));
  EXPECT_TRUE(r[0].options[1].usernames.empty());
  EXPECT_EQ(r[0].options[1].value, "no");

  CVoteDoc ballot;
  ballot.CreateRoot();
  ballot.AddBallotMessage("7", "1", "8", "3", "q", "1", "1", "bob");
  ballot.AddVoteChoice("1", "7", "bob");
  ballot.AddVoteChoice("2", "7", "bob");
  ballot.LeaveElement();
  std::vector<VoteBallot> b;
  CVoteDoc::ParseVoteCasts(ballot.wireText(), b);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].username, "bob");
  EXPECT_EQ(b[0].choices, (std::vector<VoteChoice>{{"1", "7", "bob"}, {"2", "7", "bob"}}));
}

TEST(VoteDoc, PeerTextWithOtherRootAndAbsentAttributes) {
  const std::string text =
      "<Votes><VoteMessage MSG=\"" + kRoomGbk +
      "\"><voteNode name=\"A\"/><userNode username=\"stray\"/></VoteMessage><voteNode id=\"9\"/></Votes>";
  std::vector<VoteInfo> votes;
  CVoteDoc::ParseVoteOptions(text, votes);
  ASSERT_EQ(votes.size(), 1u);
  EXPECT_EQ(votes[0].id, "");      // absent: empty, not "-1"
  EXPECT_EQ(votes[0].status, "");  // absent: empty, not "0"
  EXPECT_EQ(votes[0].MSG, kRoomUtf8);
  ASSERT_EQ(votes[0].options.size(), 1u);
  EXPECT_EQ(votes[0].options[0].id, "");
  EXPECT_EQ(votes[0].options[0].name, "A");
  std::vector<VoteResult> none;
  CVoteDoc::ParseVoteResults("", none);
  CVoteDoc::ParseVoteResults("<Vote/>", none);
  EXPECT_TRUE(none.empty());
}

TEST(SignRecord, SignersAreAddedOnceAndTheChairmanCarriesHisMark) {
  CSignRecord r;
  r.roomId = 3;
  r.Start();
  EXPECT_EQ(r.state, 1);
  EXPECT_EQ(r.signTime.size(), 19u);  // "%Y-%m-%d %H:%M:%S"
  EXPECT_TRUE(r.AddSigner("alice", true));
  EXPECT_FALSE(r.AddSigner("alice", true));
  EXPECT_TRUE(r.AddSigner("alice", false));  // without the mark: another signer
  EXPECT_TRUE(r.AddSigner("bob", false));
  EXPECT_FALSE(r.AddSigner("bob", false));
  EXPECT_EQ(r.count, 3);
  EXPECT_EQ(r.JoinedSigners(), "alice(主席),alice,bob");
  r.SetContent("到会");
  const std::string time = r.signTime;
  r.Reset();
  EXPECT_EQ(r.state, -1);
  EXPECT_EQ(r.count, 0);
  EXPECT_TRUE(r.signers.empty());
  EXPECT_TRUE(r.content.empty());
  EXPECT_EQ(r.signTime, time);
  EXPECT_EQ(r.roomId, 3);
  r.AddSigner("carol", false);
  EXPECT_EQ(r.JoinedSigners(), "carol");  // one signer: no comma
  r.Stop();
  EXPECT_EQ(r.state, 0);
}

TEST(SignDoc, SignInTextReadsBackAndPeerTextsReadAsThePeerWroteThem) {
  CSignRecord r;
  r.roomId = 12;
  r.signTime = "2026-12-17 08:00:00";
  r.AddSigner("alice", true);
  r.AddSigner("李四", false);
  r.SetContent("a<b & \"c\"");
  const std::string wire = CSignDoc::WireTextOf(r);
  EXPECT_EQ(CZqKernel_String::Ansi2UTF8(wire),
            "<SignData><SignMessage roomID=\"12\" signTime=\"2026-12-17 08:00:00\" number=\"2\" "
            "content=\"a&lt;b &amp; &quot;c&quot;\" userNames=\"alice(主席),李四\"/></SignData>");
  std::vector<CSignRecord> out;
  CSignDoc::ParseSignMessages(wire, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].roomId, 12);
  EXPECT_EQ(out[0].count, 2);
  EXPECT_EQ(out[0].content, "a<b & \"c\"");
  EXPECT_EQ(out[0].userNames, "alice(主席),李四");
  EXPECT_EQ(out[0].state, -1);
  EXPECT_TRUE(out[0].signers.empty());

  struct Case {
    const char* text;
    size_t records;
    int32_t room, count;
    const char* names;
  };
  const Case cases[] = {
      {"", 0, 0, 0, ""},
      {"<SignData/>", 0, 0, 0, ""},
      {"<SignData><Other number=\"3\"/></SignData>", 0, 0, 0, ""},
      // another root, the server's key first, a number with trailing text
      {"<X><SignMessage signID=\"9\" roomID=\"4\" number=\"12abc\" userNames=\"a,b\"/></X>", 1, 4, 12, "a,b"},
      // no room, no number, a number that is no number
      {"<SignData><SignMessage userNames=\"a\"/><SignMessage number=\"x\"/></SignData>", 2, 0, 0, "a"},
  };
  for (const Case& c : cases) {
    std::vector<CSignRecord> list(1);  // appended after what the list holds
    CSignDoc::ParseSignMessages(c.text, list);
    ASSERT_EQ(list.size(), c.records + 1) << c.text;
    if (!c.records) continue;
    EXPECT_EQ(list[1].roomId, c.room) << c.text;
    EXPECT_EQ(list[1].count, c.count) << c.text;
    EXPECT_EQ(list[1].userNames, c.names) << c.text;
    EXPECT_TRUE(list[1].signTime.empty()) << c.text;
  }
}

TEST(XmlMessageDoc, LeadingInteger) {
  EXPECT_EQ(LeadingInteger("7"), 7);
  EXPECT_EQ(LeadingInteger("  -3x"), -3);
  EXPECT_EQ(LeadingInteger("+4"), 4);
  EXPECT_EQ(LeadingInteger(""), 0);
  EXPECT_EQ(LeadingInteger("abc"), 0);
  EXPECT_EQ(LeadingInteger("- 1"), 0);
  EXPECT_EQ(LeadingInteger("99999999999999999999"), 2147483647);
  EXPECT_EQ(LeadingInteger("-99999999999999999999"), -2147483647 - 1);
}

}  // namespace
