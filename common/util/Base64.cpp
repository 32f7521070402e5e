#include "common/util/Base64.h"

namespace base64 {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

int Sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

std::string Encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                       static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out.push_back(kAlphabet[(v >> s) & 63]);
  }
  const size_t rest = bytes.size() - i;
  if (rest > 0) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(rest == 2 ? kAlphabet[(v >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

std::string Decode(std::string_view text, bool* ok) {
  std::string out;
  if (ok) *ok = true;
  // Only the characters up to the first one outside the alphabet and '='.
  size_t end = 0;
  while (end < text.size() && (Sextet(text[end]) >= 0 || text[end] == '=')) ++end;
  for (size_t i = 0; i < end; i += 4) {
    if (end - i < 4) {
      if (ok) *ok = false;
      break;
    }
    int pads = 0;
    unsigned v = 0;
    bool bad = false;
    for (size_t k = 0; k < 4; ++k) {
      const char c = text[i + k];
      if (c == '=') {
        ++pads;
        v <<= 6;
      } else if (pads > 0) {
        bad = true;  // a character after '='
      } else {
        v = v << 6 | static_cast<unsigned>(Sextet(c));
      }
    }
    if (bad || pads > 2) {
      if (ok) *ok = false;
      break;
    }
    out.push_back(static_cast<char>(v >> 16));
    if (pads < 2) out.push_back(static_cast<char>(v >> 8 & 255));
    if (pads < 1) out.push_back(static_cast<char>(v & 255));
  }
  return out;
}

}  // namespace base64
