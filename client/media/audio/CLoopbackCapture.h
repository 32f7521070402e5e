// The computer's own sound for the meeting: records what a sink plays (the
// default sink unless named) from its monitor, adapts the float samples to
// 16 bits, converts them to 16 kHz mono and hands on whole 1920-byte blocks
// (60 ms). Silent packets add nothing, so while the computer is silent no
// block is made. Failures to start are reported with the user's texts; a
// sink that goes away mid-stream ends the capture quietly.
//
// The capture runs on the sound layer's thread from Start to Stop; the
// deliver callback runs there.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "audio/LoopbackSource.h"
#include "client/media/audio/PcmResampler.h"

// The format of a sink's mix as the capture is offered it.
struct MixFormat {
  bool isFloat = true;
  int bitsPerSample = 32;
  int channels = 0;
  int rate = 0;
};
// Rewrites a float mix format to 16-bit integer samples; false (refused)
// for anything else, an integer format included.
bool AdaptMixFormat(MixFormat& format);

class CLoopbackCapture {
 public:
  static constexpr int kBlockBytes = 1920;
  static constexpr const char* kOpenFailed = "音频播放设备打开失败";
  static constexpr const char* kInitFailed = "音频播放设备初始化失败";
  static constexpr const char* kFormatRefused = "当前声卡混音格式不支持电脑声音采集";

  using Deliver = std::function<void(const uint8_t* block)>;
  using Report = std::function<void(const std::string& text)>;

  CLoopbackCapture(Deliver deliver, Report report, std::string sink = {});
  ~CLoopbackCapture();
  CLoopbackCapture(const CLoopbackCapture&) = delete;
  CLoopbackCapture& operator=(const CLoopbackCapture&) = delete;

  // False (reported) when the capture could not start.
  bool Start();
  void Stop();
  bool Running() const { return m_source.Running(); }
  uint64_t BlocksDelivered() const { return m_blocks; }

  // Takes packets of this format from now on: false (not reported) when
  // the format is refused or the resampler cannot be set up. Start calls
  // it; tests feed packets without a server.
  bool Prepare(int rate, int channels, bool isFloat = true);
  // One packet as the sound layer gives it.
  void OnPacket(const float* samples, size_t frames, bool silent);

 private:
  Deliver m_deliver;
  Report m_report;
  std::string m_sink;
  audio::LoopbackSource m_source;
  MixFormat m_format;
  PcmResampler m_resampler;
  std::vector<int16_t> m_adapted;    // one packet at 16 bits
  std::vector<uint8_t> m_converted;  // the resampler's output for one packet
  uint8_t m_block[kBlockBytes] = {};
  int m_blockFill = 0;
  std::atomic<uint64_t> m_blocks{0};
  // Packets are taken once Prepare has set the format up (the stream may
  // deliver before that).
  std::atomic<bool> m_ready{false};
};
