#include "common/records/RecordAssembler.h"

#include <algorithm>
#include <cstring>

RecordAssembler::RecordAssembler(size_t maxRecord, size_t minRecord)
    : m_maxRecord(maxRecord), m_minRecord(minRecord) {}

bool RecordAssembler::Add(uint32_t wireLength, const void* payload, bool last) {
  if (m_complete) {
    m_complete = false;
    m_size = 0;
  }
  if (wireLength < kMinDatagram || wireLength > kMaxDatagram) return false;
  const size_t n = wireLength - 16;
  if (!m_discarding && m_size + n >= m_maxRecord) {
    m_discarding = true;
    m_size = 0;
    ++m_droppedOversized;
  }
  if (!m_discarding) {
    if (m_buffer.size() < m_size + n)
      m_buffer.resize(std::min(std::max<size_t>(2 * (m_size + n), 1024), m_maxRecord));
    std::memcpy(m_buffer.data() + m_size, payload, n);
    m_size += n;
  }
  if (!last) return false;
  if (m_discarding) {
    m_discarding = false;
    return false;
  }
  if (m_size < m_minRecord) {
    m_size = 0;
    ++m_droppedShort;
    return false;
  }
  m_complete = true;
  return true;
}
