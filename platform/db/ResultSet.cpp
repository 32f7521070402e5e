#include "db/ResultSet.h"

#include <cctype>
#include <cstdlib>

namespace db {
namespace {

std::string upper(const std::string& s) {
  std::string u = s;
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

bool contains(const std::string& hay, const char* needle) { return hay.find(needle) != std::string::npos; }

}  // namespace

bool EqualsNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

void DescribeDeclaredType(const std::string& declType, int* adoType, long* definedSize, long* attributes) {
  const std::string t = upper(declType);
  long size = 0;
  if (auto open = t.find('('); open != std::string::npos)
    size = std::strtol(t.c_str() + open + 1, nullptr, 10);
  long attr = 0;
  int type;
  if (contains(t, "MEMO") || contains(t, "LONGTEXT") || contains(t, "CLOB")) {
    type = adotype::kLongVarWChar;
    size = 536870910;
    attr |= fieldattr::kLong;
  } else if (contains(t, "BLOB") || contains(t, "BINARY") || contains(t, "OLEOBJECT") ||
             contains(t, "IMAGE")) {
    type = adotype::kLongVarBinary;
    size = 1073741823;
    attr |= fieldattr::kLong;
  } else if (contains(t, "DATE") || contains(t, "TIME")) {
    type = adotype::kDate;
    size = 8;
    attr |= fieldattr::kFixed;
  } else if (contains(t, "BOOL") || t == "BIT" || contains(t, "YESNO")) {
    type = adotype::kBoolean;
    size = 2;
    attr |= fieldattr::kFixed;
  } else if (contains(t, "CURRENCY") || contains(t, "MONEY")) {
    type = adotype::kCurrency;
    size = 8;
    attr |= fieldattr::kFixed;
  } else if (contains(t, "BIGINT") || contains(t, "INT64")) {
    type = adotype::kBigInt;
    size = 8;
    attr |= fieldattr::kFixed;
  } else if (contains(t, "SMALLINT") || contains(t, "SHORT")) {
    type = adotype::kSmallInt;
    size = 2;
    attr |= fieldattr::kFixed;
  } else if (contains(t, "TINYINT") || t == "BYTE") {
    type = adotype::kUnsignedTinyInt;
    size = 1;
    attr |= fieldattr::kFixed;
  } else if (contains(t, "INT") || contains(t, "LONG") || contains(t, "COUNTER")) {
    type = adotype::kInteger;
    size = 4;
    attr |= fieldattr::kFixed;
  } else if (contains(t, "REAL") && !contains(t, "DOUBLE")) {
    type = adotype::kSingle;
    size = 4;
    attr |= fieldattr::kFixed;
  } else if (contains(t, "DOUBLE") || contains(t, "FLOA") || contains(t, "NUMERIC") ||
             contains(t, "DECIMAL")) {
    type = adotype::kDouble;
    size = 8;
    attr |= fieldattr::kFixed;
  } else {
    // TEXT, VARCHAR(n), CHAR(n) and untyped columns read as text.
    type = adotype::kVarWChar;
    if (size <= 0) size = 255;
  }
  *adoType = type;
  *definedSize = size;
  *attributes = attr;
}

int ResultSet::findColumn(const std::string& name) const {
  for (size_t i = 0; i < columns.size(); ++i) {
    if (EqualsNoCase(columns[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace db
