// Remote control through a real DIZ: who the requests, answers and remote
// input of a shared desktop reach. boss shares, alice asks to control it,
// dave is a third member of the room.
#include <gtest/gtest.h>

#include <cstring>

#include "support/ProtocolClient.h"
#include "support/RelayClients.h"
#include "support/ServerFixture.h"
#include "support/TestSupport.h"

using namespace testclient;
using namespace std::chrono_literals;

namespace {

using T = ControlType;
namespace Phase = RemoteControlPhase;

class ScreenShareControlTest : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(MakeDatabase({{"boss", "x1", 1}, {"alice", "a1"}, {"dave", "d1"}, {"erin", "e1"}},
                                         {Room(1, "RoomA"), Room(2, "RoomB")}));
    ASSERT_NO_FATAL_FAILURE(StartServer());
    boss = JoinAsMember("boss", "x1", "1", 1);
    alice = JoinAsMember("alice", "a1", "1");
    dave = JoinAsMember("dave", "d1", "1");
    for (Member* m : {&boss, &alice, &dave})
      ASSERT_TRUE(m->control && m->control->WaitType(T::AssignUserId, 20s));
  }

  static ControlPacket control(uint8_t phase, const std::string& requester, const std::string& sharer) {
    ControlPacket p(T::RemoteControl);
    p.p43 = phase;
    SetName(p.nameA, requester);
    SetName(p.nameB, sharer);
    return p;
  }

  static InputEventPacket input(const std::string& to, const std::string& text) {
    InputEventPacket p;
    p.head.operation = 0xFF;
    SetName(p.head.nameA, to);
    std::strncpy(p.event, text.c_str(), sizeof p.event - 1);
    return p;
  }

  static bool sendInput(ProtocolClient& from, const std::string& to, const std::string& text) {
    InputEventPacket p = input(to, text);
    std::vector<uint8_t> bytes(InputEventPacket::kSendSize, 0);
    std::memcpy(bytes.data(), &p, sizeof p);
    return from.Send(bytes.data(), bytes.size());
  }

  // The text of the next 65 `to` receives within a short while, "" when none.
  static std::string inputAt(ProtocolClient& to, std::chrono::milliseconds within = 20s) {
    auto r = to.WaitFor([](const Record& r) { return TypeOf(r) == uint8_t(T::RemoteInput); }, within);
    if (!r || r->size() < 45) return {};
    return std::string(reinterpret_cast<const char*>(r->data() + 44),
                       ::strnlen(reinterpret_cast<const char*>(r->data() + 44), 81));
  }

  // alice asks boss and boss grants it; both records reach their ends.
  void grant() {
    ASSERT_TRUE(alice.control->SendRecord(control(Phase::Request, "alice", "boss")));
    auto req = boss.control->WaitType(T::RemoteControl, 20s);
    ASSERT_TRUE(req);
    ControlPacket answer = As<ControlPacket>(*req);
    answer.p43 = Phase::Granted;
    ASSERT_TRUE(boss.control->SendRecord(answer));
    auto granted = alice.control->WaitType(T::RemoteControl, 20s);
    ASSERT_TRUE(granted);
    EXPECT_EQ(As<ControlPacket>(*granted).p43, Phase::Granted);
  }

  size_t count(const std::string& text) const {
    const std::string log = ServerLog();
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }

  // `from`'s input to boss is refused (the log says so) and boss gets nothing.
  void expectNothingLands(ProtocolClient& from, const std::string& fromName, const std::string& text) {
    const std::string refusal = "用户" + fromName + " 没有boss的远程控制权";
    const size_t before = count(refusal);
    ASSERT_TRUE(sendInput(from, "boss", text));
    EXPECT_TRUE(testsupport::waitUntil([&] { return count(refusal) > before; }, 20s));
    EXPECT_EQ(inputAt(*boss.control, 300ms), "");
  }

  Member boss, alice, dave;
};

TEST_F(ScreenShareControlTest, InputReachesTheSharerOnlyFromItsGrantedController) {
  // Before any grant.
  ASSERT_NO_FATAL_FAILURE(expectNothingLands(*alice.control, "alice", "WM_MM;1;1;0;0;"));
  ASSERT_NO_FATAL_FAILURE(grant());
  ASSERT_TRUE(sendInput(*alice.control, "boss", "WM_LBD;10;20;1;0;"));
  EXPECT_EQ(inputAt(*boss.control), "WM_LBD;10;20;1;0;");
  // A third member of the room while alice controls.
  ASSERT_TRUE(sendInput(*dave.control, "boss", "WM_KD;65;1;1;30;"));
  ASSERT_TRUE(sendInput(*alice.control, "boss", "WM_MM;3;4;0;0;"));
  EXPECT_EQ(inputAt(*boss.control), "WM_MM;3;4;0;0;");
  EXPECT_TRUE(testsupport::waitUntil([&] { return count("用户dave 没有boss的远程控制权") == 1; }, 20s));
  // After alice ends the control.
  ASSERT_TRUE(alice.control->SendRecord(control(Phase::Ended, "alice", "boss")));
  auto ended = boss.control->WaitType(T::RemoteControl, 20s);
  ASSERT_TRUE(ended);
  EXPECT_EQ(As<ControlPacket>(*ended).p43, Phase::Ended);
  ASSERT_NO_FATAL_FAILURE(expectNothingLands(*alice.control, "alice", "WM_MM;5;5;0;0;"));
}

TEST_F(ScreenShareControlTest, AnswersReachOnlyAPendingRequester) {
  // A grant nobody asked for, from boss to dave: dropped.
  ASSERT_TRUE(boss.control->SendRecord(control(Phase::Granted, "dave", "boss")));
  EXPECT_TRUE(testsupport::waitUntil(
      [&] { return ServerLog().find("用户dave 没有向boss申请远程控制") != std::string::npos; }, 20s));
  EXPECT_FALSE(dave.control->WaitType(T::RemoteControl, 300ms));
  // dave cannot grant itself boss's desktop either: the sharer's field is his own.
  ASSERT_TRUE(dave.control->SendRecord(control(Phase::Granted, "dave", "boss")));
  ASSERT_NO_FATAL_FAILURE(expectNothingLands(*dave.control, "dave", "WM_MM;1;1;0;0;"));
  // A refusal ends the request: a later grant of it is dropped.
  ASSERT_TRUE(alice.control->SendRecord(control(Phase::Request, "alice", "boss")));
  ASSERT_TRUE(boss.control->WaitType(T::RemoteControl, 20s));
  ASSERT_TRUE(boss.control->SendRecord(control(Phase::Refused, "alice", "boss")));
  auto refused = alice.control->WaitType(T::RemoteControl, 20s);
  ASSERT_TRUE(refused);
  EXPECT_EQ(As<ControlPacket>(*refused).p43, Phase::Refused);
  ASSERT_TRUE(boss.control->SendRecord(control(Phase::Granted, "alice", "boss")));
  EXPECT_FALSE(alice.control->WaitType(T::RemoteControl, 500ms));
  // The sharer may end a control too; a phase 4 of a pair with none is dropped.
  ASSERT_NO_FATAL_FAILURE(grant());
  ASSERT_TRUE(boss.control->SendRecord(control(Phase::Ended, "alice", "boss")));
  auto ended = alice.control->WaitType(T::RemoteControl, 20s);
  ASSERT_TRUE(ended);
  EXPECT_EQ(As<ControlPacket>(*ended).p43, Phase::Ended);
  ASSERT_TRUE(dave.control->SendRecord(control(Phase::Ended, "dave", "boss")));
  EXPECT_TRUE(testsupport::waitUntil(
      [&] { return ServerLog().find("用户dave 与boss之间没有远程控制") != std::string::npos; }, 20s));
  EXPECT_FALSE(boss.control->WaitType(T::RemoteControl, 300ms));
}

TEST_F(ScreenShareControlTest, TheLastViewerLeavingTheScreenEndsTheControl) {
  using namespace relaytest;
  auto bossScreen = MediaConnection("boss", boss.login.token, kFilePort, MediaKind::Screen);
  auto aliceScreen = MediaConnection("alice", alice.login.token, kFilePort, MediaKind::Screen);
  ASSERT_TRUE(bossScreen && aliceScreen);
  ASSERT_TRUE(testsupport::waitUntil(
      [&] {
        const std::string log = ServerLog();
        return log.find("注册boss屏幕") != std::string::npos &&
               log.find("注册alice屏幕") != std::string::npos;
      },
      20s));
  auto watch = MediaRecord(MediaOp::Subscribe, MediaKind::Screen, "boss");
  aliceScreen->Send(watch.data(), watch.size());
  ASSERT_NO_FATAL_FAILURE(grant());
  ASSERT_TRUE(sendInput(*alice.control, "boss", "WM_MM;7;7;0;0;"));
  EXPECT_EQ(inputAt(*boss.control), "WM_MM;7;7;0;0;");
  auto leave = MediaRecord(MediaOp::Unsubscribe, MediaKind::Screen, "boss");
  aliceScreen->Send(leave.data(), leave.size());
  ASSERT_TRUE(bossScreen->WaitFor(
      [](const Record& r) { return r.size() >= 40 && r[1] == uint8_t(MediaKind::ScreenReleased); }, 20s));
  ASSERT_NO_FATAL_FAILURE(expectNothingLands(*alice.control, "alice", "WM_MM;8;8;0;0;"));
}

TEST_F(ScreenShareControlTest, TheControllersSessionEndEndsTheControl) {
  ASSERT_NO_FATAL_FAILURE(grant());
  alice.control->Close();
  alice.control.reset();
  ASSERT_TRUE(testsupport::waitUntil(
      [&] { return ServerLog().find("alice用户控制信息已经删除") != std::string::npos; }, 20s));
  Member again = JoinAsMember("alice", "a1", "1");
  ASSERT_TRUE(again.control && again.control->WaitType(T::AssignUserId, 20s));
  ASSERT_NO_FATAL_FAILURE(expectNothingLands(*again.control, "alice", "WM_MM;9;9;0;0;"));
}

}  // namespace
