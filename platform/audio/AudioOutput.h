// Playback of 16 kHz mono signed 16-bit blocks on one sink. Written blocks
// wait in the output's queue until the server asks for them; Pending()
// counts the blocks not yet (wholly) handed to the server, which the
// caller uses to bound the delay. The server keeps about two blocks of its
// own, or, for live audio, little more than one: a caller that writes a
// block whenever HasRoom() says so, woken by the request handler, plays
// each block about as soon as it has it, after a short lead of silence put
// before the first block and after the server ran dry (the room a late
// block has). What waits ahead of live audio only grows on its own (a late
// block lets the next ones find more ahead of them), so a live output that
// found too much ahead of every block for a while plays the next quiet
// block shortened by the excess, in 10 ms steps. Each block's first byte
// handed to the server is reported with the time until it is heard and
// the bytes cut from its head. A sink that goes away ends the output:
// later writes fail.
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/PulseStream.h"
#include "audio/SteadyExcess.h"

namespace audio {

class AudioOutput {
 public:
  using FailureHandler = PulseStream::FailureHandler;
  // On the loop's thread, whenever the server asks for more. Keep it
  // short (wake a thread); never call back into the output from it.
  using RequestHandler = std::function<void()>;
  // On the loop's thread (the output's lock held: never call back into
  // it), when the block written with `tag` goes to the server less its
  // first `cutBytes` (never heard): its first byte played is heard
  // `playsInUs` microseconds later.
  using HandedHandler = std::function<void(uint64_t tag, int64_t playsInUs, size_t cutBytes)>;

  AudioOutput() = default;
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // `sink` is the server's name of a sink ("" the default one).
  // What the server holds: about `serverBytes` (the server may take part
  // of it into the sink's own latency), `leadBytes` of silence before the
  // first block and after running dry, and room for another block once
  // at most `roomBytes` wait in the server. With `trimAboveUs` set, when
  // every one of kTrimBlocks blocks in a row waited more than that from
  // its write until heard, the next quiet block (or, after four times as
  // many, the next one) loses its head down to `trimToUs`.
  struct Buffering {
    size_t serverBytes;
    size_t leadBytes;
    size_t roomBytes;
    int64_t trimAboveUs;
    int64_t trimToUs;
  };
  static constexpr int kTrimBlocks = 4;
  static constexpr int kQuietPeak = 1000;
  static constexpr size_t kTrimStepBytes = kBlockBytes / 6;  // 10 ms
  // Long sounds written at once.
  static constexpr Buffering kDeep{2 * kBlockBytes, 0, kBlockBytes, 0, 0};
  // Live blocks: about a block in the server, a short latency of the
  // sink's own (some 15 ms), room for another whenever nothing waits in
  // the output's queue, a lead of 20 ms, and what a block waits until
  // heard kept between 20 and 30 ms.
  static constexpr Buffering kLive{kBlockBytes, kBlockBytes / 3, kBlockBytes, 30000, 20000};

  // Handlers for the next Start.
  void SetHandlers(RequestHandler onRequest, HandedHandler onHanded);
  bool Start(const std::string& sink, FailureHandler onFailure = {}, Buffering buffering = kDeep);
  // Queues a copy of `size` bytes. False when the output is not running.
  bool Write(const uint8_t* data, size_t size, uint64_t tag = 0);
  int Pending() const { return m_pending; }
  // Nothing waits in the queue and the server is down to its room.
  bool HasRoom();
  void Stop();
  bool Running() const { return m_stream.Running(); }
  const std::string& Error() const { return m_stream.Error(); }

 private:
  static void writeCallback(pa_stream* s, size_t bytes, void* self);
  static void underflowCallback(pa_stream* s, void* self);
  void pumpLocked();  // loop locked

  PulseStream m_stream;
  struct Block {
    std::vector<uint8_t> bytes;
    uint64_t tag;
    std::chrono::steady_clock::time_point written;
  };
  std::deque<Block> m_queue;  // loop locked
  RequestHandler m_onRequest;
  HandedHandler m_onHanded;
  size_t m_headUsed = 0;  // bytes of the first block already written
  size_t m_leadBytes = 0;
  size_t m_roomBytes = 0;
  int64_t m_trimAboveUs = 0, m_trimToUs = 0;
  bool m_leadDue = true;              // loop locked
  SteadyExcess m_ahead{kTrimBlocks};  // loop locked: the time blocks wait until heard
  // The bytes cut from the head of `block` to bring what waits ahead of
  // it from `aheadUs` towards the target (loop locked).
  size_t trimLocked(const std::vector<uint8_t>& block, int64_t aheadUs);
  std::atomic<int> m_pending{0};
};

}  // namespace audio
