// The readers of a row's fields that every store of the server uses: texts
// as stored (UTF-8) or as on the wire (code page 936), and whole numbers.
// Numbers read as text are decimal, dates "%Y-%m-%d %H:%M:%S", NULL the
// empty text; a field that is missing reads as empty or 0.
#pragma once

#include <cstdint>
#include <string>

#include "common/ado/AdoVariant.h"
#include "common/ado/CAdoRecordSet.h"

namespace rows {

inline std::string Text(const CAdoRecordSet& rs, const char* name) {
  AdoValue v;
  if (!rs.GetFieldValue(name, v)) return {};
  return v.isText() ? v.bytes : AdoVariantToString(v);
}

inline std::string WireText(const CAdoRecordSet& rs, const char* name) {
  AdoValue v;
  if (!rs.GetFieldValue(name, v)) return {};
  return AdoVariantToString(v);
}

inline int32_t Number(const CAdoRecordSet& rs, const char* name) {
  long out = 0;
  rs.GetFieldLong(name, out);
  return static_cast<int32_t>(out);
}

}  // namespace rows
