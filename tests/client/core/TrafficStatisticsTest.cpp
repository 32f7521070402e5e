// The status texts of the traffic counters on a clock of the test's own.
#include <gtest/gtest.h>

#include "client/core/TrafficStatistics.h"

namespace {

struct FakeTick {
  uint32_t ms = 1'000'000;
  TrafficStatistics::Clock clock() {
    return [this] { return ms; };
  }
};

TEST(TrafficStatistics, RatesAreBitsOverTheSecondsSinceTheLastTick) {
  FakeTick t;
  TrafficStatistics s(t.clock());
  s.AddAudioSent(15'000);
  t.ms += 1000;
  EXPECT_EQ(s.AudioTick(), "音频发送120.0kb/s  接收0.0kb/s");
  // No time passed: nothing is shown and nothing is reset.
  s.AddAudioReceived(2'500);
  EXPECT_EQ(s.AudioTick(), std::nullopt);
  t.ms += 500;
  EXPECT_EQ(s.AudioTick(), "音频发送0.0kb/s  接收40.0kb/s");

  s.AddVideoSent(25'000);
  s.AddVideoReceived(50'000);
  t.ms += 1000;  // the video stamp is from construction: 2.5 s
  auto video = s.VideoTick(std::nullopt);
  ASSERT_TRUE(video);
  EXPECT_EQ(video->rates, "视频发送80.0kb/s  接收160.0kb/s");
  EXPECT_EQ(video->chairman, "") << "not the chairman: the pane is emptied";
  EXPECT_EQ(s.VideoSentBytes(), 0u);
}

TEST(TrafficStatistics, ChairmanTotalsScaleTheSynchronisedVideoByTheMembers) {
  FakeTick t;
  TrafficStatistics s(t.clock());
  s.AddChairmanSync(125'000);  // 1 Mbit in 1 s, relayed to 4 members
  t.ms += 1000;
  auto video = s.VideoTick(TrafficStatistics::Chairman{2, 1, 4});
  ASSERT_TRUE(video);
  EXPECT_EQ(video->chairman, "主席同步视频:2路 音频:1路 DIZ总同步视频:4.00Mb/s");
}

TEST(TrafficStatistics, ScreenRatesEveryFourthTick) {
  FakeTick t;
  TrafficStatistics s(t.clock());
  t.ms += 1000;
  s.AddScreenReceived(1000);
  EXPECT_EQ(s.ScreenTick(), "屏幕发送0.0kb/s  接收8.0kb/s");
  for (int tick = 2; tick <= 4; ++tick) {
    t.ms += 1000;
    s.AddScreenSent(10'000);
    EXPECT_EQ(s.ScreenTick(), std::nullopt) << tick;
  }
  t.ms += 1000;
  // Tick 5: the three seconds' bytes over the 4 s since tick 1.
  EXPECT_EQ(s.ScreenTick(), "屏幕发送60.0kb/s  接收0.0kb/s");
}

TEST(TrafficStatistics, LossRateInWholePercent) {
  struct Case {
    uint32_t packets, lost;
    const char* text;
  };
  TrafficStatistics s;
  for (const Case& c : {Case{200, 3, "视频丢包率:1%"}, Case{0, 0, "视频丢包率:0%"},
                        Case{0, 5, "视频丢包率:0%"}, Case{50, 50, "视频丢包率:100%"}}) {
    for (uint32_t i = 0; i < c.packets; ++i) s.AddVideoPacket();
    s.AddVideoLost(c.lost);
    EXPECT_EQ(s.LossTick(), c.text) << c.packets << "/" << c.lost;
  }
}

TEST(TrafficStatistics, RateWindowStartsAgainAfterAMillisecond) {
  FakeTick t;
  TrafficStatistics s(t.clock());
  s.AddFileSecond(700);
  s.ResetRateWindow();
  EXPECT_EQ(s.FileSecondBytes(), 700u) << "no time passed";
  t.ms += 1;
  s.ResetRateWindow();
  EXPECT_EQ(s.FileSecondBytes(), 0u);
}

}  // namespace
