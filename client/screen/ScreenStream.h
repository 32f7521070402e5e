// The screen stream's record (media kind 73 on the screen connection) and
// the rules both ends share: the capture size a source is rounded to, and
// the sequence numbers, which wrap to 1 after 0x7FFFFFFD.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace screen {

inline constexpr int32_t kLastSequence = 0x7FFFFFFD;
inline constexpr size_t kStreamHead = 40;

// Width down to a multiple of 16 (1366 -> 1360).
constexpr int CaptureWidth(int sourceWidth) { return sourceWidth / 16 * 16; }
// Height down to a multiple of 16, plus 4 when it was not one
// (1080 -> 1076, 900 -> 900, 768 -> 768).
constexpr int CaptureHeight(int sourceHeight) {
  return sourceHeight / 16 * 16 + (sourceHeight % 16 != 0 ? 4 : 0);
}
constexpr int32_t NextSequence(int32_t last) { return last >= kLastSequence ? 1 : last + 1; }

// Operation 3, kind 73, codec tag 0 (rows bottom-up), the key flag, the
// sequence, the sharer's name (UTF-8, cut to 29 GBK bytes and a zero),
// then the encoded picture.
std::vector<uint8_t> MakeScreenStreamRecord(int32_t sequence, bool keyFrame, const std::string& sharer,
                                            std::span<const uint8_t> payload);

}  // namespace screen
