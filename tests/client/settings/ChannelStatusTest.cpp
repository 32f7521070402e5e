// Channel texts start and kill the reconnect timers; a repeated report
// restarts the period.
#include <gtest/gtest.h>

#include "client/settings/ChannelStatus.h"
#include "ui/MessageWindow.h"

using namespace std::chrono_literals;

namespace {

TEST(ChannelStatus, TextsDriveTheReconnectTimers) {
  struct Case {
    const char* text;
    std::optional<uint32_t> starts, kills;
  } cases[] = {
      {"控制信息:未连接", 1234, std::nullopt},          {"控制信息:已连接", std::nullopt, 1234},
      {"视频通信:未连接", 1235, std::nullopt},          {"音频通信:未连接", 1236, std::nullopt},
      {"P2P通信:未连接", 1237, std::nullopt},           {"屏幕通信:已连接", std::nullopt, 1238},
      {"音频信道已经连接", std::nullopt, std::nullopt},  // not a channel text
      {"控制信息:未连接 ", std::nullopt, std::nullopt},  // the whole text counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ui::MessageWindow window;
    for (uint32_t id = 1234; id <= 1238; ++id) window.SetTimer(id, 5000ms);
    if (c.starts) window.KillTimer(*c.starts);
    EXPECT_EQ(ApplyChannelStatus(window, c.text), c.starts || c.kills);
    for (uint32_t id = 1234; id <= 1238; ++id) {
      const bool active = id != c.kills;  // a kill ends it; a start (or nothing) leaves it running
      EXPECT_EQ(window.IsTimerActive(id), active) << id;
    }
  }
  EXPECT_EQ(ChannelStatusText(Channel::Audio, false), "音频通信:未连接");
}

TEST(ChannelStatus, TwoReportsDelayTheFirstReconnectToTwoSecondsAfterTheSecond) {
  ui::Clock::time_point now{};
  ui::MessageWindow window([&] { return now; });
  window.BindThread();
  std::vector<std::chrono::milliseconds> ticks;
  window.OnTimer([&](uint32_t) {
    ticks.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(now - ui::Clock::time_point{}));
  });
  ApplyChannelStatus(window, "视频通信:未连接");
  now += 1500ms;
  ApplyChannelStatus(window, "视频通信:未连接");
  for (int ms = 0; ms <= 2000; ms += 100) {
    now = ui::Clock::time_point{} + 1500ms + std::chrono::milliseconds(ms);
    window.DispatchPending();
  }
  EXPECT_EQ(ticks, (std::vector<std::chrono::milliseconds>{3500ms}));
}

}  // namespace
