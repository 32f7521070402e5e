#include "speech/AsrPacket.h"

#include <cstring>

namespace asr {

namespace {
constexpr char kMagic[4] = {'o', 'p', 'u', 's'};
}

std::vector<uint8_t> BuildPacket(std::span<const uint8_t> opus) {
  if (opus.empty() || opus.size() > kMaxOpusBytes) return {};
  std::vector<uint8_t> packet(kHeaderBytes + opus.size());
  std::memcpy(packet.data(), kMagic, sizeof kMagic);
  packet[4] = static_cast<uint8_t>(opus.size() & 0xFF);
  packet[5] = static_cast<uint8_t>(opus.size() >> 8);
  std::memcpy(packet.data() + kHeaderBytes, opus.data(), opus.size());
  return packet;
}

bool ParsePacket(const uint8_t* packet, size_t length, std::span<const uint8_t>* opus) {
  if (!packet || length < kHeaderBytes || std::memcmp(packet, kMagic, sizeof kMagic) != 0) return false;
  const size_t l = size_t(packet[4]) | size_t(packet[5]) << 8;
  if (l == 0 || l > kMaxOpusBytes || l != length - kHeaderBytes) return false;
  *opus = std::span<const uint8_t>(packet + kHeaderBytes, l);
  return true;
}

}  // namespace asr
