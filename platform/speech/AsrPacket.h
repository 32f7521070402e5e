// The packet of 40 ms of speech that the client hands the recognition
// library: "opus", the opus packet's length L (16-bit little-endian) and
// the L bytes. Built by the client, read by the library, here once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace asr {

constexpr size_t kHeaderBytes = 6;
constexpr size_t kMaxOpusBytes = 4000;
constexpr int kPacketSamples = 640;  // 40 ms at 16 kHz
constexpr int kRateHz = 16000;

// The packet of `opus` (1 to kMaxOpusBytes bytes); empty for any other size.
std::vector<uint8_t> BuildPacket(std::span<const uint8_t> opus);

// The opus packet inside `packet` of `length` bytes: false, and `opus`
// untouched, unless the packet starts with "opus" and is exactly 6 + L
// bytes with 1 <= L <= kMaxOpusBytes.
bool ParsePacket(const uint8_t* packet, size_t length, std::span<const uint8_t>* opus);

}  // namespace asr
