// The character formats of the chat: the mask and effect bits of the
// CHARFORMAT block that travels in every chat line, the formats the
// window writes with (system lines, questions and their answer links, the
// input box's start), and the check a received format passes before the
// window applies it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/records/ProtocolRecords.h"

namespace chatformat {

// dwMask bits.
constexpr uint32_t kMaskBold = 0x00000001;
constexpr uint32_t kMaskItalic = 0x00000002;
constexpr uint32_t kMaskUnderline = 0x00000004;
constexpr uint32_t kMaskStrikeOut = 0x00000008;
constexpr uint32_t kMaskProtected = 0x00000010;
constexpr uint32_t kMaskLink = 0x00000020;
constexpr uint32_t kMaskCharSet = 0x08000000;
constexpr uint32_t kMaskOffset = 0x10000000;
constexpr uint32_t kMaskFace = 0x20000000;
constexpr uint32_t kMaskColour = 0x40000000;
constexpr uint32_t kMaskSize = 0x80000000;
// Every attribute a rich edit reports for a uniform selection.
constexpr uint32_t kMaskAll = 0xF800003F;

// dwEffects bits.
constexpr uint32_t kBold = 0x00000001;
constexpr uint32_t kItalic = 0x00000002;
constexpr uint32_t kUnderline = 0x00000004;
constexpr uint32_t kStrikeOut = 0x00000008;
constexpr uint32_t kProtected = 0x00000010;
constexpr uint32_t kLink = 0x00000020;
constexpr uint32_t kAutoColour = 0x40000000;

constexpr uint8_t kGb2312CharSet = 134;
// Heights a received format may ask for: 6 to 72 points.
constexpr int32_t kMinTwips = 120;
constexpr int32_t kMaxTwips = 1440;

// COLORREF from red, green and blue.
constexpr uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) { return r | g << 8 | uint32_t(b) << 16; }

// A format with the given mask, effects, height, colour and face (UTF-8).
CharFormat Make(uint32_t mask, uint32_t effects, int32_t twips, uint32_t colour, const std::string& face);
// "宋体", 200 twips, RGB(16, 87, 151): system lines and answered questions.
CharFormat SystemFormat();
// "宋体", 200 twips, black: the question text and the input box's start.
CharFormat NormalFormat();
// The answer links: underlined, red, 200 twips, "宋体".
CharFormat LinkFormat();

// The face name as UTF-8 (empty when it is not valid GBK).
std::string FaceOf(const CharFormat& format);

// A format from the wire, made safe to apply: nullopt when its size field
// is not 60 (the line is then shown in the display's own format); the link
// and protected effects are cleared, a face without its terminator is cut to
// the whole characters of 31 bytes and one that is not GBK is dropped, the
// height is held to 6-72 points.
std::optional<CharFormat> CheckReceived(const CharFormat& format);

}  // namespace chatformat
