// The send thread's rate cap on pictures that come with jitter, in seconds
// of a made-up clock: which of them it lets through.
#include "client/core/FrameRateCap.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The pictures offered at `times` (each taken when allowed): which went.
std::vector<bool> Offer(int fps, const std::vector<double>& times) {
  FrameRateCap cap(fps);
  std::vector<bool> went;
  for (double t : times) {
    went.push_back(cap.Allows(t));
    if (went.back()) cap.Taken(t);
  }
  return went;
}

}  // namespace

TEST(FrameRateCap, JitterUnderTheCapPassesAndASurplusIsHeldBack) {
  struct Case {
    const char* what;
    int fps;
    std::vector<double> times;
    std::vector<bool> went;
  };
  const double p = 1.0 / 30;
  const Case cases[] = {
      {"at the cap, a late picture then an early one",
       30,
       {0, p + 0.012, 2 * p - 0.004, 3 * p},
       {1, 1, 1, 1}},
      {"at the cap, steady", 30, {0, p, 2 * p, 3 * p, 4 * p}, {1, 1, 1, 1, 1}},
      {"closer than half a period", 30, {0, 0.010, p}, {1, 0, 1}},
      {"twice the cap", 30, {0, p / 2 - 0.001, p, 1.5 * p - 0.001, 2 * p}, {1, 0, 1, 0, 1}},
      // A picture a whole period late earns no burst afterwards.
      {"after a long gap", 30, {0, 1.0, 1.0 + 0.010, 1.0 + p}, {1, 1, 0, 1}},
      {"at 1 fps", 1, {0, 0.4, 0.6, 1.5, 2.0}, {1, 0, 1, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Offer(c.fps, c.times), c.went);
  }
}

TEST(FrameRateCap, AFasterCameraIsHeldToTheRateOverASecond) {
  // 60 pictures a second offered for two seconds against a cap of 25.
  std::vector<double> times;
  for (int i = 0; i < 120; ++i) times.push_back(i / 60.0);
  const auto went = Offer(25, times);
  int sent = 0;
  for (bool w : went) sent += w ? 1 : 0;
  EXPECT_LE(sent, 51);
  EXPECT_GE(sent, 40);
}
