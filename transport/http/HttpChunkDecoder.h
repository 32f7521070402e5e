// Decodes a body sent with "Transfer-Encoding: chunked": hexadecimal size
// lines, the chunk bytes, and the trailer after the zero-size chunk. Bytes
// may arrive in any pieces. Malformed input stops the decoder for good.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

class HttpChunkDecoder {
 public:
  // Receives decoded body bytes; returning false stops the decoding (for
  // example when the body grew too long).
  using Sink = std::function<bool(const char* data, size_t size)>;

  // False on malformed input or when the sink refused; then every later
  // call returns false too.
  bool Feed(const char* data, size_t size, const Sink& sink);
  // True once the last chunk and the trailer have been read.
  bool Done() const { return m_step == Step::kDone; }
  bool Failed() const { return m_step == Step::kFailed; }
  void Reset() { *this = HttpChunkDecoder(); }

 private:
  enum class Step {
    kSize,
    kExtension,
    kSizeEnd,
    kData,
    kDataCR,
    kDataLF,
    kTrailerStart,
    kTrailerLine,
    kFinalLF,
    kDone,
    kFailed
  };
  // A chunk size above this is refused rather than trusted.
  static constexpr uint64_t kMaxChunk = uint64_t(1) << 40;
  // Longest size-line extension or trailer line accepted.
  static constexpr size_t kMaxLine = 8192;

  Step m_step = Step::kSize;
  uint64_t m_remaining = 0;  // chunk bytes still to come (kSize: size so far)
  size_t m_digits = 0;
  size_t m_lineLength = 0;
};
