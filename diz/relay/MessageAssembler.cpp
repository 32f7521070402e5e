#include "diz/relay/MessageAssembler.h"

#include <cstring>

bool MessageAssembler::Add(uint32_t wireLength, const void* payload, bool last) {
  if (m_complete) {
    m_size = 0;
    m_complete = false;
  }
  if (wireLength < kMinDatagram || wireLength > kMaxDatagram) return false;
  const size_t n = wireLength - 16;
  if (m_discarding) {
    if (last) m_discarding = false;
    return false;
  }
  if (m_size + n >= kMaxMessage) {
    ++m_droppedOversized;
    m_size = 0;
    m_discarding = !last;
    return false;
  }
  if (m_buffer.size() < m_size + n) {
    size_t grown = 2 * (m_size + n);
    if (grown < 16) grown = 16;
    if (grown > kMaxMessage) grown = kMaxMessage;
    m_buffer.resize(grown);
  }
  std::memcpy(m_buffer.data() + m_size, payload, n);
  m_size += n;
  if (!last) return false;
  if (m_size < kMinMessage) {
    m_size = 0;
    return false;
  }
  m_complete = true;
  return true;
}
