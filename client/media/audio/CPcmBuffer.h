// The audio of one source: a ring of raw 16-bit samples (n blocks of 1920
// bytes) with its own lock, its own opus decoder (16 kHz mono) and a level
// meter. Writers append whole blocks (the oldest audio is dropped when the
// ring is full); readers take the oldest bytes, padding with silence, or
// mix them into a block with soft clipping.
//
// The fields after the ring belong to the owner's speaker selection and
// are guarded by the owner's map lock (the engine's audio-map lock), not by
// the buffer's own lock; DecodeOpus runs under that map lock too.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/SteadyExcess.h"
#include "sys/Mutex.h"

struct OpusDecoder;

class CPcmBuffer {
 public:
  static constexpr int kFrameBytes = 1920;
  static constexpr int kFrameSamples = 960;

  // n blocks of 1920 bytes; n below 1 makes one.
  explicit CPcmBuffer(int n);
  ~CPcmBuffer();
  CPcmBuffer(const CPcmBuffer&) = delete;
  CPcmBuffer& operator=(const CPcmBuffer&) = delete;

  void Write(const void* data, int count);
  void Read(void* out, int count);
  void MixInto(int16_t* out, int count, float gain);
  // Decodes one packet into `out` (at most 960 samples) and updates the
  // meter; the sample count or the codec's negative error. Does not write
  // into the ring.
  int DecodeOpus(const uint8_t* packet, int length, int16_t* out);

  // After each read of a block of `count` bytes by the playback: a ring
  // that kept whole blocks beyond the one read, read after read, got ahead
  // (a burst of packets after a stall) and would play that much later for
  // good. After kDrainReads such reads it drops the blocks it kept all
  // along (the fewest seen), oldest first, at the first read that finds
  // the oldest quiet (peak below kQuietPeak), or after four times as many
  // reads whatever it holds. The blocks dropped; 0 most of the time.
  static constexpr int kDrainReads = 8;
  static constexpr int kQuietPeak = 1000;
  int DrainAhead(int count);

  int Capacity() const { return m_capacity; }
  int Fill();

  // Soft clipping of the played mix: above 29000 the curve bends towards
  // 32767 and never passes it; truncated toward zero.
  static int16_t SoftClip(float v);

  double m_gain = 1.0;  // kept for the owner
  // --- Speaker selection (owner's map lock).
  float m_volume = 0;
  uint8_t m_decoded = 0;
  float m_fade = 0;
  uint8_t m_speaking = 0;
  int32_t m_releaseCount = 0;
  int32_t m_holdCount = 0;
  float m_lastMagnitude = 0;
  float m_level = 0;
  uint32_t m_lastPacketTime = 0;

 private:
  // Copies `count` bytes starting `offset` bytes after the read position.
  void copyOut(uint8_t* out, int offset, int count) const REQUIRES(m_lock);
  void consume(int count) REQUIRES(m_lock);

  std::vector<uint8_t> m_ring GUARDED_BY(m_lock);
  int m_fill GUARDED_BY(m_lock) = 0;
  int m_readPos GUARDED_BY(m_lock) = 0;
  audio::SteadyExcess m_ahead GUARDED_BY(m_lock){kDrainReads};
  const int m_capacity;
  sys::Mutex m_lock;  // m_ring, m_fill, m_readPos, m_ahead
  struct DecoderDeleter {
    void operator()(OpusDecoder* d) const;
  };
  std::unique_ptr<OpusDecoder, DecoderDeleter> m_decoder;
};
