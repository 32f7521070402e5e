// Character boundaries in byte texts of the two encodings the files hold:
// UTF-8 and code page 936 (GBK: a lead byte 0x81-0xFE starts a two-byte
// character). Used where a text is cut to a byte limit or converted.
#pragma once

#include <cstddef>
#include <string_view>

namespace textbytes {

inline bool IsGbkLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// Length of the well-formed UTF-8 sequence at `s[i]`, 0 when there is none.
std::size_t Utf8Length(std::string_view s, std::size_t i);

bool IsUtf8(std::string_view s);

// The longest prefix of at most `maxBytes` that ends on a character
// boundary: of UTF-8 when the whole text is UTF-8, else of code page 936.
std::size_t CutLength(std::string_view s, std::size_t maxBytes);

}  // namespace textbytes
