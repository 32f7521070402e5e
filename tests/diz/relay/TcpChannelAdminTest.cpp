// Administration, notes and votes on the server's second channel against a
// real DIZ in this test's own network namespace: nothing before the
// administrator's password, the lists after it; notes and votes under the
// session's own name and room, the chairman's vote operations refused to
// others.
#include <gtest/gtest.h>

#include "common/xmldocs/CNoteDoc.h"
#include "common/xmldocs/CVoteDoc.h"
#include "support/ServerFixture.h"
#include "support/TcpChannelClient.h"

using namespace testclient;
using namespace std::chrono_literals;

namespace {

constexpr uint16_t kChannelPort = 7300;

class TcpChannelAdminTest : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(MakeDatabase({{"alice", "a1"}, {"bob", "b1", 1}, {"carol", "c1"}},
                                         {Room(1, "Room1"), Room(2, "Room2")}));
    ASSERT_NO_FATAL_FAILURE(StartServer(
        {{"PassWordValidate", "1"}, {"isOpenTCP", "1"}, {"TCPPort", std::to_string(kChannelPort)}}));
  }

  std::unique_ptr<TcpChannelClient> login(const std::string& name, const std::string& password,
                                          bool chairman = false) {
    auto c = std::make_unique<TcpChannelClient>();
    EXPECT_TRUE(c->Connect(kChannelPort));
    EXPECT_TRUE(c->Login(name, password, chairman)) << name;
    return c;
  }
};

std::string textOf(const TcpRecord& r) { return std::string(r.body.begin(), r.body.end()); }
std::vector<uint8_t> bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::vector<uint8_t> adminCheck(const std::string& password) {
  std::vector<uint8_t> body(60, 0);
  tcpchannel::PutName(body.data() + 30, password);
  return body;
}

std::string noteText(const std::string& room, const std::string& user, const std::string& content) {
  CNoteDoc doc;
  doc.AddNoteNode(room, user, content);
  doc.LeaveElement();
  return Gbk(doc.text());
}

}  // namespace

TEST_F(TcpChannelAdminTest, AdministrationOnlyAfterTheAdministratorsPassword) {
  auto alice = login("alice", "a1");
  // Without the right the lists are not answered (the check's answer,
  // which comes after them, shows they were handled).
  for (TcpType list : {TcpType::Users, TcpType::Rooms, TcpType::Departments}) alice->Send(list);
  alice->Send(TcpType::AdminCheck, adminCheck("wrong"));
  auto first = alice->WaitFor([](const TcpRecord& r) {
    return r.Type() == TcpType::AdminCheck || r.Type() == TcpType::Users || r.Type() == TcpType::Rooms ||
           r.Type() == TcpType::Departments;
  });
  ASSERT_TRUE(first);
  ASSERT_EQ(first->Type(), TcpType::AdminCheck);
  EXPECT_EQ(textOf(*first), "0");

  alice->Send(TcpType::AdminCheck, adminCheck("adminpw"));
  auto granted = alice->WaitType(TcpType::AdminCheck);
  ASSERT_TRUE(granted);
  EXPECT_EQ(textOf(*granted), "1");
  struct Case {
    TcpType list;
    const char* contains;
  };
  for (const Case& c : {Case{TcpType::Users, "alice"}, Case{TcpType::Rooms, "Room2"}}) {
    alice->Send(c.list);
    auto got = alice->WaitType(c.list);
    ASSERT_TRUE(got) << c.contains;
    EXPECT_NE(textOf(*got).find(c.contains), std::string::npos) << textOf(*got);
  }
  // Room membership by name: carol assigned to room 2, then listed there.
  const std::string assign =
      Gbk("<ConferenceManager><UserEnterRoomMessage roomID=\"2\" userName=\"carol\" "
          "type=\"1\"/></ConferenceManager>");
  alice->Send(TcpType::Membership, bytes(assign));
  auto members = alice->WaitType(TcpType::Membership);
  ASSERT_TRUE(members);
  EXPECT_NE(textOf(*members).find("carol"), std::string::npos) << textOf(*members);

  // Another connection of another user has no right from it.
  auto carol = login("carol", "c1");
  carol->Send(TcpType::Users);
  carol->Send(TcpType::AdminCheck, adminCheck("wrong"));
  first = carol->WaitFor(
      [](const TcpRecord& r) { return r.Type() == TcpType::AdminCheck || r.Type() == TcpType::Users; });
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Type(), TcpType::AdminCheck);
}

TEST_F(TcpChannelAdminTest, NotesUnderTheSessionsNameAndRoom) {
  auto alice = login("alice", "a1");
  ASSERT_TRUE(alice->EnterRoom(1));
  alice->Send(TcpType::NoteSave, bytes(noteText("1", "alice", "my note")));
  // Another user's note or another room's is neither saved nor read.
  alice->Send(TcpType::NoteSave, bytes(noteText("1", "carol", "forged")));
  alice->Send(TcpType::NoteSave, bytes(noteText("2", "alice", "elsewhere")));
  alice->Send(TcpType::NoteLoad, bytes(noteText("1", "carol", "")));
  alice->Send(TcpType::NoteLoad, bytes(noteText("1", "alice", "")));
  auto note = alice->WaitType(TcpType::NoteLoad);
  ASSERT_TRUE(note);
  NoteFields fields;
  CNoteDoc::ParseNoteNode(textOf(*note), fields);
  EXPECT_EQ(fields.userName, "alice");
  EXPECT_EQ(fields.content, "my note");
  auto carol = login("carol", "c1");
  ASSERT_TRUE(carol->EnterRoom(1));
  carol->Send(TcpType::NoteLoad, bytes(noteText("1", "carol", "")));
  carol->Send(TcpType::AdminCheck, adminCheck("wrong"));
  auto next = carol->WaitFor(
      [](const TcpRecord& r) { return r.Type() == TcpType::NoteLoad || r.Type() == TcpType::AdminCheck; });
  ASSERT_TRUE(next);
  EXPECT_EQ(next->Type(), TcpType::AdminCheck) << "carol has no note";
}

TEST_F(TcpChannelAdminTest, VotesByTheChairmanBallotsByEveryMember) {
  auto bob = login("bob", "b1", true);  // a chairman's account: the room's chairman
  ASSERT_TRUE(bob->EnterRoom(1));
  auto alice = login("alice", "a1");
  ASSERT_TRUE(alice->EnterRoom(1));
  CVoteDoc save;
  save.CreateRoot();
  save.AddVoteMessage("-1", "1", "", "99", Gbk("午饭?"), "0", "1");
  save.AddVoteOption("-1", "-1", Gbk("面"), "1");
  save.AddVoteOption("-1", "-1", Gbk("饭"), "2");
  save.LeaveElement();
  // A member's save is refused; the chairman's answered with the vote.
  alice->Send(TcpType::VoteSave, bytes(save.wireText()));
  bob->Send(TcpType::VoteSave, bytes(save.wireText()));
  auto created = bob->WaitType(TcpType::VoteSave);
  ASSERT_TRUE(created);
  std::vector<VoteInfo> votes;
  CVoteDoc::ParseVoteOptions(textOf(*created), votes);
  ASSERT_EQ(votes.size(), 1u);
  EXPECT_EQ(votes[0].roomID, "1");
  ASSERT_EQ(votes[0].options.size(), 2u);

  alice->Send(TcpType::OpenVotes);
  auto list = alice->WaitType(TcpType::OpenVotes);
  ASSERT_TRUE(list);
  std::vector<VoteInfo> listed;
  CVoteDoc::ParseVoteOptions(textOf(*list), listed);
  ASSERT_EQ(listed.size(), 1u) << "only the chairman's vote";

  auto ballot = [&](TcpChannelClient& c) {
    CVoteDoc doc;
    doc.CreateRoot();
    doc.AddBallotMessage(votes[0].id, "1", "", "1", "", "0", "1", "forged");
    doc.AddVoteChoice(votes[0].options[0].id, votes[0].id, "forged");
    doc.LeaveElement();
    c.Send(TcpType::Ballot, bytes(doc.wireText()));
    auto r = c.WaitFor([](const TcpRecord& x) {
      return x.Type() == TcpType::BallotStored || x.Type() == TcpType::BallotAlreadyCast ||
             x.Type() == TcpType::BallotFailed;
    });
    return r ? r->Type() : TcpType::Ignored;
  };
  EXPECT_EQ(ballot(*alice), TcpType::BallotStored);
  EXPECT_EQ(ballot(*alice), TcpType::BallotAlreadyCast);
  alice->Send(TcpType::VoteResult, bytes(votes[0].id));
  auto result = alice->WaitType(TcpType::VoteResult);
  ASSERT_TRUE(result);
  EXPECT_NE(textOf(*result).find("alice"), std::string::npos) << "the ballot is the session's";
}
