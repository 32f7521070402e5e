// Reconnection of the media channels at scripted DIZ ports: the "not
// connected" text starts the channel's timer, its tick one reconnect
// thread (a second tick starts nothing), the hello comes back after about
// 1 s and the re-subscriptions about 6 s after the connection, in the
// member's and the chairman's form.
#include <gtest/gtest.h>

#include "client/core/CoreHarness.h"
#include "support/TestSupport.h"

using namespace coretest;
using Clock = std::chrono::steady_clock;

namespace {

double SecondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

struct Switch {
  uint8_t medium;
  std::string name;
};

// The next control record of `type`, as (medium, name).
std::optional<Switch> NextSwitch(scripted::ScriptedDiz& control, ControlType type) {
  auto r = control.WaitReceived([&](auto& x) { return IsControl(x, type); }, 10s);
  if (!r) return std::nullopt;
  EXPECT_EQ(At(*r, 41), 1);
  EXPECT_EQ(At(*r, 42), 3);
  return Switch{At(*r, 40), NameAt(*r, 44)};
}

TEST(CoreReconnect, MediaChannelsComeBackAndSubscribeAgainInBothForms) {
  for (const bool chairman : {false, true}) {
    SCOPED_TRACE(chairman ? "chairman" : "member");
    ScriptedPorts diz;
    CoreHarness h;
    MeetingState& state = h.core().State();
    state.SetChairmanFlag(chairman);
    state.AddSubscription(Subscription::Audio, "李四");
    state.AddSubscription(Subscription::Audio, "张三");  // the own name: switched, never subscribed
    state.AddSubscription(Subscription::Screen, "李四");
    state.AddSubscription(Subscription::Share, "王五");
    state.AddSubscription(Subscription::Video, "李四");
    h.Connect(diz.Settings("张三"));
    for (const char* line : {"step 1", "step 2", "step 3", "system 屏幕信道已经连接"})
      ASSERT_TRUE(h.effects.lines.Wait(line)) << line;
    for (auto* p : {&diz.control, &diz.audio, &diz.video, &diz.file}) ASSERT_TRUE(p->WaitAccepted(1));

    diz.audio.CloseConnection();
    diz.file.CloseConnection();
    diz.video.CloseConnection();
    ASSERT_TRUE(h.effects.lines.Wait("pane 164 音频通信:未连接"));
    ASSERT_TRUE(h.effects.lines.Wait("screen 屏幕通信:未连接"));
    ASSERT_TRUE(h.effects.lines.Wait("pane 163 视频通信:未连接"));
    ASSERT_TRUE(diz.audio.WaitAccepted(2, 6s));
    const auto audioUp = Clock::now();
    ASSERT_TRUE(diz.file.WaitAccepted(2, 6s));
    ASSERT_TRUE(diz.video.WaitAccepted(2, 6s));
    diz.audio.Drain();
    // While the reconnect threads wait, more ticks start nothing.
    h.OnWindow([&] {
      for (uint32_t id : {1235u, 1236u, 1238u, 1235u, 1236u, 1238u}) h.core().OnTimer(id);
    });
    EXPECT_EQ(h.core().ReconnectsStarted(Channel::Audio), 1u);
    EXPECT_EQ(h.core().ReconnectsStarted(Channel::Video), 1u);
    EXPECT_EQ(h.core().ReconnectsStarted(Channel::Screen), 1u);

    auto hello =
        diz.audio.WaitReceived([](auto& r) { return IsMedia(r, MediaOp::Hello, MediaKind::Audio); }, 5s);
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->size(), 64u);
    EXPECT_NEAR(SecondsSince(audioUp), 1.0, 0.6);
    ASSERT_TRUE(h.effects.lines.Wait("system 5秒后重新恢复音频数据"));
    ASSERT_TRUE(h.effects.lines.Wait("pane 164 音频通信:已连接"));

    if (!chairman) {
      // Member: the switch on the control channel, then the subscription.
      auto first = NextSwitch(diz.control, ControlType::MediaSendSwitch);
      ASSERT_TRUE(first);
      EXPECT_NEAR(SecondsSince(audioUp), 6.0, 1.0);
      auto sub =
          diz.audio.WaitReceived([](auto& r) { return IsMedia(r, MediaOp::Subscribe, MediaKind::Audio); });
      ASSERT_TRUE(sub);
      EXPECT_EQ(NameAt(*sub, 8), "李四");
      EXPECT_FALSE(diz.audio.WaitReceived(
          [](auto& r) { return IsMedia(r, MediaOp::Subscribe, MediaKind::Audio); }, 300ms))
          << "the own name is not subscribed to";
      std::vector<std::string> switches;
      switches.push_back(std::to_string(first->medium) + first->name);
      for (int i = 0; i < 4; ++i) {
        auto s = NextSwitch(diz.control, ControlType::MediaSendSwitch);
        ASSERT_TRUE(s);
        switches.push_back(std::to_string(s->medium) + s->name);
      }
      std::sort(switches.begin(), switches.end());
      EXPECT_EQ(switches, (std::vector<std::string>{"1张三", "1李四", "2李四", "3王五", "4李四"}));
      auto screen =
          diz.file.WaitReceived([](auto& r) { return IsMedia(r, MediaOp::Subscribe, MediaKind::Screen); });
      ASSERT_TRUE(screen);
      EXPECT_EQ(NameAt(*screen, 8), "李四");
      auto share =
          diz.file.WaitReceived([](auto& r) { return IsMedia(r, MediaOp::Subscribe, MediaKind::Share); });
      ASSERT_TRUE(share);
      EXPECT_EQ(NameAt(*share, 8), "王五");
      EXPECT_TRUE(h.handlers.steps.Wait("reopen 李四"));
    } else {
      // Chairman: one ChairmanVideoSync per watched stream, no subscription.
      std::vector<std::string> syncs;
      for (int i = 0; i < 5; ++i) {
        auto s = NextSwitch(diz.control, ControlType::ChairmanVideoSync);
        ASSERT_TRUE(s);
        if (i == 0) {
          EXPECT_NEAR(SecondsSince(audioUp), 6.0, 1.0);
        }
        syncs.push_back(std::to_string(s->medium) + s->name);
      }
      std::sort(syncs.begin(), syncs.end());
      EXPECT_EQ(syncs, (std::vector<std::string>{"1张三", "1李四", "2李四", "3王五", "4李四"}));
      EXPECT_FALSE(diz.audio.WaitReceived(
          [](auto& r) { return IsMedia(r, MediaOp::Subscribe, MediaKind::Audio); }, 300ms));
      EXPECT_FALSE(diz.control.WaitReceived(
          [](auto& r) { return IsControl(r, ControlType::MediaSendSwitch); }, 100ms));
      EXPECT_FALSE(h.handlers.steps.Has("reopen 李四"));
    }
    // The hellos came back on the new connections.
    EXPECT_TRUE(diz.video.WaitReceived([](auto& r) { return IsMedia(r, MediaOp::Hello, MediaKind::Video); }));
    EXPECT_TRUE(diz.file.WaitReceived([](auto& r) { return IsMedia(r, MediaOp::Hello, MediaKind::Share); }));
    EXPECT_EQ(diz.audio.Accepted(), 2u);
  }
}

}  // namespace
