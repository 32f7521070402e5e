// Rooms and users made from the server's command line, through the same
// administration operations as the pages and with the checks the pages
// make before they add one: a name is not empty and no row has it in any
// letter case, a password fits 22 code page 936 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "diz/management/CAdminDatabase.h"

namespace admincommands {

// The longest password the pages take, in code page 936 bytes.
constexpr size_t kMaxPasswordBytes = 22;
// Bytes of a UTF-8 text in code page 936 (a Chinese character counts two);
// a text without a code page 936 form counts its UTF-8 bytes.
size_t GbkBytes(const std::string& utf8);

// The new row's id, or 0 with the reason in `error`.
struct Made {
  int32_t id = 0;
  std::string error;
};

// A room open to everyone on every day, with the widest video and file
// bandwidths the page offers; a password makes it ask for one.
Made AddRoom(CAdminDatabase& admin, const std::string& name, const std::string& password);
// A user of no department; `roomId` 0 binds it to no room, otherwise to
// that room, which must exist.
Made AddUser(CAdminDatabase& admin, const std::string& name, const std::string& password, int32_t roomId,
             bool chairman);

}  // namespace admincommands
