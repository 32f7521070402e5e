// Standard Base64 with '=' padding and no line breaks: the saved password in
// Client.ini and the notes in the server's database. Decode follows the
// client's rules: it stops at the first character outside the alphabet and
// '='; a short group, a group with more than two '=' or a character after
// '=' ends it with an error, and what was decoded before stays.
#pragma once

#include <string>
#include <string_view>

namespace base64 {

// The value 0-63 of an alphabet character; -1 for any other.
int Sextet(char c);

std::string Encode(std::string_view bytes);
// The decoded bytes; *ok (when given) is false when decoding ended with an error.
std::string Decode(std::string_view text, bool* ok = nullptr);

}  // namespace base64
