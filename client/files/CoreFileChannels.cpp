#include "client/files/CoreFileChannels.h"

bool CoreShareChannel::Send(std::span<const uint8_t> record) {
  if (!m_core.SendRecord(ConferenceCore::Link::File, record, true)) return false;
  m_core.Statistics().AddFileSecond(record.size());
  return true;
}

bool CorePeerChannel::Send(std::span<const uint8_t> record) { return m_core.SendPeerMessage(record); }
