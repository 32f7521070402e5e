#include "client/files/CoreFileChannels.h"

#include <chrono>
#include <thread>

#include "common/records/ProtocolRecords.h"

namespace {

// About the waiting send's 65,535 bytes, in datagrams of 1,008.
constexpr uint32_t kQueuedLimit = 64;

// The waiting send in steps of a millisecond that look at the stop, so
// that the owner of a transfer on a slow or stalled connection joins it at
// once.
bool pacedSend(ConferenceCore& core, ConferenceCore::Link link, std::span<const uint8_t> record,
               const std::stop_token& stop) {
  if (record.size() > sizeof(FilePacket))
    while (core.QueuedDatagrams(link) > kQueuedLimit) {
      if (stop.stop_requested() || !core.HasLink(link)) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  return core.SendRecord(link, record, false);
}

}  // namespace

bool CoreShareChannel::Send(std::span<const uint8_t> record, std::stop_token stop) {
  if (!pacedSend(m_core, ConferenceCore::Link::File, record, stop)) return false;
  m_core.Statistics().AddFileSecond(record.size());
  return true;
}

bool CorePeerChannel::Send(std::span<const uint8_t> record, std::stop_token stop) {
  return pacedSend(m_core, ConferenceCore::Link::Peer, record, stop);
}
