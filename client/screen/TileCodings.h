// The screen tile coder's lossless codings of a byte string and their
// decoders: an order-0 Huffman code whose tree travels with the data, and
// a bit-packed run-length code (9-bit literals, 19-bit runs of 2..1023).
// Both pack their bits most significant first into little-endian 32-bit
// words. Decoders check every size and index against the input before
// they use it and refuse what does not add up.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace screen {

// Huffman block: u32 n, u16 k, k u16 tree entries (triples: id, first
// child, second child; leaves 0..255, placeholder 256, inner ids 1000...,
// the root last), then the code bits. `out` is replaced; its size is the
// coded size (6 + 2k + 4w).
void HuffmanEncode(std::span<const uint8_t> data, std::vector<uint8_t>& out);
// The coded size HuffmanEncode would give, without coding.
size_t HuffmanCodedSize(std::span<const uint8_t> data);
// False on damaged input or when n exceeds `limit`.
bool HuffmanDecode(std::span<const uint8_t> block, std::vector<uint8_t>& out, size_t limit);

// Run-length block: u32 n, then the codes.
void RunLengthEncode(std::span<const uint8_t> data, std::vector<uint8_t>& out);
bool RunLengthDecode(std::span<const uint8_t> block, std::vector<uint8_t>& out, size_t limit);

}  // namespace screen
