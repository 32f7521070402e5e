// The Base64 codec of the saved password in Client.ini: the standard
// alphabet with '=' padding. Decoding stops at the first character outside
// the alphabet and '='; a short group, a group with more than two '=' or a
// character after '=' ends it with an error, and what was decoded before
// stays.
#pragma once

#include <string>
#include <string_view>

namespace base64 {

std::string Encode(std::string_view bytes);
// The decoded bytes; *ok (when given) is false when decoding ended with an error.
std::string Decode(std::string_view text, bool* ok = nullptr);

}  // namespace base64
