#include "client/media/audio/CPcmBuffer.h"

#include <opus/opus.h>

#include <algorithm>
#include <cmath>
#include <cstring>

void CPcmBuffer::DecoderDeleter::operator()(OpusDecoder* d) const { opus_decoder_destroy(d); }

CPcmBuffer::CPcmBuffer(int n) : m_capacity(std::max(1, n) * kFrameBytes) {
  m_ring.resize(static_cast<size_t>(m_capacity));
  int error = OPUS_OK;
  m_decoder.reset(opus_decoder_create(16000, 1, &error));
  if (error != OPUS_OK) m_decoder.reset();
}

CPcmBuffer::~CPcmBuffer() = default;

int CPcmBuffer::Fill() {
  sys::MutexLock lock(m_lock);
  return m_fill;
}

void CPcmBuffer::copyOut(uint8_t* out, int offset, int count) const {
  const int start = (m_readPos + offset) % m_capacity;
  const int first = std::min(count, m_capacity - start);
  std::memcpy(out, m_ring.data() + start, static_cast<size_t>(first));
  if (count > first) std::memcpy(out + first, m_ring.data(), static_cast<size_t>(count - first));
}

void CPcmBuffer::consume(int count) {
  m_readPos = (m_readPos + count) % m_capacity;
  m_fill -= count;
}

void CPcmBuffer::Write(const void* data, int count) {
  if (!data || count <= 0) return;
  sys::MutexLock lock(m_lock);
  const auto* in = static_cast<const uint8_t*>(data);
  if (count > m_capacity) {  // only the newest capacity bytes can stay
    in += count - m_capacity;
    count = m_capacity;
  }
  if (m_fill + count > m_capacity) consume(m_fill + count - m_capacity);
  const int writePos = (m_readPos + m_fill) % m_capacity;
  const int first = std::min(count, m_capacity - writePos);
  std::memcpy(m_ring.data() + writePos, in, static_cast<size_t>(first));
  if (count > first) std::memcpy(m_ring.data(), in + first, static_cast<size_t>(count - first));
  m_fill += count;
}

void CPcmBuffer::Read(void* out, int count) {
  if (!out || count <= 0) return;
  sys::MutexLock lock(m_lock);
  auto* o = static_cast<uint8_t*>(out);
  const int take = std::min(count, m_fill);
  if (take > 0) copyOut(o, 0, take);
  if (take < count) std::memset(o + take, 0, static_cast<size_t>(count - take));
  consume(take);
}

int CPcmBuffer::DrainAhead(int count) {
  if (count <= 0) return 0;
  sys::MutexLock lock(m_lock);
  // Ahead: a whole read's worth or more kept after the read. Look calls
  // the test at once, under this lock (which the analysis cannot follow
  // into it).
  const int64_t least = m_ahead.Look(m_fill, count - 1, [&](int64_t) NO_THREAD_SAFETY_ANALYSIS {
    int16_t head[kFrameSamples];
    const int looked = std::min(count, kFrameBytes) & ~1;
    copyOut(reinterpret_cast<uint8_t*>(head), 0, looked);
    int peak = 0;
    for (int i = 0; i < looked / 2; ++i) peak = std::max(peak, std::abs(static_cast<int>(head[i])));
    return peak < kQuietPeak;
  });
  const int blocks = static_cast<int>(least) / count;
  consume(blocks * count);
  return blocks;
}

int16_t CPcmBuffer::SoftClip(float v) {
  float a = std::fabs(v);
  if (a > 29000.0f) {
    const float x = (a - 29000.0f) / 3767.0f;
    a = 29000.0f + 3767.0f * x / (x + 1.0f);
  }
  a = std::min(a, 32767.0f);
  return static_cast<int16_t>(v < 0 ? -a : a);
}

void CPcmBuffer::MixInto(int16_t* out, int count, float gain) {
  if (!out || count <= 0) return;
  sys::MutexLock lock(m_lock);
  const int take = std::min(count, m_fill);
  if (take > 0 && gain >= 0.001f) {
    // In steps of one block, through a block on the stack (no allocation).
    uint8_t chunk[kFrameBytes + 2];
    int done = 0;
    while (done < take) {
      const int n = std::min(kFrameBytes, take - done);
      copyOut(chunk, done, n);
      chunk[n] = 0;  // an odd count mixes one more, half-present sample
      const int samples = (n + 1) / 2;
      int16_t* o = out + done / 2;
      for (int i = 0; i < samples; ++i) {
        int16_t s;
        std::memcpy(&s, chunk + 2 * i, sizeof s);
        o[i] = SoftClip(static_cast<float>(s) * gain + static_cast<float>(o[i]));
      }
      done += n;
    }
  }
  consume(take);
}

int CPcmBuffer::DecodeOpus(const uint8_t* packet, int length, int16_t* out) {
  m_volume = 1.0f;
  m_decoded = 1;
  int count = OPUS_INTERNAL_ERROR;
  if (m_decoder && packet && length > 0 && out)
    count = opus_decode(m_decoder.get(), packet, length, out, kFrameSamples, 0);
  if (count > 0) {
    double sum = 0;
    for (int i = 0; i < count; ++i) sum += std::abs(static_cast<int>(out[i]));
    const float m = static_cast<float>(sum / count);
    m_level = 0.6f * m_level + 0.4f * m;
    m_lastMagnitude = m;
  } else {
    m_level = 0.5f * m_level;
    m_lastMagnitude = 0;
  }
  return count;
}
