// Cuts the byte stream of one second-channel connection into records. The
// bytes of every received datagram are appended as they come (the
// transport's message ends mean nothing on this channel); each complete
// record is handed on in order, once. A stream that cannot be read (a
// marker other than 0xFFF9, a length outside 4..500,000) or more than
// kMaxBuffered bytes waiting empties the buffer: reading resumes with the
// next bytes that arrive. A record of length 4 to 8 is consumed unhandled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class TcpStreamReader {
 public:
  static constexpr size_t kMaxBuffered = 600'000;
  // A buffer emptied by a record larger than this is given back.
  static constexpr size_t kKeptCapacity = 64 * 1024;

  // Called per record with its type and body; false stops reading (the
  // rest of the fed bytes stays unread).
  using Handler = std::function<bool(uint8_t type, const uint8_t* body, size_t size)>;

  // Appends the bytes and hands on every complete record. False when the
  // handler stopped.
  bool Feed(const uint8_t* data, size_t size, const Handler& handler);

  size_t Buffered() const { return m_buffer.size(); }
  // Times the buffer was emptied because the stream could not be read or
  // grew past kMaxBuffered.
  uint64_t Discards() const { return m_discards; }

 private:
  void discard();

  std::vector<uint8_t> m_buffer;
  uint64_t m_discards = 0;
};
