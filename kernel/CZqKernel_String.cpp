#include "kernel/CZqKernel_String.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace {

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr const char* kUtf16 = "UTF-16LE";
#else
constexpr const char* kUtf16 = "UTF-16BE";
#endif
constexpr const char* kAnsi = "CP936";
constexpr const char* kUtf8 = "UTF-8";

enum Pair { kAnsiToU16, kUtf8ToU16, kU16ToAnsi, kU16ToUtf8, kAnsiToUtf8, kUtf8ToAnsi, kPairs };

// Conversion descriptors of one thread, opened on first use and closed when
// the thread ends (iconv_t keeps shift state, so it is not shared).
class Converters {
 public:
  ~Converters() {
    for (iconv_t cd : m_cd)
      if (cd != invalid()) iconv_close(cd);
  }
  iconv_t get(Pair p) {
    static constexpr const char* kFrom[kPairs] = {kAnsi, kUtf8, kUtf16, kUtf16, kAnsi, kUtf8};
    static constexpr const char* kTo[kPairs] = {kUtf16, kUtf16, kAnsi, kUtf8, kUtf8, kAnsi};
    if (m_cd[p] == invalid()) m_cd[p] = iconv_open(kTo[p], kFrom[p]);
    return m_cd[p];
  }

 private:
  static iconv_t invalid() { return reinterpret_cast<iconv_t>(-1); }
  iconv_t m_cd[kPairs] = {invalid(), invalid(), invalid(), invalid(), invalid(), invalid()};
};

// Converts `inBytes` bytes; false on any invalid or incomplete sequence.
bool convert(Pair p, const void* in, size_t inBytes, std::string& out) {
  out.clear();
  if (inBytes == 0) return true;
  thread_local Converters converters;
  iconv_t cd = converters.get(p);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  out.resize(inBytes * 2 + 16);
  char* src = const_cast<char*>(static_cast<const char*>(in));
  size_t srcLeft = inBytes;
  size_t done = 0;
  for (;;) {
    char* dst = out.data() + done;
    size_t dstLeft = out.size() - done;
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    done = out.size() - dstLeft;
    if (r != static_cast<size_t>(-1)) {
      // Flush any shift state.
      dstLeft = out.size() - done;
      if (iconv(cd, nullptr, nullptr, &dst, &dstLeft) == static_cast<size_t>(-1)) break;
      out.resize(out.size() - dstLeft);
      return true;
    }
    if (errno != E2BIG) break;
    out.resize(out.size() * 2);
  }
  out.clear();
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  return false;
}

bool toU16(Pair p, const char* in, size_t n, std::u16string& out) {
  std::string bytes;
  out.clear();
  if (!convert(p, in, n, bytes)) return false;
  out.resize(bytes.size() / sizeof(char16_t));
  std::memcpy(out.data(), bytes.data(), out.size() * sizeof(char16_t));
  return true;
}

size_t u16len(const char16_t* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

// Length of the character starting at text[i] in code page 936: a lead byte
// 0x81-0xFE with a trail byte 0x40-0xFE (not 0x7F) is two bytes, anything
// else one.
size_t ansiCharLength(std::string_view text, size_t i) {
  auto lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x81 || lead == 0xFF || i + 1 >= text.size()) return 1;
  auto trail = static_cast<unsigned char>(text[i + 1]);
  return (trail >= 0x40 && trail <= 0xFE && trail != 0x7F) ? 2 : 1;
}

size_t utf8CharLength(std::string_view text, size_t i) {
  auto lead = static_cast<unsigned char>(text[i]);
  size_t n = lead < 0xC2 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 1;
  if (n == 1 || i + n > text.size()) return 1;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 1;
  return n;
}

template <typename CharLength>
size_t fitLength(std::string_view text, size_t maxBytes, CharLength charLength) {
  size_t i = 0;
  while (i < text.size()) {
    size_t n = charLength(text, i);
    if (i + n > maxBytes) break;
    i += n;
  }
  return i;
}

template <typename Unit>
void boundedCopy(Unit* buffer, const Unit* text, uint32_t size, size_t n) {
  if (buffer == nullptr || size == 0) return;
  if (text == nullptr) n = 0;
  if (n > size - 1) n = size - 1;
  std::memmove(buffer, text ? text : buffer, n * sizeof(Unit));
  buffer[n] = 0;
}

}  // namespace

bool CZqKernel_String::Ansi2Unicode(const char* text, std::u16string* out) {
  if (out == nullptr) return false;
  return toU16(kAnsiToU16, text, text ? std::strlen(text) : 0, *out);
}

bool CZqKernel_String::UTF82Unicode(const char* text, std::u16string* out) {
  if (out == nullptr) return false;
  return toU16(kUtf8ToU16, text, text ? std::strlen(text) : 0, *out);
}

bool CZqKernel_String::Unicode2Ansi(const char16_t* text, std::string* out) {
  if (out == nullptr) return false;
  return convert(kU16ToAnsi, text, text ? u16len(text) * sizeof(char16_t) : 0, *out);
}

bool CZqKernel_String::Unicode2UTF8(const char16_t* text, std::string* out) {
  if (out == nullptr) return false;
  return convert(kU16ToUtf8, text, text ? u16len(text) * sizeof(char16_t) : 0, *out);
}

bool CZqKernel_String::Ansi2UTF8(const char* text, std::string* out) {
  if (out == nullptr) return false;
  return convert(kAnsiToUtf8, text, text ? std::strlen(text) : 0, *out);
}

bool CZqKernel_String::UTF82Ansi(const char* text, std::string* out) {
  if (out == nullptr) return false;
  return convert(kUtf8ToAnsi, text, text ? std::strlen(text) : 0, *out);
}

std::u16string CZqKernel_String::Ansi2Unicode(std::string_view text) {
  std::u16string out;
  toU16(kAnsiToU16, text.data(), text.size(), out);
  return out;
}

std::u16string CZqKernel_String::UTF82Unicode(std::string_view text) {
  std::u16string out;
  toU16(kUtf8ToU16, text.data(), text.size(), out);
  return out;
}

std::string CZqKernel_String::Unicode2Ansi(std::u16string_view text) {
  std::string out;
  convert(kU16ToAnsi, text.data(), text.size() * sizeof(char16_t), out);
  return out;
}

std::string CZqKernel_String::Unicode2UTF8(std::u16string_view text) {
  std::string out;
  convert(kU16ToUtf8, text.data(), text.size() * sizeof(char16_t), out);
  return out;
}

std::string CZqKernel_String::Ansi2UTF8(std::string_view text) {
  std::string out;
  convert(kAnsiToUtf8, text.data(), text.size(), out);
  return out;
}

std::string CZqKernel_String::UTF82Ansi(std::string_view text) {
  std::string out;
  convert(kUtf8ToAnsi, text.data(), text.size(), out);
  return out;
}

namespace {

// Converts character by character where the whole text does not convert.
template <typename CharLength>
std::string lossy(Pair p, std::string_view text, std::string_view replacement, CharLength charLength) {
  std::string out;
  if (convert(p, text.data(), text.size(), out) || text.empty()) return out;
  out.clear();
  for (size_t i = 0; i < text.size();) {
    const size_t n = charLength(text, i);
    std::string one;
    if (static_cast<unsigned char>(text[i]) < 0x80)
      one.assign(1, text[i]);
    else if (!convert(p, text.data() + i, n, one))
      one.clear();
    out += one.empty() ? replacement : std::string_view(one);
    i += n;
  }
  return out;
}

}  // namespace

std::string CZqKernel_String::Ansi2UTF8Lossy(std::string_view text, std::string_view replacement) {
  return lossy(kAnsiToUtf8, text, replacement, ansiCharLength);
}

std::string CZqKernel_String::UTF82AnsiLossy(std::string_view text, std::string_view replacement) {
  return lossy(kUtf8ToAnsi, text, replacement, utf8CharLength);
}

void CZqKernel_String::StrCpy(char* buffer, const char* text, uint32_t size) {
  boundedCopy(buffer, text, size, text ? std::strlen(text) : 0);
}

void CZqKernel_String::StrCpy(char16_t* buffer, const char16_t* text, uint32_t size) {
  boundedCopy(buffer, text, size, text ? u16len(text) : 0);
}

size_t CZqKernel_String::AnsiFitLength(std::string_view text, size_t maxBytes) {
  return fitLength(text, maxBytes, ansiCharLength);
}

size_t CZqKernel_String::UTF8FitLength(std::string_view text, size_t maxBytes) {
  return fitLength(text, maxBytes, utf8CharLength);
}

std::string CZqKernel_String::TruncateAnsi(std::string_view text, size_t maxBytes) {
  return std::string(text.substr(0, AnsiFitLength(text, maxBytes)));
}

std::string CZqKernel_String::TruncateUTF8(std::string_view text, size_t maxBytes) {
  return std::string(text.substr(0, UTF8FitLength(text, maxBytes)));
}

void CZqKernel_String::StrCpyAnsi(char* buffer, const char* text, uint32_t size) {
  if (size == 0) return;
  std::string_view v = text ? std::string_view(text) : std::string_view();
  boundedCopy(buffer, text, size, AnsiFitLength(v, size - 1));
}

void CZqKernel_String::StrCpyUTF8(char* buffer, const char* text, uint32_t size) {
  if (size == 0) return;
  std::string_view v = text ? std::string_view(text) : std::string_view();
  boundedCopy(buffer, text, size, UTF8FitLength(v, size - 1));
}
