// A DIZ killed with SIGKILL and started again on its folder while client
// cores are in a meeting: the restarted server answers the datagrams of
// the connections it no longer knows with the transport's close, so every
// core knows at once and reconnects; each registers again with its kept
// token and its media hellos are taken. All of it within a few seconds,
// not the 30 s of the transport's silence.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>

#include "client/core/CoreHarness.h"
#include "client/core/DizFixture.h"
#include "kernel/CZqKernel_String.h"
#include "support/TestSupport.h"

using namespace coretest;
using namespace testclient;
using testsupport::waitUntil;

namespace {

const std::vector<TestUser> kUsers = {{"alice", "a1"}, {"bob", "b1"}, {"carol", "c1", 1}};

class HardeningRestart : public DizFixture {
 protected:
  void SetUp() override {
    TestRoom room;
    room.roomId = 1;
    room.name = "Room1";
    StartDiz(kUsers, {room});
  }
  std::string Log() { return CZqKernel_String::Ansi2UTF8(testsupport::readFile(dir / "DIZ_log.txt")); }
};

TEST_F(HardeningRestart, MembersAreBackWithinSecondsOfAKillAndTheirHellosAreTaken) {
  struct Who {
    const char* name;
    const char* password;
    int role;
    std::unique_ptr<CoreHarness> core;
  };
  Who members[] = {{"alice", "a1", 0, {}}, {"bob", "b1", 0, {}}, {"carol", "c1", 1, {}}};
  for (Who& w : members) {
    w.core = Join(w.name, w.password, nullptr, w.role);
    ASSERT_FALSE(HasFailure()) << w.name;
  }

  // Each session is kept in the database (written just after its number
  // went out) before the kill.
  ASSERT_TRUE(waitUntil(
      [&] { return QueryRows(dir.path(), "SELECT username FROM t_session WHERE live = 1").size() == 3; },
      10s));
  ASSERT_TRUE(server.Signal(SIGKILL));
  ASSERT_TRUE(server.WaitExit(10s));
  ASSERT_TRUE(server.Start(dir.path()));
  ASSERT_TRUE(server.WaitListening()) << server.Output();
  const auto restarted = std::chrono::steady_clock::now();

  // Back: registered again, and every media channel connected anew.
  auto back = [&](const Who& w) {
    for (const char* prefix :
         {"pane 164 音频通信:已连接", "pane 163 视频通信:已连接", "screen 屏幕通信:已连接"})
      if (w.core->effects.lines.CountPrefix(prefix) < 2) return false;
    return true;
  };
  for (Who& w : members) {
    EXPECT_TRUE(w.core->handlers.control.Wait(IsAssign, 10s)) << w.name << " registered again";
    EXPECT_TRUE(waitUntil([&] { return back(w); }, 10s)) << w.name << "\n" << Log();
    EXPECT_FALSE(w.core->core().RegistrationRefused()) << w.name << "\n" << Log();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - restarted).count();
  std::printf("all members back %.1f s after the restart\n", seconds);
  EXPECT_LT(seconds, 10.0);
  // The audio hellos were taken: each member hears the next one through
  // the DIZ (it relays only between connections whose hellos it took).
  const uint8_t block[40] = {7, 7, 7};
  for (size_t i = 0; i < 3; ++i) {
    Who& speaker = members[i];
    Who& listener = members[(i + 1) % 3];
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    std::optional<Delivered> heard;
    while (!heard && std::chrono::steady_clock::now() < deadline) {
      listener.core->core().SendAudioSubscribe(speaker.name, listener.name);
      speaker.core->core().SendAudioData(block, sizeof block, 0);
      heard = listener.core->audio.records.Wait([](const Delivered&) { return true; }, 200ms);
    }
    EXPECT_TRUE(heard) << listener.name << " hears " << speaker.name;
  }
  const std::string log = Log();
  EXPECT_EQ(log.find("没有有效的会话令牌"), std::string::npos) << log;
  for (const Who& w : members)
    EXPECT_NE(log.find(std::string("用户") + w.name + "的会话在服务器重启后继续"), std::string::npos)
        << w.name;
}

}  // namespace
