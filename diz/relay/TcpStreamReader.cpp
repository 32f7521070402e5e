#include "diz/relay/TcpStreamReader.h"

#include <cstring>

#include "diz/relay/TcpChannelRecords.h"

using namespace tcpchannel;

void TcpStreamReader::discard() {
  ++m_discards;
  m_buffer.clear();
  if (m_buffer.capacity() > kKeptCapacity) std::vector<uint8_t>().swap(m_buffer);
}

bool TcpStreamReader::Feed(const uint8_t* data, size_t size, const Handler& handler) {
  if (size == 0) return true;
  if (m_buffer.size() + size > kMaxBuffered) {
    discard();
    // What does not fit even into an empty buffer is lost with the rest.
    if (size > kMaxBuffered) return true;
  }
  m_buffer.insert(m_buffer.end(), data, data + size);

  size_t at = 0;
  bool go = true;
  while (m_buffer.size() - at >= kHeadSize) {
    const uint8_t* p = m_buffer.data() + at;
    const uint32_t length = GetU32(p + 4);
    if (GetU32(p) != kMarker || length < kMinLength || length > kMaxLength) {
      discard();
      return true;
    }
    if (length > m_buffer.size() - at) break;
    if (length >= kHeadSize && !handler(p[8], p + kHeadSize, length - kHeadSize)) go = false;
    at += length;
    if (!go) break;
  }
  m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(at));
  if (m_buffer.empty() && m_buffer.capacity() > kKeptCapacity) std::vector<uint8_t>().swap(m_buffer);
  return go;
}
