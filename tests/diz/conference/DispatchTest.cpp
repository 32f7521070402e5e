// The control dispatcher of a real DIZ: three members in two rooms, one
// table of control records, and who receives what. The chairman's records
// reach their targets with the sender field set by the server; the same
// records from an ordinary member are refused; nothing crosses into the
// other room.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "common/xmldocs/CVoteDoc.h"
#include "kernel/CZqKernel_String.h"
#include "support/ProtocolClient.h"
#include "support/ServerFixture.h"
#include "support/ServerProcess.h"
#include "support/TestSupport.h"

using namespace testclient;
using namespace std::chrono_literals;

namespace {

std::string gbk(const std::string& utf8) { return CZqKernel_String::UTF82Ansi(utf8); }

enum Who { Boss, Alice };

struct Row {
  ControlType type;
  Who from;
  std::string nameA, nameB;
  uint8_t p41 = 0, p43 = 0;
  bool toBoss = false, toAlice = false;
  bool restricted = false;           // only the chairman (or an administrator) may send it
  std::string senderA{}, senderB{};  // the sender field as forwarded ("" = not checked)
  uint8_t p40 = 0;
};

using T = ControlType;
const std::vector<Row> kRows = {
    {T::ChatText, Alice, "forged", "boss", 0, 0, true, false, false, "alice"},
    {T::ChatText, Boss, "forged", gbk("全部"), 0, 0, false, true, false, "boss"},
    {T::VideoSlotSync, Boss, "forged", "", 1, 0, false, true, false, "boss"},
    {T::ChairmanVideoSync, Boss, "", "alice", 1, 0, true, true},
    {T::ChairmanVideoSync, Boss, "", "boss", 1, 0, true, true, true},  // from a member: not its own
    {T::NewcomerState, Alice, "alice", "boss", 0, 0, true, false},
    {T::MediaSendSwitch, Alice, "", "boss", 1, 0, true, false},
    {T::SpeakRequest, Alice, "boss", "forged", 0, 0, true, false, false, "", "alice"},
    {T::SpeakReply, Boss, "", "alice", 0, 0, false, true, true},
    {T::ChairmanRequest, Alice, "", "forged", 0, 0, true, false, false, "", "alice"},
    {T::ChairmanReply, Boss, "", "alice", 0, 0, false, true, true},
    {T::ModeChange, Boss, "", "alice", 1, 0, false, true, true},
    {T::ModeChange, Boss, "", "alice", 0, 0, true, false, true},
    // The chairman stays chairman after closing everyone's switched data:
    // its view syncs below still go out.
    {T::CloseAllSwitched, Boss, "", "boss", 0, 0, false, true, true, "", "boss"},
    {T::ViewSync, Boss, "alice", "forged", 0, 123, false, true, true, "", "boss"},
    {T::ViewSync, Boss, "", "forged", 0, 0, false, true, true, "", "boss"},
    {T::RemoveUser, Boss, "", "alice", 0, 0, false, true, true},
    {T::RemoveUser, Boss, "", "carol", 0, 0, false, false, true},  // another room
    {T::SubtitleControl, Boss, "forged", "alice", 1, 0, false, true, true, "boss"},
    {T::PollingControl, Boss, "forged", "", 1, 0, false, true, true, "boss"},
    {T::RemotePtzControl, Boss, "", "alice", 1, 2, false, true, true},
    {T::RemoteControl, Alice, "forged", "boss", 0, 0, true, false, false, "alice"},
    {T::RemoteControl, Boss, "alice", "forged", 0, 1, false, true, false, "", "boss"},
    {T::RemoteControl, Boss, "alice", "", 0, 7, false, false, false},  // no such phase
    {T::RemoteInput, Alice, "boss", "", 0, 0, true, false},
    {T::UserStateUpdate, Alice, "forged", "", 1, 0, true, false, false, "alice"},
    {T::UserStateUpdate, Alice, "forged", "boss", 1, 0, true, false, false, "alice"},
    {T::RemoteVideoSettingsRequest, Boss, "forged", "alice", 0, 0, false, true, true, "boss"},
    {T::RemoteVideoSettingsReply, Alice, "boss", "forged", 0, 0, true, false, false, "", "alice"},
    {T::RemoteVideoSettingsApply, Boss, "", "alice", 0, 0, false, true, true},
    {T::RemoteAudioSettingsRequest, Boss, "forged", "alice", 0, 0, false, true, true, "boss"},
    {T::RemoteAudioSettingsReply, Alice, "boss", "forged", 0, 0, true, false, false, "", "alice"},
    {T::RemoteAudioSettingsApply, Boss, "", "alice", 0, 0, false, true, true},
    {T::InstantNotice, Boss, "", "", 0, 0, true, true, true},
    {T::InstantNotice, Boss, "alice", "", 0, 0, false, true, true},
    {T::MeetingParametersMessage, Boss, "", "", 0, 0, false, true, true},
    {T::OnlyOneChairman, Boss, "alice", "", 0, 0, true, false},
    {T::OnlyOneChairman, Boss, "carol", "", 0, 0, false, false},  // another room
    {T::OwnVideoRequest, Alice, "", "boss", 1, 0, true, false},
    {T::AdminCancelsChairman, Boss, "", "alice", 0, 0, false, false},  // only the room's creator
    {T::SilenceDetection, Boss, "", "alice", 1, 0, true, false, true},
    {T::SignInNotice, Boss, "forged", "", 0, 0, false, true, true, "boss"},
    {T::SignInNotice, Boss, "forged", "alice", 0, 0, false, true, true, "boss"},
    {T::SignInReply, Alice, "boss", "forged", 0, 0, true, false, false, "", "alice"},
    {T::ScreenShareRequest, Alice, "boss", "forged", 0, 0, true, false, false, "", "alice"},
    {T::ScreenShareReply, Boss, "", "alice", 1, 0, false, true, true},
    {T::UserLoggedIn, Boss, "", "alice", 0, 0, false, false},  // only the server sends it
    // Last: the chairman's reset of the remote videos.
    {T::ResetRemoteVideos, Boss, "", "forged", 0, 0, false, true, true, "", "boss"},
};

ControlPacket recordOf(const Row& row) {
  ControlPacket p(row.type);
  SetName(p.nameA, row.nameA);
  SetName(p.nameB, row.nameB);
  p.p40 = row.p40;
  p.p41 = row.p41;
  p.p43 = row.p43;
  p.room = 77;  // never trusted: the server writes the session's room
  return p;
}

class DispatchTest : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    if (IsSkipped()) return;
    // Admission to RoomC needs the chairman's approval; maker made RoomA.
    TestRoom roomA = Room(1, "RoomA");
    roomA.creator = "maker";
    ASSERT_NO_FATAL_FAILURE(MakeDatabase({{"boss", "x1", 1},
                                          {"alice", "a1"},
                                          {"carol", "c1"},
                                          {"dave", "d1"},
                                          {"chief", "y1", 1},
                                          {"maker", "m1", 1}},
                                         {roomA, Room(2, "RoomB"), Room(3, "RoomC", "2")}));
    ASSERT_NO_FATAL_FAILURE(StartServer());
    boss = join("boss", "x1", "1", 1);
    alice = join("alice", "a1", "1");
    carol = join("carol", "c1", "2");
    ASSERT_TRUE(boss && alice && carol);
    // Everyone's arrival is known before the table starts.
    ASSERT_TRUE(boss->WaitFor([](const Record& r) { return TypeOf(r) == 106 && TextOf(r) == "alice"; }));
    boss->Drain();
    alice->Drain();
    carol->Drain();
  }

  std::unique_ptr<ProtocolClient> join(const std::string& name, const std::string& pw,
                                       const std::string& room, int role = 0) {
    Member m = JoinAsMember(name, pw, room, role);
    if (!m.control || !m.control->WaitType(ControlType::AssignUserId)) return nullptr;
    return std::move(m.control);
  }

  ProtocolClient& client(Who w) { return w == Boss ? *boss : *alice; }

  // What each of the room's two members received for `row`: the sender
  // then sends an answered 90 (for himself) and a chat to the room (for the
  // other), which arrive after everything the row caused.
  std::map<Who, std::vector<Record>> send(const Row& row) {
    ProtocolClient& from = client(row.from);
    ProtocolClient& other = client(row.from == Boss ? Alice : Boss);
    const std::string own = row.from == Boss ? "boss" : "alice";
    ControlPacket p = recordOf(row);
    if (row.type == T::MeetingParametersMessage) {
      MeetingParametersMessage m;
      m.parameters.controlMode = 1;
      EXPECT_TRUE(from.SendRecord(m));
    } else {
      EXPECT_TRUE(from.SendRecord(p));
    }
    ControlPacket mark(T::OnlyOneChairman);
    SetName(mark.nameA, own);
    EXPECT_TRUE(from.SendRecord(mark));
    // The mark to the room is 4 bytes longer than any record of the table.
    ControlPacket chat(T::ChatText);
    SetName(chat.nameB, gbk("全部"));
    SetName(chat.nameA, "mark");
    std::vector<uint8_t> chatMark(sizeof chat + 4, 0);
    std::memcpy(chatMark.data(), &chat, sizeof chat);
    EXPECT_TRUE(from.Send(chatMark.data(), chatMark.size()));
    auto isChat = [&](const Record& r) {
      return TypeOf(r) == 3 && r.size() == chatMark.size() && GetName(As<ControlPacket>(r).nameA) == own;
    };
    std::map<Who, std::vector<Record>> got;
    EXPECT_TRUE(from.WaitFor(
        [&](const Record& r) { return TypeOf(r) == 90 && GetName(As<ControlPacket>(r).nameA) == own; }));
    got[row.from] = from.Drain();
    std::vector<Record> seen;
    for (;;) {
      auto r = other.Next(5000ms);
      if (!r) {
        ADD_FAILURE() << "no mark after type " << int(row.type);
        break;
      }
      seen.push_back(*r);
      if (isChat(*r)) {
        // The server wrote the sender's name over "mark": the barrier.
        seen.pop_back();
        break;
      }
    }
    got[row.from == Boss ? Alice : Boss] = seen;
    return got;
  }

  void expectRow(const Row& row, const std::map<Who, std::vector<Record>>& got, bool delivered) {
    for (Who w : {Boss, Alice}) {
      const bool expected = delivered && (w == Boss ? row.toBoss : row.toAlice);
      std::vector<Record> ofType;
      for (const Record& r : got.at(w))
        if (TypeOf(r) == static_cast<uint8_t>(row.type)) ofType.push_back(r);
      SCOPED_TRACE(std::string("type ") + std::to_string(int(row.type)) + " from " +
                   (row.from == Boss ? "boss" : "alice") + " to " + (w == Boss ? "boss" : "alice"));
      ASSERT_EQ(ofType.size(), expected ? 1u : 0u);
      if (!expected) continue;
      const auto p = As<ControlPacket>(ofType[0]);
      EXPECT_EQ(p.room, 1);
      if (!row.senderA.empty()) {
        EXPECT_EQ(GetName(p.nameA), row.senderA);
      }
      if (!row.senderB.empty()) {
        EXPECT_EQ(GetName(p.nameB), row.senderB);
      }
    }
  }

  std::unique_ptr<ProtocolClient> boss, alice, carol;
};

TEST_F(DispatchTest, EachTypeReachesItsTargetsInTheSendersRoomOnly) {
  for (const Row& row : kRows) expectRow(row, send(row), true);
  // The sender of the reset is still the chairman.
  Row removal{T::RemoveUser, Boss, "", "alice", 0, 0, false, true, true};
  expectRow(removal, send(removal), true);
  EXPECT_TRUE(carol->NothingWithin(300ms));
  EXPECT_TRUE(carol->Drain().empty());
}

TEST_F(DispatchTest, RecordsReservedToTheChairmanAreRefusedFromAMember) {
  for (Row row : kRows) {
    if (!row.restricted) continue;
    row.from = Alice;
    expectRow(row, send(row), false);
  }
  const std::string log = testsupport::readFile(dir / "DIZ_log.txt");
  EXPECT_NE(CZqKernel_String::Ansi2UTF8(log).find("拒绝控制记录22: 用户alice 在会议室1 不是主席"),
            std::string::npos);

  // Handed over with an accepted 18: now alice holds the right, boss not.
  Row handOver{T::ChairmanReply, Boss, "", "alice", 1, 0, false, true, true};
  expectRow(handOver, send(handOver), true);
  Row byAlice{T::RemoveUser, Alice, "", "boss", 0, 0, true, false, true};
  expectRow(byAlice, send(byAlice), true);
  Row byBoss{T::RemoveUser, Boss, "", "alice", 0, 0, false, true, true};
  expectRow(byBoss, send(byBoss), false);

  // An administration request without the right gets the failure answer.
  ControlPacket check(T::AdminMessage);
  check.p43 = 8;
  check.p41 = 1;
  ASSERT_TRUE(carol->SendRecord(check));
  auto answer = carol->WaitType(T::AdminMessage);
  ASSERT_TRUE(answer);
  EXPECT_EQ(As<ControlPacket>(*answer).p41, 0);
  EXPECT_TRUE(carol->NothingWithin(300ms));
}

// A record shorter than its head reads as zero past its end and is
// forwarded with the whole head.
TEST_F(DispatchTest, ShortRecordIsForwardedWithAWholeHead) {
  ControlPacket p(T::SpeakReply);
  SetName(p.nameB, "alice");
  ASSERT_TRUE(boss->Send(&p, 50));  // ends inside the second name
  auto r = alice->WaitType(T::SpeakReply);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->size(), sizeof(ControlPacket));
  EXPECT_EQ(GetName(As<ControlPacket>(*r).nameB), "alice");
}

}  // namespace

namespace {

// A type-58 request with a text from byte 76 (NUL-terminated).
bool sendVote(ProtocolClient& c, uint8_t op, const std::string& text) {
  ControlPacket head(T::VoteControl);
  head.p43 = op;
  std::string record(reinterpret_cast<const char*>(&head), sizeof head);
  record += text;
  record.push_back('\0');
  return c.Send(record.data(), record.size());
}

std::optional<Record> voteAnswer(ProtocolClient& c, std::chrono::milliseconds timeout = 5000ms) {
  return c.WaitType(T::VoteControl, timeout);
}

std::string payload(const Record& r) { return std::string(r.begin() + 76, r.end()); }

std::string saveText(const VoteInfo& v) {
  CVoteDoc doc;
  doc.CreateRoot();
  doc.AddVoteMessage(v.id, v.status, v.spanTime, v.roomID, v.MSG, v.isMulti, v.isSinged);
  for (const VoteOption& o : v.options) doc.AddVoteOption(o.id, o.voteID, o.name, o.value);
  doc.LeaveElement();
  return doc.wireText();
}

std::string ballotText(const std::string& voteId, const std::string& voter,
                       const std::vector<std::string>& ids) {
  CVoteDoc doc;
  doc.CreateRoot();
  doc.AddBallotMessage(voteId, "1", "", "1", "", "0", "1", voter);
  for (const std::string& id : ids) doc.AddVoteChoice(id, voteId, voter);
  doc.LeaveElement();
  return doc.wireText();
}

std::vector<VoteInfo> votesOf(const Record& r) {
  std::vector<VoteInfo> out;
  CVoteDoc::ParseVoteOptions(payload(r), out);
  return out;
}

}  // namespace

TEST_F(DispatchTest, VoteLifeCycleInTheSendersRoom) {
  VoteInfo vote;
  vote.status = "1";   // stored as sent, answered as "0"
  vote.roomID = "99";  // the server writes the sender's room
  vote.MSG = "午饭?";
  vote.isMulti = "0";
  vote.isSinged = "1";
  vote.options = {{"-1", "-1", "面", "1"}, {"-1", "-1", "饭", "2"}};

  // Only the chairman saves: a member's save gets no answer.
  ASSERT_TRUE(sendVote(*alice, 0, saveText(vote)));
  ASSERT_TRUE(sendVote(*boss, 0, saveText(vote)));
  auto created = voteAnswer(*boss);
  ASSERT_TRUE(created);
  EXPECT_EQ(As<ControlPacket>(*created).p43, 0);
  auto saved = votesOf(*created);
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].status, "0");
  EXPECT_EQ(saved[0].roomID, "1");
  ASSERT_EQ(saved[0].options.size(), 2u);
  const std::string id = saved[0].id;
  const std::string noodles = saved[0].options[0].id;

  // Lists: the room's vote (open, as stored with status 1); none in room 2.
  ASSERT_TRUE(sendVote(*alice, 9, ""));
  auto list = voteAnswer(*alice);
  ASSERT_TRUE(list);
  EXPECT_EQ(As<ControlPacket>(*list).p43, 3);
  ASSERT_EQ(votesOf(*list).size(), 1u);
  EXPECT_EQ(votesOf(*list)[0].MSG, "午饭?");
  ASSERT_TRUE(sendVote(*carol, 3, ""));
  auto other = voteAnswer(*carol);
  ASSERT_TRUE(other);
  EXPECT_TRUE(votesOf(*other).empty());

  // Ballots: under the session's name, one per user; two options of a
  // single-choice vote, another room's member and unknown options fail.
  auto ballot = [&](ProtocolClient& c, const std::vector<std::string>& ids) -> int {
    EXPECT_TRUE(sendVote(c, 4, ballotText(id, "forged", ids)));
    auto r = voteAnswer(c);
    return r ? As<ControlPacket>(*r).p43 : -1;
  };
  EXPECT_EQ(ballot(*alice, {noodles, saved[0].options[1].id}), 7);
  EXPECT_EQ(ballot(*alice, {"424242"}), 7);
  EXPECT_EQ(ballot(*carol, {noodles}), 7);
  EXPECT_EQ(ballot(*alice, {noodles}), 5);
  EXPECT_EQ(ballot(*alice, {noodles}), 6);
  EXPECT_EQ(ballot(*boss, {}), 5);

  ASSERT_TRUE(sendVote(*boss, 8, id));
  auto result = voteAnswer(*boss);
  ASSERT_TRUE(result);
  std::vector<VoteResult> results;
  CVoteDoc::ParseVoteResults(payload(*result), results);
  ASSERT_EQ(results.size(), 1u);
  ASSERT_EQ(results[0].options.size(), 2u);
  EXPECT_EQ(results[0].options[0].usernames, std::vector<std::string>{"alice"});
  EXPECT_TRUE(results[0].options[1].usernames.empty());

  // Ending sends the vote back whole: its options keep their keys, and the
  // ballots still count.
  saved[0].status = "2";
  ASSERT_TRUE(sendVote(*boss, 2, saveText(saved[0])));
  auto updated = voteAnswer(*boss);
  ASSERT_TRUE(updated);
  EXPECT_EQ(As<ControlPacket>(*updated).p43, 2);
  ASSERT_EQ(votesOf(*updated).size(), 1u);
  EXPECT_EQ(votesOf(*updated)[0].status, "2");
  EXPECT_EQ(votesOf(*updated)[0].options[0].id, noodles);
  EXPECT_EQ(ballot(*carol, {noodles}), 7);
  ASSERT_TRUE(sendVote(*boss, 8, id));
  result = voteAnswer(*boss);
  ASSERT_TRUE(result);
  results.clear();
  CVoteDoc::ParseVoteResults(payload(*result), results);
  ASSERT_EQ(results.size(), 1u);
  ASSERT_EQ(results[0].options.size(), 2u);
  EXPECT_EQ(results[0].options[0].usernames, std::vector<std::string>{"alice"});

  // A member cannot delete; the chairman can, and the vote is gone.
  ASSERT_TRUE(sendVote(*alice, 1, id));
  ASSERT_TRUE(sendVote(*alice, 3, ""));
  list = voteAnswer(*alice);
  ASSERT_TRUE(list);
  EXPECT_EQ(votesOf(*list).size(), 1u);
  ASSERT_TRUE(sendVote(*boss, 1, id));
  ASSERT_TRUE(sendVote(*boss, 3, ""));
  list = voteAnswer(*boss);
  ASSERT_TRUE(list);
  EXPECT_TRUE(votesOf(*list).empty());
  ASSERT_TRUE(sendVote(*boss, 8, id));
  result = voteAnswer(*boss);
  ASSERT_TRUE(result);
  results.clear();
  CVoteDoc::ParseVoteResults(payload(*result), results);
  EXPECT_TRUE(results.empty());
  // Nothing of it reached the other members.
  EXPECT_TRUE(alice->Drain().empty());
  EXPECT_TRUE(carol->Drain().empty());
}

namespace {

// The settings a member receives when entering the room (nullopt: none).
// The member leaves again and is gone once `watcher`, in the room, has
// heard of it: the DIZ refuses a login while the name's session lasts, so
// the next entry would otherwise find it still there.
std::optional<MeetingParameters> settingsOnEntry(ProtocolClient& watcher, const std::string& name,
                                                 const std::string& pw) {
  auto named = [&](uint8_t type) {
    return [&name, type](const Record& r) { return TypeOf(r) == type && TextOf(r) == name; };
  };
  std::optional<MeetingParameters> settings;
  {
    Member m = JoinAsMember(name, pw, "1");
    if (!m.control) return std::nullopt;
    auto r = m.control->WaitType(T::MeetingParametersMessage, 2000ms);
    if (r && r->size() == sizeof(MeetingParametersMessage))
      settings = As<MeetingParametersMessage>(*r).parameters;
    if (!watcher.WaitFor(named(106), 10s)) return settings;
  }
  EXPECT_TRUE(watcher.WaitFor(named(108), 10s)) << name << " left";
  return settings;
}

std::vector<int32_t> modes(const std::optional<MeetingParameters>& p) {
  if (!p) return {};
  return {p->room, p->controlMode, p->recordMode, p->soundMode, p->msgMode};
}

}  // namespace

TEST_F(DispatchTest, ChairmansModeChangesAreStoredAndSentToWhoEntersTheRoom) {
  // The first change of the sound mode makes the room's row.
  ControlPacket silence(T::SilenceDetection);
  SetName(silence.nameB, "alice");
  silence.p40 = 5;
  ASSERT_TRUE(boss->SendRecord(silence));
  ASSERT_TRUE(boss->WaitType(T::SilenceDetection));  // everyone but alice
  // The room is told first and the row written then: entries are retried.
  auto entryShows = [&](std::vector<int32_t> expected) {
    return testsupport::waitUntil([&] { return modes(settingsOnEntry(*boss, "dave", "d1")) == expected; },
                                  10000ms);
  };
  EXPECT_TRUE(entryShows({0, 0, 1, 5, 1}));

  MeetingParametersMessage all;
  all.parameters = MeetingParameters();
  all.parameters.controlMode = 1;
  all.parameters.recordMode = 0;
  all.parameters.soundMode = 11;
  all.parameters.msgMode = 101;
  ASSERT_TRUE(boss->SendRecord(all));
  ASSERT_TRUE(alice->WaitType(T::MeetingParametersMessage));
  EXPECT_TRUE(entryShows({0, 1, 0, 11, 101}));

  ControlPacket mode(T::ModeChange);
  SetName(mode.nameB, "alice");
  mode.p41 = 1;
  mode.p40 = 0;
  ASSERT_TRUE(boss->SendRecord(mode));
  ASSERT_TRUE(alice->WaitType(T::ModeChange));
  EXPECT_TRUE(entryShows({0, 0, 0, 11, 101}));

  // A member's change is refused and stores nothing.
  all.parameters.msgMode = 7;
  ASSERT_TRUE(alice->SendRecord(all));
  ASSERT_TRUE(alice->SendRecord(mode));
  ControlPacket mark(T::OnlyOneChairman);  // answered after both were handled
  SetName(mark.nameA, "alice");
  ASSERT_TRUE(alice->SendRecord(mark));
  ASSERT_TRUE(alice->WaitType(T::OnlyOneChairman));
  EXPECT_EQ(modes(settingsOnEntry(*boss, "dave", "d1")), (std::vector<int32_t>{0, 0, 0, 11, 101}));
}

// Administration goes to the server's handler with the session's identity:
// the administrator password gives the right on that connection, which
// lets the member cancel the room's chairman.
TEST_F(DispatchTest, AnAdministratorGrantDoesNotTakeTheChairmanRight) {
  auto check = [&](const std::string& password) -> int {
    ControlPacket head(T::AdminMessage);
    head.p43 = 8;
    std::string record(reinterpret_cast<const char*>(&head), sizeof head);
    record += password;
    record.push_back('\0');
    EXPECT_TRUE(alice->Send(record.data(), record.size()));
    auto r = alice->WaitType(T::AdminMessage);
    return r ? As<ControlPacket>(*r).p41 : -1;
  };
  EXPECT_EQ(check("wrong"), 0);
  EXPECT_EQ(check("adminpw"), 1);
  // Alice is no creator: her 92 reaches nobody, and she alone is told with
  // a 92 of her own that she holds no chairman role.
  Row cancel{T::AdminCancelsChairman, Alice, "", "boss", 0, 0, false, true};
  const auto got = send(cancel);
  expectRow(cancel, got, true);
  for (const Record& r : got.at(Alice))
    if (TypeOf(r) == 92) {
      EXPECT_EQ(GetName(As<ControlPacket>(r).nameB), "alice");
    }
  Row removal{T::RemoveUser, Boss, "", "alice", 0, 0, false, true, true};
  expectRow(removal, send(removal), true);  // boss is still the chairman
}

// The room's creator logs in as chairman while another chairman holds the
// room: it is told so with a 90 naming the holder, claims the right with
// 92, the others drop theirs, and from then on only the creator's chairman
// records are accepted.
TEST_F(DispatchTest, TheRoomsCreatorTakesTheChairmanRight) {
  auto maker = join("maker", "m1", "1", 1);
  ASSERT_TRUE(maker);
  auto yield = maker->WaitType(T::OnlyOneChairman);
  ASSERT_TRUE(yield);
  EXPECT_EQ(GetName(As<ControlPacket>(*yield).nameA), "boss");
  EXPECT_EQ(As<ControlPacket>(*yield).value, 0);
  ASSERT_TRUE(boss->WaitFor([](const Record& r) { return TypeOf(r) == 106 && TextOf(r) == "maker"; }));
  boss->Drain();
  alice->Drain();

  ControlPacket take(T::AdminCancelsChairman);
  SetName(take.nameB, "maker");
  ASSERT_TRUE(maker->SendRecord(take));
  for (ProtocolClient* c : {boss.get(), alice.get()}) {
    auto r = c->WaitType(T::AdminCancelsChairman);
    ASSERT_TRUE(r);
    EXPECT_EQ(GetName(As<ControlPacket>(*r).nameB), "maker");
  }
  // Boss's removal of alice is refused now; the creator's reaches her.
  Row byBoss{T::RemoveUser, Boss, "", "alice", 0, 0, false, true, true};
  expectRow(byBoss, send(byBoss), false);
  ControlPacket removal(T::RemoveUser);
  SetName(removal.nameB, "alice");
  ASSERT_TRUE(maker->SendRecord(removal));
  EXPECT_TRUE(alice->WaitType(T::RemoveUser));
  EXPECT_NE(ServerLog().find("用户maker作为会议室1的创建者取得主席权限"), std::string::npos);
}

// A chairman's login into a room whose right another holds is told so with
// a 90 naming the holder; its chairman records are refused.
TEST_F(DispatchTest, AChairmanLoginWithoutTheRightIsToldSo) {
  auto chief = join("chief", "y1", "1", 1);
  ASSERT_TRUE(chief);
  auto yield = chief->WaitType(T::OnlyOneChairman);
  ASSERT_TRUE(yield);
  EXPECT_EQ(GetName(As<ControlPacket>(*yield).nameA), "boss");
  ControlPacket removal(T::RemoveUser);
  SetName(removal.nameB, "alice");
  ASSERT_TRUE(chief->SendRecord(removal));
  EXPECT_TRUE(testsupport::waitUntil(
      [&] { return ServerLog().find("拒绝控制记录22: 用户chief 在会议室1 不是主席") != std::string::npos; },
      5000ms));
  // An ordinary login is told nothing.
  EXPECT_FALSE(alice->WaitType(T::OnlyOneChairman, 200ms));
}

// Who may announce a member's media (6): the chairman about anyone; a
// member about itself, closing always, opening in free mode or while the
// chairman's grant of speaking (16) or screen sharing (100) stands.
TEST_F(DispatchTest, TheFloorDecidesWhoMayAnnounceItsOwnMedia) {
  struct Step {
    Row row;
    bool delivered;
  };
  const Row aliceOpens{T::ChairmanVideoSync, Alice, "", "alice", 1, 0, true, true};
  const Row aliceCloses{T::ChairmanVideoSync, Alice, "", "alice", 0, 0, true, true};
  const Row aliceAboutBoss{T::ChairmanVideoSync, Alice, "", "boss", 1, 0, true, true};
  const Row chairmanMode{T::ModeChange, Boss, "", "boss", 0, 0, false, true, true, "", "", 1};
  const Row speak{T::SpeakReply, Boss, "", "alice", 0, 0, false, true, true};
  const Row screen{T::ScreenShareReply, Boss, "", "alice", 1, 0, false, true, true};
  const Row withdraw{T::ChairmanVideoSync, Boss, "", "alice", 0, 0, true, true, true};
  const Row closeAll{T::CloseAllSwitched, Boss, "", "boss", 0, 0, false, true, true};
  const std::vector<Step> steps = {
      {aliceOpens, true},  // free mode
      {aliceAboutBoss, false}, {chairmanMode, true}, {aliceOpens, false},     {aliceCloses, true},
      {speak, true},           {aliceOpens, true},   {aliceAboutBoss, false}, {withdraw, true},
      {aliceOpens, false},     {screen, true},       {aliceOpens, true},      {closeAll, true},
      {aliceOpens, false},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    expectRow(steps[i].row, send(steps[i].row), steps[i].delivered);
  }
}

// A login whose room needs approval waits in the list of that room's
// chairman, who alone sees it and answers; an admitted login then enters.
TEST_F(DispatchTest, WaitingRoomApprovalByTheRoomsChairman) {
  auto chief = join("chief", "y1", "3", 1);
  ASSERT_TRUE(chief);
  ProtocolClient login;
  ASSERT_TRUE(login.Connect());
  LoginResult dave = login.Login("dave", "d1");
  ASSERT_EQ(dave.verdict, LoginVerdict::Accepted);
  ASSERT_EQ(login.RequestAdmission("3"), AdmissionCode::NeedsApproval);
  ControlPacket wait(T::WaitingRoomJoin);
  SetName(wait.nameA, "forged");  // the login's own name is used
  wait.p41 = 1;
  ASSERT_TRUE(login.SendRecord(wait));

  auto query = [](ProtocolClient& c) {
    ControlPacket q(T::WaitingListQuery);
    EXPECT_TRUE(c.SendRecord(q));
    std::vector<std::pair<int, std::string>> out;
    while (auto r = c.WaitType(T::WaitingListQuery, 2000ms)) {
      auto p = As<ControlPacket>(*r);
      out.emplace_back(p.p41, GetName(p.nameA));
      if (p.p41 == 0) break;
    }
    return out;
  };
  EXPECT_TRUE(testsupport::waitUntil(
      [&] {
        return query(*chief) == std::vector<std::pair<int, std::string>>{{1, "dave"}, {0, ""}};
      },
      5000ms));
  // Another room's chairman sees none of it, and cannot answer it.
  EXPECT_EQ(query(*boss), (std::vector<std::pair<int, std::string>>{{0, ""}}));
  ControlPacket answer(T::WaitingRoomAnswer);
  SetName(answer.nameA, "dave");
  answer.p41 = 1;
  ASSERT_TRUE(boss->SendRecord(answer));
  ASSERT_TRUE(alice->SendRecord(answer));
  EXPECT_EQ(query(*chief), (std::vector<std::pair<int, std::string>>{{1, "dave"}, {0, ""}}));

  ASSERT_TRUE(chief->SendRecord(answer));
  auto told = login.WaitType(T::WaitingRoomAnswer);
  ASSERT_TRUE(told);
  EXPECT_EQ(As<ControlPacket>(*told).p41, 1);
  EXPECT_TRUE(query(*chief).empty());  // an empty list answers nothing

  ProtocolClient control;
  ASSERT_TRUE(control.Connect());
  ASSERT_TRUE(control.JoinRoom("3"));
  ASSERT_TRUE(control.Register("dave", dave.token));
  EXPECT_TRUE(control.WaitType(T::AssignUserId));
}

// The kick also comes from a session that holds the super administrator's
// grant (72/8 accepted on its connection), and still reaches only a member
// of the sender's room.
TEST_F(DispatchTest, TheSuperAdministratorsSessionKicksWithinItsRoom) {
  Row byAlice{T::RemoveUser, Alice, "", "boss", 0, 0, true, false, true};
  expectRow(byAlice, send(byAlice), false);  // no grant yet

  ControlPacket login(T::AdminMessage);
  login.p43 = 8;
  const std::string password = "adminpw";
  std::vector<uint8_t> record(sizeof login + password.size() + 1, 0);
  std::memcpy(record.data(), &login, sizeof login);
  std::memcpy(record.data() + sizeof login, password.data(), password.size());
  ASSERT_TRUE(alice->Send(record.data(), record.size()));
  auto granted = alice->WaitType(T::AdminMessage);
  ASSERT_TRUE(granted);
  ASSERT_EQ(As<ControlPacket>(*granted).p41, 1);

  expectRow(byAlice, send(byAlice), true);
  Row toCarol{T::RemoveUser, Alice, "", "carol", 0, 0, false, false, true};  // another room
  expectRow(toCarol, send(toCarol), false);
  EXPECT_TRUE(carol->NothingWithin(300ms));
}
