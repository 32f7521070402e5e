// Text conversions between the ANSI code page of the peers (code page 936,
// GBK), UTF-8 and UTF-16, and bounded copies into fixed buffers.
//
// Wide text is UTF-16 (char16_t): it crosses wires and files, where the
// 32-bit wchar_t of this platform would not fit. A conversion that meets an
// invalid or incomplete sequence gives an empty result and returns false;
// empty input gives an empty result and returns true.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CZqKernel_String {
 public:
  // Texts taken up to their terminator; a null text counts as empty.
  static bool Ansi2Unicode(const char* text, std::u16string* out);
  static bool UTF82Unicode(const char* text, std::u16string* out);
  static bool Unicode2Ansi(const char16_t* text, std::string* out);
  static bool Unicode2UTF8(const char16_t* text, std::string* out);
  static bool Ansi2UTF8(const char* text, std::string* out);
  static bool UTF82Ansi(const char* text, std::string* out);

  // The same over whole views (embedded NULs are converted too); empty on
  // failure.
  static std::u16string Ansi2Unicode(std::string_view text);
  static std::u16string UTF82Unicode(std::string_view text);
  static std::string Unicode2Ansi(std::u16string_view text);
  static std::string Unicode2UTF8(std::u16string_view text);
  static std::string Ansi2UTF8(std::string_view text);
  static std::string UTF82Ansi(std::string_view text);

  // The same keeping what converts: each character (or stray byte) that has
  // no form in the other encoding becomes `replacement`. For texts typed by
  // users and texts from peers, where one odd character must not lose the
  // rest.
  static std::string Ansi2UTF8Lossy(std::string_view text, std::string_view replacement = "?");
  static std::string UTF82AnsiLossy(std::string_view text, std::string_view replacement = "?");

  // Bounded copy: with size 0 nothing is written; otherwise
  // min(length, size - 1) units are copied and terminated. May cut a
  // multi-byte character; the fixed-width record fields use StrCpyAnsi or
  // StrCpyUTF8 below instead.
  static void StrCpy(char* buffer, const char* text, uint32_t size);
  static void StrCpy(char16_t* buffer, const char16_t* text, uint32_t size);

  // Cutting byte strings to a byte budget without splitting a character.
  // *FitLength: length of the longest prefix of at most `maxBytes` bytes
  // that ends on a character boundary. A byte that does not start a valid
  // character counts as a character of its own.
  static size_t AnsiFitLength(std::string_view text, size_t maxBytes);
  static size_t UTF8FitLength(std::string_view text, size_t maxBytes);
  static std::string TruncateAnsi(std::string_view text, size_t maxBytes);
  static std::string TruncateUTF8(std::string_view text, size_t maxBytes);
  // StrCpy into a field of `size` bytes keeping whole characters: at most
  // size - 1 bytes and a terminator; with size 0 nothing is written.
  static void StrCpyAnsi(char* buffer, const char* text, uint32_t size);
  static void StrCpyUTF8(char* buffer, const char* text, uint32_t size);
};
