#include "db/JetSql.h"

#include <cctype>

#include "db/ResultSet.h"

namespace db {

std::string RewriteJetSql(const std::string& sql) {
  static const std::string kIdentity = "@@IDENTITY";
  std::string out;
  out.reserve(sql.size());
  char quote = 0;
  for (size_t i = 0; i < sql.size(); ++i) {
    const char c = sql[i];
    if (quote) {
      out += c;
      if (c == quote) quote = 0;  // a doubled quote re-opens on the next character
      continue;
    }
    if (c == '\'' || c == '"' || c == '`') {
      quote = c;
      out += c;
      continue;
    }
    if (c == '[') {
      quote = ']';
      out += c;
      continue;
    }
    if (c == '@' && sql.size() - i >= kIdentity.size() &&
        EqualsNoCase(sql.substr(i, kIdentity.size()), kIdentity)) {
      const size_t end = i + kIdentity.size();
      const bool wordEnds =
          end == sql.size() || !(std::isalnum(static_cast<unsigned char>(sql[end])) || sql[end] == '_');
      if (wordEnds) {
        out += "last_insert_rowid()";
        i = end - 1;
        continue;
      }
    }
    out += c;
  }
  return out;
}

}  // namespace db
