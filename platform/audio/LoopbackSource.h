// What a sink plays, recorded from its monitor: 32-bit float samples at
// the sink's own rate and channel count, in packets of about 10 ms, each
// marked silent when the server had no data for it or it is all zero.
// Packets are handed on on the source's own thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/PulseStream.h"

namespace audio {

struct PacketFormat {
  int rate = 0;
  int channels = 0;
  bool isFloat = true;  // 32-bit float (the only format asked for)
};

class LoopbackSource {
 public:
  // `samples` is null for a silent packet; `frames` samples per channel.
  using PacketHandler = std::function<void(const float* samples, size_t frames, bool silent)>;
  using FailureHandler = PulseStream::FailureHandler;

  enum class StartResult {
    kStarted,
    kNoDevice,  // no server, or no such sink
    kNoStream,  // the monitor could not be recorded
    kRunning,   // already started
  };

  LoopbackSource() = default;
  ~LoopbackSource();
  LoopbackSource(const LoopbackSource&) = delete;
  LoopbackSource& operator=(const LoopbackSource&) = delete;

  // `sink` is the server's name of a sink ("" the default one).
  StartResult Start(const std::string& sink, PacketHandler onPacket, FailureHandler onFailure = {});
  void Stop();
  bool Running() const { return m_stream.Running(); }
  // The format of the packets, valid after a good start.
  const PacketFormat& Format() const { return m_format; }
  const std::string& Error() const { return m_stream.Error(); }

 private:
  static void readCallback(pa_stream* s, size_t bytes, void* self);

  PulseStream m_stream;
  PacketHandler m_onPacket;
  PacketFormat m_format;
  std::vector<float> m_aligned;  // loop thread only: a packet copied to whole frames
};

}  // namespace audio
