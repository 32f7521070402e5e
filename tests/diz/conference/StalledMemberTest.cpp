// One member that no longer takes its records cannot hold up the server: a
// real DIZ, a member whose control connection stops reading (or whose
// process is stopped), and chat sent to it by itself and by others. Logins,
// admissions and chat between the others keep their usual time throughout,
// and the stalled member's session ends once its records have waited too
// long, with a line in the log.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstring>

#include "kernel/CZqKernel_String.h"
#include "support/ProtocolClient.h"
#include "support/ServerFixture.h"
#include "support/ServerProcess.h"
#include "support/TestSupport.h"

using namespace testclient;
using namespace std::chrono_literals;

namespace {

// Far above what each step takes on loopback (a few ms), far below the
// transport's 30 s silence limit a blocked thread would wait for.
constexpr auto kUsual = 3000ms;
// The server ends a stalled session 10 s after its records stopped leaving.
constexpr auto kStallBound = 25s;

const std::vector<TestUser> kUsers = {{"stalled", "s1"}, {"bob", "b1"}, {"carol", "c1"}, {"dave", "d1"}};

// A chat record of about 20 KB from `from` to `to`.
std::vector<uint8_t> bigChat(const std::string& from, const std::string& to) {
  ChatPacket head;
  SetName(head.control.nameA, from);
  SetName(head.control.nameB, to);
  std::vector<uint8_t> record(sizeof head + 20'000, 'x');
  std::memcpy(record.data(), &head, sizeof head);
  record.back() = 0;
  return record;
}

bool isChatFrom(const Record& r, const std::string& sender) {
  return TypeOf(r) == static_cast<uint8_t>(ControlType::ChatText) &&
         GetName(As<ControlPacket>(r).nameA) == sender;
}

class StalledMemberTest : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(MakeDatabase(kUsers, {Room(1, "Room1")}));
    ASSERT_NO_FATAL_FAILURE(StartServer());
    bob = JoinAsMember("bob", "b1", "1");
    carol = JoinAsMember("carol", "c1", "1");
    ASSERT_TRUE(bob.control && carol.control);
    ASSERT_TRUE(bob.control->WaitType(ControlType::AssignUserId));
    ASSERT_TRUE(carol.control->WaitType(ControlType::AssignUserId));
  }

  // Until the stalled member's session has ended (and one round after it):
  // others chat to it (and `selfChat`, when set, makes it chat to itself),
  // while a fresh login with its admission and a chat between bob and
  // carol each take their usual time.
  void othersGoOn(const std::function<void()>& selfChat) {
    const auto start = std::chrono::steady_clock::now();
    bool ended = false;
    int rounds = 0;
    for (int after = 0; after < 2; rounds++) {
      ASSERT_LT(std::chrono::steady_clock::now() - start, kStallBound) << "the stalled session never ended";
      SCOPED_TRACE("round " + std::to_string(rounds));
      if (selfChat) selfChat();
      const auto toStalled = bigChat("bob", "stalled");
      ASSERT_TRUE(bob.control->Send(toStalled.data(), toStalled.size()));

      const auto t0 = std::chrono::steady_clock::now();
      ProtocolClient login;
      ASSERT_TRUE(login.Connect());
      LoginResult r = login.Login("dave", "d1", 0, ControlType::LoginRequest, kUsual);
      ASSERT_EQ(r.verdict, LoginVerdict::Accepted);
      ASSERT_TRUE(r.roomListEnded);
      ASSERT_EQ(login.RequestAdmission("1", {}, kUsual), AdmissionCode::Admitted);
      EXPECT_LT(std::chrono::steady_clock::now() - t0, kUsual);

      ChatPacket chat;
      SetName(chat.control.nameB, "bob");
      const std::string text = "round " + std::to_string(rounds);
      std::vector<uint8_t> record(sizeof chat + text.size() + 1, 0);
      std::memcpy(record.data(), &chat, sizeof chat);
      std::memcpy(record.data() + sizeof chat, text.data(), text.size());
      ASSERT_TRUE(carol.control->Send(record.data(), record.size()));
      ASSERT_TRUE(bob.control->WaitFor(
          [&](const Record& rec) {
            return isChatFrom(rec, "carol") && rec.size() == record.size() &&
                   std::memcmp(rec.data() + sizeof chat, text.data(), text.size()) == 0;
          },
          kUsual));

      if (!ended)
        ended = carol.control
                    ->WaitFor(
                        [](const Record& rec) { return TypeOf(rec) == 108 && TextOf(rec) == "stalled"; }, 0ms)
                    .has_value();
      if (ended) ++after;
    }
    EXPECT_GT(rounds, 3) << "the member stalled too soon to show anything";
    const std::string log = ServerLog();
    EXPECT_NE(log.find("用户stalled不再接收记录，会话结束"), std::string::npos) << log;
    // Its name is free again: the user may log in anew.
    ProtocolClient again;
    ASSERT_TRUE(again.Connect());
    EXPECT_EQ(again.Login("stalled", "s1", 0, ControlType::LoginRequest, kUsual).verdict,
              LoginVerdict::Accepted);
  }

  Member bob, carol;
};

TEST_F(StalledMemberTest, MemberThatStopsReadingWhileChatReachesIt) {
  Member stalled = JoinAsMember("stalled", "s1", "1");
  ASSERT_TRUE(stalled.control);
  ASSERT_TRUE(stalled.control->WaitType(ControlType::AssignUserId));
  stalled.control->PauseReading(true);
  const auto toItself = bigChat("stalled", "stalled");
  othersGoOn([&] { stalled.control->Send(toItself.data(), toItself.size()); });
}

TEST_F(StalledMemberTest, StoppedMemberProcessWhileChatReachesIt) {
  const pid_t member = StartMemberProcess("stalled", "s1", "1", dir / "member.txt");
  ASSERT_GT(member, 0);
  ASSERT_TRUE(
      bob.control->WaitFor([](const Record& r) { return TypeOf(r) == 106 && TextOf(r) == "stalled"; }));
  ASSERT_EQ(::kill(member, SIGSTOP), 0);
  othersGoOn({});
  ::kill(member, SIGKILL);
  ::waitpid(member, nullptr, 0);
}

}  // namespace
