#include "client/core/TrafficStatistics.h"

#include <cstdio>

#include "sys/Tick.h"

namespace {

// kb/s of `bytes` over `t` seconds, one decimal.
std::string Rate(uint64_t bytes, float t) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) * 8 / t / 1000);
  return text;
}

}  // namespace

TrafficStatistics::TrafficStatistics(Clock clock) : m_clock(std::move(clock)) {
  m_audioTick = m_videoTick = m_screenTick = m_fileRateTick = now();
}

uint32_t TrafficStatistics::now() const { return m_clock ? m_clock() : sys::TickCount32(); }

std::optional<float> TrafficStatistics::elapsed(uint32_t& stamp, bool restamp) {
  const uint32_t t = now();
  const uint32_t ms = t - stamp;
  if (ms == 0) return std::nullopt;
  if (restamp) stamp = t;
  return static_cast<float>(ms) / 1000.0f;
}

std::optional<std::string> TrafficStatistics::AudioTick() {
  const auto t = elapsed(m_audioTick, true);
  if (!t) return std::nullopt;
  const uint64_t sent = m_audioSent.exchange(0), received = m_audioReceived.exchange(0);
  return "音频发送" + Rate(sent, *t) + "kb/s" + "  接收" + Rate(received, *t) + "kb/s";
}

std::optional<TrafficStatistics::VideoTexts> TrafficStatistics::VideoTick(
    const std::optional<Chairman>& chairman) {
  const auto t = elapsed(m_videoTick, true);
  if (!t) return std::nullopt;
  VideoTexts out;
  const uint64_t sent = m_videoSent.exchange(0), received = m_videoReceived.exchange(0);
  out.rates = "视频发送" + Rate(sent, *t) + "kb/s" + "  接收" + Rate(received, *t) + "kb/s";
  if (chairman) {
    const uint64_t sync = m_chairmanSync.exchange(0);
    const double total =
        static_cast<double>(sync) * 8 / *t * static_cast<double>(chairman->members) / 1'000'000;
    char text[160];
    std::snprintf(text, sizeof text, "主席同步视频:%zu路 音频:%zu路 DIZ总同步视频:%.2fMb/s",
                  chairman->videoStreams, chairman->audioStreams, total);
    out.chairman = text;
  }
  return out;
}

std::optional<std::string> TrafficStatistics::ScreenTick() {
  if (m_screenCount++ % 4 != 0) return std::nullopt;
  const auto t = elapsed(m_screenTick, false);
  if (!t) return std::nullopt;
  m_screenTick = now();
  const uint64_t sent = m_screenSent.exchange(0), received = m_screenReceived.exchange(0);
  return "屏幕发送" + Rate(sent, *t) + "kb/s" + "  接收" + Rate(received, *t) + "kb/s";
}

std::string TrafficStatistics::LossTick() {
  const uint32_t packets = m_videoPackets.exchange(0), lost = m_videoLost.exchange(0);
  return "视频丢包率:" + ReceiveStatistics::Rate(lost, packets);
}

void TrafficStatistics::ResetRateWindow() {
  const uint32_t t = now();
  if (t - m_fileRateTick < 1) return;
  m_fileRateTick = t;
  m_fileSecond = 0;
}

void ReceiveStatistics::Start() {
  m_videoReceived = 0;
  m_lostTransfer = 0;
  m_lostProcessing = 0;
  m_audioPlayed = 0;
  m_audioFailed = 0;
  m_countdown = kWindowSeconds;
}

std::string ReceiveStatistics::Rate(uint32_t value, uint32_t divisor) {
  // The whole percentage first, then its text as a number.
  const uint64_t percent = divisor == 0 ? 0 : uint64_t{value} * 100 / divisor;
  char text[32];
  std::snprintf(text, sizeof text, "%.0f%%", static_cast<double>(percent));
  return text;
}

std::optional<ReceiveStatistics::Figures> ReceiveStatistics::Tick() {
  if (--m_countdown >= 0) return std::nullopt;
  m_countdown = kWindowSeconds;
  const uint32_t received = m_videoReceived.exchange(0), transfer = m_lostTransfer.exchange(0),
                 processing = m_lostProcessing.exchange(0), played = m_audioPlayed.exchange(0),
                 failed = m_audioFailed.exchange(0);
  auto count = [](uint32_t n) { return std::to_string(n) + "个"; };
  return Figures{count(received),
                 count(transfer),
                 count(processing),
                 Rate(transfer, received),
                 Rate(processing, received),
                 Rate(failed, played)};
}
