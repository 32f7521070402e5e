// The room change during a meeting, with dispatching cores and a real DIZ:
// a member of room 1 moves to room 2 (password given); room 1 sees him go,
// room 2 sees him come, his chat reaches room 2 only and nobody of room 1
// hears him any more. A refused change (wrong password, full room) leaves
// him in room 1 with the reason.
#include <gtest/gtest.h>

#include <cstring>

#include "client/content/rules/ChatFormat.h"
#include "client/core/DizFixture.h"
#include "client/core/MeetingDispatcher.h"
#include "support/TcpChannelClient.h"

using namespace coretest;
using testclient::TcpChannelClient;
using testclient::TcpRecord;
using testclient::TcpType;
using testclient::TestRoom;
using testclient::TestUser;
using testsupport::waitUntil;

namespace {

const std::vector<TestUser> kUsers = {
    {"alice", "a1", 1}, {"bob", "b1"}, {"carol", "c1"}, {"dave", "d1"}, {"erin", "e1", 1}};

std::vector<TestRoom> Rooms() {
  std::vector<TestRoom> rooms(4);
  for (int i = 0; i < 4; ++i) {
    rooms[i].roomId = i + 1;
    rooms[i].name = "Room" + std::to_string(i + 1);
  }
  rooms[1].ispw = "1";
  rooms[1].password = "pw2";
  rooms[2].attendNum = 1;
  // Room 4 asks for its password and its chairman's approval.
  rooms[3].ispw = "3";
  rooms[3].password = "pw4";
  return rooms;
}

std::string Names(const MeetingState& s) {
  std::string out;
  for (const auto& e : s.Members()) out += e.name + " ";
  return out;
}

class RoomChangeServerTest : public DizFixture {
 protected:
  void SetUp() override { StartDiz(kUsers, Rooms()); }

  std::unique_ptr<CoreHarness> Meet(const std::string& name, int role = 0, int room = 1,
                                    const std::string& roomPassword = {}) {
    return Join(name, name.substr(0, 1) + "1", nullptr, role, true, room, roomPassword);
  }
  static bool Change(CoreHarness& h, int room, const std::string& password) {
    bool asked = false;
    h.OnWindow([&] {
      asked = h.core().Dispatcher().RequestRoomChange(
          {.room = room, .name = "Room" + std::to_string(room), .password = password});
    });
    return asked;
  }
  static void Chat(CoreHarness& h, const std::string& text) {
    h.OnWindow([&] { h.core().Dispatcher().SendChat("全部", text, chatformat::NormalFormat()); });
  }
  // bob's audio blocks until `listener` hears one (his number at 0).
  static bool Hears(CoreHarness& speaker, CoreHarness& listener) {
    const int32_t number = speaker.core().State().OwnUserId();
    const uint8_t block[40] = {1, 2, 3};
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      speaker.core().SendAudioData(block, sizeof block, 0);
      if (listener.audio.records.Wait(
              [&](const Delivered& d) {
                int32_t sender = 0;
                std::memcpy(&sender, d.bytes.data(), 4);
                return sender == number;
              },
              100ms))
        return true;
    }
    return false;
  }
};

TEST_F(RoomChangeServerTest, AMemberMovesRoom1SeesHimGoRoom2SeesHimComeAndOnlyRoom2HearsHim) {
  auto alice = Meet("alice", 1);
  auto bob = Meet("bob");
  auto carol = Meet("carol", 0, 2, "pw2");
  ASSERT_TRUE(waitUntil([&] { return Names(alice->core().State()) == "bob alice "; }, 15s))
      << Names(alice->core().State());
  ASSERT_TRUE(waitUntil([&] { return Names(bob->core().State()) == "bob alice "; }, 15s));
  // alice listens to bob, who speaks.
  bob->core().State().SetMicrophoneOn(true);
  ASSERT_TRUE(alice->core().SendAudioSubscribe("bob", "alice"));
  ASSERT_TRUE(Hears(*bob, *alice));

  ASSERT_TRUE(Change(*bob, 2, "pw2"));
  EXPECT_TRUE(bob->effects.lines.Wait("room change 1"));
  EXPECT_TRUE(alice->effects.lines.Wait("system bob 已经退出"));
  EXPECT_TRUE(waitUntil([&] { return Names(alice->core().State()) == "alice "; }, 10s))
      << Names(alice->core().State());
  EXPECT_TRUE(waitUntil([&] { return bool(carol->core().State().FindMember("bob")); }, 10s))
      << Names(carol->core().State());
  EXPECT_TRUE(carol->effects.lines.Wait("system bob 已经登陆"));
  MeetingState& moved = bob->core().State();
  EXPECT_TRUE(waitUntil(
      [&] {
        return Names(moved) == "carol bob " && moved.OwnUserId() > 0 &&
               moved.UserId("carol") == carol->core().State().OwnUserId();
      },
      10s))
      << moved.Describe();
  EXPECT_EQ(moved.Room(), 2);
  EXPECT_EQ(moved.RoomName(), "Room2");
  EXPECT_FALSE(moved.IsChairman());
  EXPECT_TRUE(bob->effects.lines.WaitPrefix("system 您已经离开会议室"));
  EXPECT_TRUE(WaitLogged("用户bob获准进入会议室2"));

  // Chat reaches the new room only.
  Chat(*bob, "新会议室");
  EXPECT_TRUE(carol->effects.lines.WaitPrefix("chat bob|新会议室\r\n|"));
  Chat(*alice, "一号");
  Chat(*carol, "二号");
  EXPECT_TRUE(bob->effects.lines.WaitPrefix("chat carol|二号\r\n|"));
  EXPECT_EQ(alice->effects.lines.CountPrefix("chat bob|"), 0u);
  EXPECT_EQ(bob->effects.lines.CountPrefix("chat alice|"), 0u);

  // Room 2 hears him once it listens; room 1's old subscription is gone.
  moved.SetMicrophoneOn(true);
  while (alice->audio.records.Wait([](const Delivered&) { return true; }, 200ms)) {
  }
  ASSERT_TRUE(carol->core().SendAudioSubscribe("bob", "carol"));
  EXPECT_TRUE(Hears(*bob, *carol));
  const int32_t number = moved.OwnUserId();
  EXPECT_FALSE(alice->audio.records.Wait(
      [&](const Delivered& d) {
        int32_t sender = 0;
        std::memcpy(&sender, d.bytes.data(), 4);
        return sender == number;
      },
      300ms))
      << "room 1 still hears the member who left";
}

TEST_F(RoomChangeServerTest, ARefusedChangeLeavesHimWhereHeWasAndSaysWhy) {
  auto alice = Meet("alice", 1);
  auto bob = Meet("bob");
  auto dave = Meet("dave", 0, 3);  // room 3 holds one member
  ASSERT_TRUE(waitUntil([&] { return Names(alice->core().State()) == "bob alice "; }, 15s));
  struct Case {
    int room;
    const char* password;
    AdmissionCode code;
  } cases[] = {{2, "wrong", AdmissionCode::WrongPassword}, {3, "", AdmissionCode::Full}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.room);
    const size_t before = bob->effects.lines.CountPrefix("room change ");
    ASSERT_TRUE(Change(*bob, c.room, c.password));
    ASSERT_TRUE(waitUntil([&] { return bob->effects.lines.CountPrefix("room change ") == before + 1; }, 10s));
    EXPECT_TRUE(bob->effects.lines.Has("room change " + std::to_string(static_cast<int>(c.code))));
    EXPECT_EQ(bob->core().State().Room(), 1);
    EXPECT_EQ(Names(bob->core().State()), "bob alice ");
    EXPECT_FALSE(bob->core().Dispatcher().RoomChangeUnderWay());
  }
  EXPECT_EQ(Names(alice->core().State()), "bob alice ");
  EXPECT_EQ(alice->effects.lines.CountPrefix("system bob 已经退出"), 0u);
  Chat(*bob, "还在一号");
  EXPECT_TRUE(alice->effects.lines.WaitPrefix("chat bob|还在一号\r\n|"));
  // The room he is in is not asked for.
  EXPECT_FALSE(Change(*bob, 1, ""));
}

TEST_F(RoomChangeServerTest, ARoomThatNeedsApprovalIsEnteredOnceItsChairmanAdmits) {
  auto bob = Meet("bob");
  auto erin = Meet("erin", 1, 4, "pw4");  // room 4's chairman
  ASSERT_TRUE(waitUntil([&] { return Names(erin->core().State()) == "erin "; }, 15s));
  auto waitForApproval = [&](bool join) {
    bool sent = false;
    bob->OnWindow([&] { sent = bob->core().Dispatcher().WaitForRoomChangeApproval(join); });
    return sent;
  };
  auto underWay = [&] {
    bool asked = false;
    bob->OnWindow([&] { asked = bob->core().Dispatcher().RoomChangeUnderWay(); });
    return asked;
  };
  EXPECT_FALSE(waitForApproval(true)) << "waiting without a change that needs approval";
  // Refused, then admitted: each time bob asks, is told to wait, waits and
  // is answered by erin from her waiting room.
  for (bool admit : {false, true}) {
    SCOPED_TRACE(admit ? "admitted" : "refused");
    const size_t asked = bob->effects.lines.CountPrefix("room change 5");
    ASSERT_TRUE(Change(*bob, 4, "pw4"));
    ASSERT_TRUE(waitUntil([&] { return bob->effects.lines.CountPrefix("room change 5") == asked + 1; }, 10s));
    EXPECT_TRUE(underWay());
    ASSERT_TRUE(waitForApproval(true));
    ASSERT_TRUE(waitUntil(
        [&] {
          erin->OnWindow([&] { erin->core().Dispatcher().RefreshWaitingList(); });
          return waitUntil([&] { return !erin->core().State().WaitingList().empty(); }, 300ms);
        },
        10s))
        << "bob never in room 4's waiting room";
    EXPECT_EQ(erin->core().State().WaitingList().front().name, "bob");
    erin->OnWindow([&] { erin->core().Dispatcher().AnswerWaiting({"bob"}, admit); });
    EXPECT_TRUE(bob->effects.lines.Wait(std::string("room waiting ") + (admit ? "1" : "0")));
    if (!admit) {
      EXPECT_FALSE(underWay());
      EXPECT_EQ(bob->core().State().Room(), 1);
    }
  }
  EXPECT_TRUE(bob->effects.lines.Wait("room change 1"));
  EXPECT_TRUE(waitUntil(
      [&] { return bob->core().State().Room() == 4 && erin->core().State().FindMember("bob").has_value(); },
      15s))
      << Names(erin->core().State());
  // The approval is used up: the next change into room 4 waits again.
  ASSERT_TRUE(waitUntil([&] { return Change(*bob, 1, ""); }, 10s));
  ASSERT_TRUE(waitUntil([&] { return bob->core().State().Room() == 1; }, 15s));
  const size_t asked = bob->effects.lines.CountPrefix("room change 5");
  ASSERT_TRUE(waitUntil([&] { return Change(*bob, 4, "pw4"); }, 10s));
  EXPECT_TRUE(waitUntil([&] { return bob->effects.lines.CountPrefix("room change 5") == asked + 1; }, 10s));
}

// The same server with its second channel open.
class RoomChangeChannelTest : public RoomChangeServerTest {
 protected:
  static constexpr uint16_t kChannelPort = 7300;
  void SetUp() override {
    StartDiz(kUsers, Rooms(),
             {{"PassWordValidate", "1"}, {"isOpenTCP", "1"}, {"TCPPort", std::to_string(kChannelPort)}});
  }
};

TEST_F(RoomChangeChannelTest, TheOldRoomsChannelMembersSeeHimGo) {
  auto alice = Meet("alice", 1);
  auto bob = Meet("bob");
  TcpChannelClient dave;
  ASSERT_TRUE(dave.Connect(kChannelPort));
  ASSERT_TRUE(dave.Login("dave", "d1"));
  auto members = dave.EnterRoom(1);
  ASSERT_TRUE(members);
  EXPECT_EQ(members->size(), 3u);

  ASSERT_TRUE(Change(*bob, 2, "pw2"));
  EXPECT_TRUE(bob->effects.lines.Wait("room change 1"));
  auto gone = dave.WaitFor(
      [](const TcpRecord& r) {
        return r.Type() == TcpType::Presence && r.body[34] == 0 && r.NameAt(4) == "bob";
      },
      10s);
  EXPECT_TRUE(gone) << "room 1's second channel still lists bob";
}

}  // namespace
