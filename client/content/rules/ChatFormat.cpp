#include "client/content/rules/ChatFormat.h"

#include <algorithm>
#include <cstring>

#include "kernel/CZqKernel_String.h"

namespace chatformat {
namespace {

constexpr uint32_t kStandardMask = kMaskSize | kMaskColour | kMaskFace | kMaskOffset;

}  // namespace

CharFormat Make(uint32_t mask, uint32_t effects, int32_t twips, uint32_t colour, const std::string& face) {
  CharFormat f;
  std::memset(&f, 0, sizeof f);
  f.cbSize = sizeof(CharFormat);
  f.dwMask = mask;
  f.dwEffects = effects;
  f.yHeight = twips;
  f.crTextColor = colour;
  f.bCharSet = kGb2312CharSet;
  SetTerminatedText(f.szFaceName, CZqKernel_String::UTF82Ansi(face));
  return f;
}

CharFormat SystemFormat() { return Make(kStandardMask, 0, 200, Rgb(16, 87, 151), "宋体"); }

CharFormat NormalFormat() { return Make(kStandardMask, 0, 200, Rgb(0, 0, 0), "宋体"); }

CharFormat LinkFormat() {
  return Make(kStandardMask | kMaskUnderline, kUnderline, 200, Rgb(255, 0, 0), "宋体");
}

std::string FaceOf(const CharFormat& format) {
  return CZqKernel_String::Ansi2UTF8(
      std::string_view(format.szFaceName, ::strnlen(format.szFaceName, sizeof format.szFaceName)));
}

std::optional<CharFormat> CheckReceived(const CharFormat& in) {
  if (in.cbSize != sizeof(CharFormat)) return std::nullopt;
  CharFormat f = in;
  // Named as "no link, not protected": the line never takes those from
  // the text before it.
  f.dwEffects &= ~(kLink | kProtected);
  const size_t length = ::strnlen(f.szFaceName, sizeof f.szFaceName);
  std::string face(f.szFaceName, length);
  if (length == sizeof f.szFaceName) face.resize(GbkFitLength(face, sizeof f.szFaceName - 1));
  if (!face.empty() && CZqKernel_String::Ansi2UTF8(face).empty()) face.clear();
  if (face.empty()) f.dwMask &= ~kMaskFace;
  std::memset(f.szFaceName, 0, sizeof f.szFaceName);
  std::memcpy(f.szFaceName, face.data(), face.size());
  f.yHeight = std::clamp(f.yHeight, kMinTwips, kMaxTwips);
  return f;
}

}  // namespace chatformat
