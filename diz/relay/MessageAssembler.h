// Joins the payloads of a connection's datagrams into whole messages, the
// last datagram of a message being flagged. Datagrams shorter than 17 or
// longer than 1,000,015 bytes (header included) are skipped; messages of
// fewer than 12 bytes are dropped. The buffer is bounded: once a message
// reaches 4,000,000 bytes it is dropped whole, what follows of it up to its
// last datagram is skipped, and the next message starts afresh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class MessageAssembler {
 public:
  static constexpr uint32_t kMinDatagram = 17;
  static constexpr uint32_t kMaxDatagram = 1'000'015;
  static constexpr size_t kMinMessage = 12;
  static constexpr size_t kMaxMessage = 4'000'000;  // this size and larger are dropped

  // One datagram: its wire length (16-byte header included), its payload
  // and its last-fragment flag. True when a message is complete; it stays
  // readable through data() and size() until the next call.
  bool Add(uint32_t wireLength, const void* payload, bool last);
  const uint8_t* data() const { return m_buffer.data(); }
  size_t size() const { return m_size; }
  // Messages dropped for their size since construction.
  uint64_t droppedOversized() const { return m_droppedOversized; }

 private:
  std::vector<uint8_t> m_buffer;
  size_t m_size = 0;
  bool m_complete = false;
  bool m_discarding = false;
  uint64_t m_droppedOversized = 0;
};
