// Joins the datagrams of a control connection into whole records in a
// bounded buffer (200,000 bytes for the login and control connections).
// Datagrams of impossible lengths are skipped. A record that would fill the
// buffer is dropped whole: what follows of it up to its last datagram is
// skipped and the next record starts clean. A record shorter than the
// smallest record is dropped at its end, so it never shifts the next one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class RecordAssembler {
 public:
  static constexpr uint32_t kMinDatagram = 17;  // wire length, header included
  static constexpr uint32_t kMaxDatagram = 1'000'015;
  static constexpr size_t kLoginBufferBytes = 200'000;
  static constexpr size_t kMinRecord = 76;

  explicit RecordAssembler(size_t bufferBytes = kLoginBufferBytes, size_t minRecord = kMinRecord);

  // One datagram: its wire length, its payload and its last-fragment flag.
  // True when a record is complete; it stays readable through data() and
  // size() until the next call.
  bool Add(uint32_t wireLength, const void* payload, bool last);
  const uint8_t* data() const { return m_buffer.data(); }
  size_t size() const { return m_size; }

  uint64_t droppedOversized() const { return m_droppedOversized; }
  uint64_t droppedShort() const { return m_droppedShort; }

 private:
  std::vector<uint8_t> m_buffer;
  size_t m_minRecord;
  size_t m_size = 0;
  bool m_complete = false;
  bool m_discarding = false;
  uint64_t m_droppedOversized = 0;
  uint64_t m_droppedShort = 0;
};
