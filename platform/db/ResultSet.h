// The rows of one statement, read whole when it ran: column descriptions in
// the ADO numbering and one vector of values per row. Keeping the rows in
// memory gives the static cursor of the ADO record set for free (counts,
// moving both ways, bookmarks, searching, filtering and sorting).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/Value.h"

namespace db {

// Column types in the ADO numbering.
namespace adotype {
constexpr int kEmpty = 0;
constexpr int kSmallInt = 2;
constexpr int kInteger = 3;
constexpr int kSingle = 4;
constexpr int kDouble = 5;
constexpr int kCurrency = 6;
constexpr int kDate = 7;
constexpr int kBoolean = 11;
constexpr int kTinyInt = 16;
constexpr int kUnsignedTinyInt = 17;
constexpr int kBigInt = 20;
constexpr int kVarWChar = 202;
constexpr int kLongVarWChar = 203;
constexpr int kLongVarBinary = 205;
}  // namespace adotype

// Field attribute bits in the ADO numbering.
namespace fieldattr {
constexpr long kUpdatable = 0x4;
constexpr long kUnknownUpdatable = 0x8;
constexpr long kFixed = 0x10;
constexpr long kIsNullable = 0x20;
constexpr long kMayBeNull = 0x40;
constexpr long kLong = 0x80;
constexpr long kRowId = 0x100;
constexpr long kKeyColumn = 0x8000;
}  // namespace fieldattr

struct Column {
  std::string name;      // as the statement names it
  std::string declType;  // declared type of the table column, empty for expressions
  std::string table;     // table the column comes from, empty for expressions
  std::string origin;    // the table's own name of the column
  int adoType = adotype::kVarWChar;
  long definedSize = 0;
  long attributes = 0;
  bool primaryKey = false;  // the table's integer key (its row id)
};

// Maps a declared SQLite type to the ADO type, its size and attribute bits.
void DescribeDeclaredType(const std::string& declType, int* adoType, long* definedSize, long* attributes);

struct ResultSet {
  std::vector<Column> columns;
  std::vector<std::vector<Value>> rows;
  // The one table every column comes from, with the index of its key
  // column among the columns; empty / -1 when the rows cannot be written
  // back (a join, an expression, a table without an integer key).
  std::string table;
  int keyColumn = -1;
  bool truncated = false;  // stopped at the row limit

  // Index of the column named `name`, without regard to ASCII case; -1 when none.
  int findColumn(const std::string& name) const;
  bool updatable() const { return !table.empty() && keyColumn >= 0; }
};

// ASCII case-insensitive equality, as the provider compares names.
bool EqualsNoCase(const std::string& a, const std::string& b);

}  // namespace db
