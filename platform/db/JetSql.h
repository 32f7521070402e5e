// The few words of the server's statements that the file database spells
// differently: `@@IDENTITY` (the key of the last insert on this connection).
#pragma once

#include <string>

namespace db {

// Replaces `@@IDENTITY` (any letter case) outside quoted texts and quoted
// names with `last_insert_rowid()`; everything else stays as written.
std::string RewriteJetSql(const std::string& sql);

}  // namespace db
