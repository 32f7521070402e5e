// The client's traffic counters and the status texts made from them once a
// second (audio, video, screen every fourth tick) and every 15 s (video
// loss). The channel threads add to the counters; the window thread's
// ticks read and reset each counter in one exchange, so nothing counted
// between the read and the reset is lost. Rates are kb/s = bytes x 8 / t /
// 1000 with t the seconds since the channel's previous tick, in single
// precision; a tick at t = 0 shows and resets nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class TrafficStatistics {
 public:
  // Milliseconds of a monotonic tick count (wrapping at 32 bits).
  using Clock = std::function<uint32_t()>;

  explicit TrafficStatistics(Clock clock = {});

  void AddAudioSent(uint64_t bytes) { m_audioSent += bytes; }
  void AddAudioReceived(uint64_t bytes) { m_audioReceived += bytes; }
  void AddVideoSent(uint64_t bytes) { m_videoSent += bytes; }
  void AddVideoReceived(uint64_t bytes) { m_videoReceived += bytes; }
  void AddChairmanSync(uint64_t bytes) { m_chairmanSync += bytes; }
  void AddScreenSent(uint64_t bytes) { m_screenSent += bytes; }
  void AddScreenReceived(uint64_t bytes) { m_screenReceived += bytes; }
  void AddVideoPacket() { ++m_videoPackets; }
  void AddVideoLost(uint32_t count) { m_videoLost += count; }
  void AddFileSecond(uint64_t bytes) { m_fileSecond += bytes; }

  // Video bytes sent since the last video tick (the send thread's budget).
  uint64_t VideoSentBytes() const { return m_videoSent.load(); }
  // File bytes sent in the current rate window.
  uint64_t FileSecondBytes() const { return m_fileSecond.load(); }

  // "音频发送120.0kb/s  接收0.0kb/s"; nullopt at t = 0.
  std::optional<std::string> AudioTick();
  struct Chairman {
    size_t videoStreams = 0;
    size_t audioStreams = 0;
    size_t members = 0;
  };
  struct VideoTexts {
    std::string rates;     // pane 166
    std::string chairman;  // pane 1255, empty when not shown
  };
  // With `chairman` (the own role is chairman and synchronises videos
  // automatically) the totals the DIZ relays; nullopt at t = 0.
  std::optional<VideoTexts> VideoTick(const std::optional<Chairman>& chairman);
  // Acts on every fourth call, the first one included.
  std::optional<std::string> ScreenTick();
  // "视频丢包率:1%": lost x 100 / packets in whole percent.
  std::string LossTick();
  // Starts a new file-rate window when at least 1 ms passed.
  void ResetRateWindow();

 private:
  uint32_t now() const;
  // Seconds since `stamp`, or nullopt when none passed; `stamp` becomes now.
  std::optional<float> elapsed(uint32_t& stamp, bool restamp);

  Clock m_clock;
  std::atomic<uint64_t> m_audioSent{0}, m_audioReceived{0}, m_videoSent{0}, m_videoReceived{0};
  std::atomic<uint64_t> m_chairmanSync{0}, m_screenSent{0}, m_screenReceived{0}, m_fileSecond{0};
  std::atomic<uint32_t> m_videoPackets{0}, m_videoLost{0};
  // The window thread's own.
  uint32_t m_audioTick = 0, m_videoTick = 0, m_screenTick = 0, m_fileRateTick = 0;
  uint32_t m_screenCount = 0;
};

// The receive statistics: five counters the core's video receive path (each
// video data record, and what the window's decoder lost of it) and the
// audio playback (each mixed frame played or not) add to, read and cleared
// by the statistics window every 31 ticks of a second (30 down to 0, and
// the tick that goes below 0).
class ReceiveStatistics {
 public:
  static constexpr int kWindowSeconds = 30;
  static constexpr char kCounting[] = "正在统计，请等待30秒";

  void AddVideoReceived() { ++m_videoReceived; }
  void AddVideoLostInTransfer(uint32_t n = 1) { m_lostTransfer += n; }
  void AddVideoLostInProcessing(uint32_t n = 1) { m_lostProcessing += n; }
  void AddAudioPlayed() { ++m_audioPlayed; }
  void AddAudioFailed() { ++m_audioFailed; }

  // The counts now, for those who watch them without clearing.
  struct Counts {
    uint32_t videoReceived, lostInTransfer, lostInProcessing, audioPlayed, audioFailed;
  };
  Counts Peek() const {
    return {m_videoReceived.load(), m_lostTransfer.load(), m_lostProcessing.load(), m_audioPlayed.load(),
            m_audioFailed.load()};
  }

  struct Figures {
    std::string received, lostInTransfer, lostInProcessing;         // "%u个"
    std::string videoLossRate, videoFailureRate, audioFailureRate;  // "3%"
  };
  // Opening the window: counters cleared, the count-down at 30.
  void Start();
  int Countdown() const { return m_countdown; }
  // One tick: the figures when a window ended (the counters are then
  // cleared in the same exchange, so nothing counted meanwhile is lost).
  std::optional<Figures> Tick();

  // value x 100 / divisor as an integer, shown as a whole number with "%";
  // a divisor of 0 shows "0%".
  static std::string Rate(uint32_t value, uint32_t divisor);

 private:
  std::atomic<uint32_t> m_videoReceived{0}, m_lostTransfer{0}, m_lostProcessing{0}, m_audioPlayed{0},
      m_audioFailed{0};
  int m_countdown = kWindowSeconds;
};
