// Joins the payloads of a connection's datagrams into whole records, the
// last datagram of a record being flagged. Datagrams of impossible lengths
// (a wire length below 17 or above 1,000,015 bytes, header included) are
// skipped. The buffer is bounded: a record that would reach `maxRecord`
// bytes is dropped whole, what follows of it up to its last datagram is
// skipped, and the next record starts afresh. A record shorter than
// `minRecord` is dropped at its end, so it never shifts the next one. The
// buffer grows with the records it holds, up to the bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class RecordAssembler {
 public:
  static constexpr uint32_t kMinDatagram = 17;  // wire length, header included
  static constexpr uint32_t kMaxDatagram = 1'000'015;
  // The client's login and control connections: the peers' control buffer,
  // and the smallest control record.
  static constexpr size_t kLoginBufferBytes = 200'000;
  static constexpr size_t kMinRecord = 76;
  // The server's connections: records of 12 bytes and more, and below
  // 4,000,000 bytes (a media connection carries large shared records).
  static constexpr size_t kServerMaxRecord = 4'000'000;
  static constexpr size_t kServerMinRecord = 12;

  explicit RecordAssembler(size_t maxRecord = kLoginBufferBytes, size_t minRecord = kMinRecord);

  // One datagram: its wire length, its payload and its last-fragment flag.
  // True when a record is complete; it stays readable through data() and
  // size() until the next call.
  bool Add(uint32_t wireLength, const void* payload, bool last);
  const uint8_t* data() const { return m_buffer.data(); }
  size_t size() const { return m_size; }

  // Records dropped for their size since construction.
  uint64_t droppedOversized() const { return m_droppedOversized; }
  uint64_t droppedShort() const { return m_droppedShort; }

 private:
  std::vector<uint8_t> m_buffer;
  size_t m_maxRecord;
  size_t m_minRecord;
  size_t m_size = 0;
  bool m_complete = false;
  bool m_discarding = false;
  uint64_t m_droppedOversized = 0;
  uint64_t m_droppedShort = 0;
};
