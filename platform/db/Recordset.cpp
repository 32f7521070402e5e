#include "db/Recordset.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace db {
namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string quoteName(const std::string& name) {
  std::string q = "\"";
  for (char c : name) {
    q += c;
    if (c == '"') q += '"';
  }
  return q + "\"";
}

bool isNumber(const Value& v, double* out) {
  switch (v.type) {
    case vt::kI1:
    case vt::kUi1:
    case vt::kI2:
    case vt::kUi2:
    case vt::kI4:
    case vt::kUi4:
    case vt::kI8:
    case vt::kUi8:
    case vt::kInt:
    case vt::kUint:
    case vt::kBool:
      *out = static_cast<double>(v.integer);
      return true;
    case vt::kCy:
      *out = static_cast<double>(v.integer) / 10000.0;
      return true;
    case vt::kR4:
    case vt::kR8:
    case vt::kDecimal:
    case vt::kDate:
      *out = v.real;
      return true;
    default:
      return false;
  }
}

std::string plainText(const Value& v) {
  if (v.isText()) return v.bytes;
  if (v.type == vt::kDate) return FormatOleDate(v.real);
  double d;
  if (isNumber(v, &d)) {
    if (d == std::floor(d) && std::fabs(d) < 1e15) return std::to_string(static_cast<int64_t>(d));
    return std::to_string(d);
  }
  return {};
}

// Three-way order of two cell values: NULL first, numbers by value, texts
// without regard to ASCII case.
int compareValues(const Value& a, const Value& b) {
  const bool an = a.isNull() || a.isEmpty(), bn = b.isNull() || b.isEmpty();
  if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
  double x, y;
  if (isNumber(a, &x) && isNumber(b, &y)) return x < y ? -1 : (x > y ? 1 : 0);
  const std::string s = lower(plainText(a)), t = lower(plainText(b));
  return s < t ? -1 : (s > t ? 1 : 0);
}

// '*' and '%' match any run, '_' and '?' one character; case-insensitive.
bool likeMatch(const std::string& text, size_t ti, const std::string& pat, size_t pi) {
  while (pi < pat.size()) {
    const char p = pat[pi];
    if (p == '*' || p == '%') {
      for (size_t k = ti; k <= text.size(); ++k) {
        if (likeMatch(text, k, pat, pi + 1)) return true;
      }
      return false;
    }
    if (ti >= text.size()) return false;
    if (p != '_' && p != '?' &&
        std::tolower(static_cast<unsigned char>(p)) != std::tolower(static_cast<unsigned char>(text[ti])))
      return false;
    ++ti;
    ++pi;
  }
  return ti == text.size();
}

struct Clause {
  long column = -1;
  std::string op;
  Value literal;
};

struct Criteria {
  // Clauses in OR-groups of AND-ed clauses.
  std::vector<std::vector<Clause>> groups;
};

class CriteriaParser {
 public:
  CriteriaParser(const std::string& text, const ResultSet& rows) : m_s(text), m_rows(rows) {}

  bool parse(Criteria* out, bool single) {
    out->groups.assign(1, {});
    for (;;) {
      Clause c;
      if (!clause(&c)) return false;
      out->groups.back().push_back(std::move(c));
      blanks();
      if (m_p == m_s.size()) return true;
      if (single) return false;
      if (word("AND")) continue;
      if (word("OR")) {
        out->groups.emplace_back();
        continue;
      }
      return false;
    }
  }

 private:
  void blanks() {
    while (m_p < m_s.size() && std::isspace(static_cast<unsigned char>(m_s[m_p]))) ++m_p;
  }
  bool word(const char* w) {
    blanks();
    const size_t n = std::char_traits<char>::length(w);
    if (m_s.size() - m_p < n || !EqualsNoCase(m_s.substr(m_p, n), w)) return false;
    if (m_p + n < m_s.size() && !std::isspace(static_cast<unsigned char>(m_s[m_p + n]))) return false;
    m_p += n;
    return true;
  }
  bool clause(Clause* c) {
    blanks();
    std::string name;
    if (m_p < m_s.size() && m_s[m_p] == '[') {
      const size_t end = m_s.find(']', m_p);
      if (end == std::string::npos) return false;
      name = m_s.substr(m_p + 1, end - m_p - 1);
      m_p = end + 1;
    } else {
      while (m_p < m_s.size() && (std::isalnum(static_cast<unsigned char>(m_s[m_p])) || m_s[m_p] == '_' ||
                                  static_cast<unsigned char>(m_s[m_p]) >= 0x80))
        ++m_p, name += m_s[m_p - 1];
    }
    c->column = m_rows.findColumn(name);
    if (c->column < 0) return false;
    blanks();
    static const char* kOps[] = {"<=", ">=", "<>", "=", "<", ">"};
    c->op.clear();
    for (const char* op : kOps) {
      const size_t n = std::char_traits<char>::length(op);
      if (m_s.compare(m_p, n, op) == 0) {
        c->op = op;
        m_p += n;
        break;
      }
    }
    if (c->op.empty()) {
      if (!word("LIKE")) return false;
      c->op = "LIKE";
    }
    blanks();
    if (m_p >= m_s.size()) return false;
    const char q = m_s[m_p];
    if (q == '\'' || q == '#') {
      std::string text;
      ++m_p;
      for (;;) {
        if (m_p >= m_s.size()) return false;
        if (m_s[m_p] == q) {
          if (q == '\'' && m_p + 1 < m_s.size() && m_s[m_p + 1] == '\'') {
            text += q;
            m_p += 2;
            continue;
          }
          ++m_p;
          break;
        }
        text += m_s[m_p++];
      }
      if (q == '#') {
        double d;
        if (!ParseDateText(text, &d)) return false;
        c->literal = Value::Date(d);
      } else {
        c->literal = Value::Text(std::move(text));
      }
      return true;
    }
    const size_t start = m_p;
    while (m_p < m_s.size() && !std::isspace(static_cast<unsigned char>(m_s[m_p]))) ++m_p;
    const std::string token = m_s.substr(start, m_p - start);
    if (EqualsNoCase(token, "NULL")) {
      c->literal = Value::Null();
      return true;
    }
    char* end = nullptr;
    const double d = std::strtod(token.c_str(), &end);
    if (token.empty() || *end) return false;
    c->literal = Value::R8(d);
    return true;
  }

  const std::string& m_s;
  const ResultSet& m_rows;
  size_t m_p = 0;
};

bool clauseMatches(const Clause& c, const std::vector<Value>& row) {
  const Value& cell = row[static_cast<size_t>(c.column)];
  if (c.literal.isNull()) {
    const bool isNull = cell.isNull() || cell.isEmpty();
    return c.op == "=" ? isNull : (c.op == "<>" ? !isNull : false);
  }
  if (c.op == "LIKE") return likeMatch(plainText(cell), 0, plainText(c.literal), 0);
  if (cell.isNull() || cell.isEmpty()) return false;
  int cmp;
  if (c.literal.type == vt::kDate) {
    double d;
    if (cell.type == vt::kDate)
      d = cell.real;
    else if (!ParseDateText(plainText(cell), &d))
      return false;
    cmp = d < c.literal.real ? -1 : (d > c.literal.real ? 1 : 0);
  } else if (c.literal.type == vt::kR8) {
    double d;
    if (!isNumber(cell, &d)) {
      char* end = nullptr;
      const std::string t = plainText(cell);
      d = std::strtod(t.c_str(), &end);
      if (t.empty() || *end) return false;
    }
    cmp = d < c.literal.real ? -1 : (d > c.literal.real ? 1 : 0);
  } else {
    cmp = compareValues(Value::Text(plainText(cell)), c.literal);
  }
  if (c.op == "=") return cmp == 0;
  if (c.op == "<>") return cmp != 0;
  if (c.op == "<") return cmp < 0;
  if (c.op == ">") return cmp > 0;
  if (c.op == "<=") return cmp <= 0;
  return cmp >= 0;
}

bool criteriaMatch(const Criteria& c, const std::vector<Value>& row) {
  for (const auto& group : c.groups) {
    if (std::all_of(group.begin(), group.end(), [&](const Clause& cl) { return clauseMatches(cl, row); }))
      return true;
  }
  return false;
}

}  // namespace

bool Recordset::open(const std::shared_ptr<Database>& database, const std::string& sql,
                     const std::vector<Value>& params, long maxRecords, bool* hadRows) {
  close();
  if (hadRows) *hadRows = false;
  if (!database) {
    m_error = "no connection";
    return false;
  }
  auto rows = std::make_shared<ResultSet>();
  bool hasColumns = false;
  if (!database->run(sql, params, rows.get(), &hasColumns, maxRecords)) {
    const auto errs = database->errors();
    m_error = errs.empty() ? "statement failed" : errs.front().description;
    return false;
  }
  m_params = params;
  m_maxRecords = maxRecords;
  if (hadRows) *hadRows = hasColumns;
  if (hasColumns)
    adopt(std::move(rows), database, sql);
  else
    m_sql = sql;
  return true;
}

void Recordset::adopt(std::shared_ptr<ResultSet> rows, std::shared_ptr<Database> database, std::string sql) {
  close();
  m_rows = std::move(rows);
  m_deleted = std::make_shared<std::vector<bool>>(m_rows->rows.size(), false);
  m_database = database;
  m_sql = std::move(sql);
  m_filter.clear();
  m_sort.clear();
  rebuildView();
  m_pos = 0;
}

void Recordset::close() {
  cancelUpdate();
  m_rows.reset();
  m_deleted.reset();
  m_view.clear();
  m_pos = 0;
}

void Recordset::rebuildView() {
  m_view.clear();
  if (!m_rows) return;
  Criteria filter;
  const bool filtered = !m_filter.empty() && CriteriaParser(m_filter, *m_rows).parse(&filter, false);
  for (size_t i = 0; i < m_rows->rows.size(); ++i) {
    if ((*m_deleted)[i]) continue;
    if (filtered && !criteriaMatch(filter, m_rows->rows[i])) continue;
    m_view.push_back(i);
  }
  if (m_sort.empty()) return;
  struct Key {
    long column;
    bool descending;
  };
  std::vector<Key> keys;
  size_t p = 0;
  while (p < m_sort.size()) {
    size_t comma = m_sort.find(',', p);
    if (comma == std::string::npos) comma = m_sort.size();
    std::string part = m_sort.substr(p, comma - p);
    p = comma + 1;
    std::vector<std::string> words;
    size_t q = 0;
    while (q < part.size()) {
      while (q < part.size() && std::isspace(static_cast<unsigned char>(part[q]))) ++q;
      size_t s = q;
      while (q < part.size() && !std::isspace(static_cast<unsigned char>(part[q]))) ++q;
      if (q > s) words.push_back(part.substr(s, q - s));
    }
    if (words.empty()) continue;
    const long col = m_rows->findColumn(words[0]);
    if (col < 0) continue;
    keys.push_back({col, words.size() > 1 && EqualsNoCase(words[1], "DESC")});
  }
  std::stable_sort(m_view.begin(), m_view.end(), [&](size_t a, size_t b) {
    for (const Key& k : keys) {
      const int c = compareValues(m_rows->rows[a][k.column], m_rows->rows[b][k.column]);
      if (c != 0) return k.descending ? c > 0 : c < 0;
    }
    return false;
  });
}

bool Recordset::bof() const { return m_rows && (m_view.empty() || m_pos < 0); }
bool Recordset::eof() const {
  return m_rows && (m_view.empty() || m_pos >= static_cast<long>(m_view.size()));
}

bool Recordset::commitPendingEdit() { return m_edit == kEditNone || update(); }

bool Recordset::moveFirst() {
  if (!m_rows || !commitPendingEdit()) return false;
  m_pos = 0;
  return true;
}

bool Recordset::moveLast() {
  if (!m_rows || !commitPendingEdit()) return false;
  m_pos = m_view.empty() ? 0 : static_cast<long>(m_view.size()) - 1;
  return true;
}

bool Recordset::moveNext() {
  if (!m_rows || eof() || !commitPendingEdit()) return false;
  ++m_pos;
  return true;
}

bool Recordset::movePrevious() {
  if (!m_rows || bof() || !commitPendingEdit()) return false;
  --m_pos;
  return true;
}

bool Recordset::move(long count, long startBookmark) {
  if (!m_rows || !commitPendingEdit()) return false;
  long from = m_pos;
  if (startBookmark > 0) {
    auto it = std::find(m_view.begin(), m_view.end(), static_cast<size_t>(startBookmark - 1));
    if (it == m_view.end()) return false;
    from = static_cast<long>(it - m_view.begin());
  } else if (bof() || eof()) {
    if (count != 0) return false;
  }
  const long target = from + count;
  if (target < -1 || target > static_cast<long>(m_view.size())) return false;
  m_pos = target;
  return true;
}

long Recordset::recordCount() const { return m_rows ? static_cast<long>(m_view.size()) : -1; }

long Recordset::absolutePosition() const {
  if (!m_rows) return kPosUnknown;
  if (m_view.empty()) return kPosUnknown;
  if (m_pos < 0) return kPosBof;
  if (m_pos >= static_cast<long>(m_view.size())) return kPosEof;
  return m_pos + 1;
}

bool Recordset::setAbsolutePosition(long position) {
  if (!m_rows || position < 1 || position > static_cast<long>(m_view.size()) || !commitPendingEdit())
    return false;
  m_pos = position - 1;
  return true;
}

bool Recordset::setPageSize(long size) {
  if (size < 1) return false;
  m_pageSize = size;
  return true;
}

long Recordset::pageCount() const {
  if (!m_rows) return -1;
  return (static_cast<long>(m_view.size()) + m_pageSize - 1) / m_pageSize;
}

long Recordset::absolutePage() const {
  const long p = absolutePosition();
  return p > 0 ? (p - 1) / m_pageSize + 1 : p;
}

bool Recordset::setAbsolutePage(long page) {
  if (page < 1 || page > pageCount()) return false;
  return setAbsolutePosition((page - 1) * m_pageSize + 1);
}

long Recordset::columnCount() const { return m_rows ? static_cast<long>(m_rows->columns.size()) : -1; }

const Column* Recordset::column(long index) const {
  if (!m_rows || index < 0 || index >= static_cast<long>(m_rows->columns.size())) return nullptr;
  return &m_rows->columns[static_cast<size_t>(index)];
}

long Recordset::findColumn(const std::string& name) const { return m_rows ? m_rows->findColumn(name) : -1; }

bool Recordset::currentRow(size_t* storageIndex) const {
  if (!m_rows || m_pos < 0 || m_pos >= static_cast<long>(m_view.size())) return false;
  *storageIndex = m_view[static_cast<size_t>(m_pos)];
  return true;
}

const Value* Recordset::value(long index) const {
  if (!column(index)) return nullptr;
  if (m_edit != kEditNone) return &m_pending[static_cast<size_t>(index)];
  size_t row;
  if (!currentRow(&row)) return nullptr;
  return &m_rows->rows[row][static_cast<size_t>(index)];
}

bool Recordset::updatable() const { return m_rows && m_rows->updatable() && !m_database.expired(); }

bool Recordset::setValue(long index, const Value& v) {
  if (!updatable() || !column(index)) return false;
  if (m_edit == kEditNone) {
    size_t row;
    if (!currentRow(&row)) return false;
    m_pending = m_rows->rows[row];
    m_changed.assign(m_pending.size(), false);
    m_edit = kEditInProgress;
  }
  if (static_cast<long>(index) == m_rows->keyColumn) return false;  // the key is the database's
  m_pending[static_cast<size_t>(index)] = v;
  m_changed[static_cast<size_t>(index)] = true;
  return true;
}

bool Recordset::addNew() {
  if (!updatable() || !commitPendingEdit()) return false;
  m_pending.assign(m_rows->columns.size(), Value::Null());
  m_changed.assign(m_pending.size(), false);
  m_edit = kEditAdd;
  return true;
}

bool Recordset::rereadRow(Database& d, int64_t key, std::vector<Value>* row) {
  std::string sql = "SELECT ";
  for (size_t i = 0; i < m_rows->columns.size(); ++i) {
    sql +=
        (i ? ", " : "") + quoteName(m_rows->columns[i].origin) + " AS " + quoteName(m_rows->columns[i].name);
  }
  sql += " FROM " + quoteName(m_rows->table) + " WHERE " +
         quoteName(m_rows->columns[m_rows->keyColumn].origin) + " = ?";
  ResultSet fresh;
  if (!d.run(sql, {Value::I8(key)}, &fresh, nullptr) || fresh.rows.size() != 1) return false;
  *row = std::move(fresh.rows.front());
  return true;
}

bool Recordset::update() {
  if (m_edit == kEditNone) return m_rows != nullptr;
  auto d = m_database.lock();
  if (!d || !m_rows) {
    cancelUpdate();
    return false;
  }
  std::vector<Value> values;
  std::string sql;
  int64_t key = 0;
  const auto& cols = m_rows->columns;
  if (m_edit == kEditAdd) {
    std::string names, marks;
    for (size_t i = 0; i < cols.size(); ++i) {
      if (!m_changed[i]) continue;
      names += (names.empty() ? "" : ", ") + quoteName(cols[i].origin);
      marks += marks.empty() ? "?" : ", ?";
      values.push_back(m_pending[i]);
    }
    sql = "INSERT INTO " + quoteName(m_rows->table) +
          (names.empty() ? " DEFAULT VALUES" : " (" + names + ") VALUES (" + marks + ")");
  } else {
    std::string sets;
    for (size_t i = 0; i < cols.size(); ++i) {
      if (!m_changed[i]) continue;
      sets += (sets.empty() ? "" : ", ") + quoteName(cols[i].origin) + " = ?";
      values.push_back(m_pending[i]);
    }
    key = m_pending[static_cast<size_t>(m_rows->keyColumn)].integer;
    if (sets.empty()) {
      cancelUpdate();
      return true;
    }
    sql = "UPDATE " + quoteName(m_rows->table) + " SET " + sets + " WHERE " +
          quoteName(cols[static_cast<size_t>(m_rows->keyColumn)].origin) + " = ?";
    values.push_back(Value::I8(key));
  }
  if (!d->run(sql, values, nullptr, nullptr)) {
    const auto errs = d->errors();
    m_error = errs.empty() ? "update failed" : errs.front().description;
    cancelUpdate();
    return false;
  }
  if (m_edit == kEditAdd) key = d->lastInsertId();
  std::vector<Value> row;
  if (!rereadRow(*d, key, &row)) row = m_pending;
  if (m_edit == kEditAdd) {
    m_rows->rows.push_back(std::move(row));
    m_deleted->push_back(false);
    m_view.push_back(m_rows->rows.size() - 1);
    m_pos = static_cast<long>(m_view.size()) - 1;
  } else {
    size_t at;
    if (currentRow(&at)) m_rows->rows[at] = std::move(row);
  }
  m_edit = kEditNone;
  m_pending.clear();
  m_changed.clear();
  return true;
}

void Recordset::cancelUpdate() {
  m_edit = kEditNone;
  m_pending.clear();
  m_changed.clear();
}

bool Recordset::deleteCurrent() {
  size_t row;
  auto d = m_database.lock();
  if (!updatable() || !d || !currentRow(&row)) return false;
  cancelUpdate();
  const auto& cols = m_rows->columns;
  const std::string sql = "DELETE FROM " + quoteName(m_rows->table) + " WHERE " +
                          quoteName(cols[static_cast<size_t>(m_rows->keyColumn)].origin) + " = ?";
  if (!d->run(sql, {Value::I8(m_rows->rows[row][static_cast<size_t>(m_rows->keyColumn)].integer)}, nullptr,
              nullptr))
    return false;
  (*m_deleted)[row] = true;
  m_view.erase(m_view.begin() + m_pos);
  return true;
}

bool Recordset::requery() {
  auto d = m_database.lock();
  if (!d || m_sql.empty()) return false;
  const std::string sql = m_sql;
  const auto params = m_params;
  const std::string filter = m_filter, sort = m_sort;
  bool hadRows = false;
  if (!open(d, sql, params, m_maxRecords, &hadRows) || !hadRows) return false;
  m_filter = filter;
  m_sort = sort;
  rebuildView();
  return true;
}

long Recordset::bookmark() const {
  size_t row;
  return currentRow(&row) ? static_cast<long>(row) + 1 : 0;
}

bool Recordset::setBookmark(long bookmark) {
  if (!m_rows || bookmark < 1) return false;
  auto it = std::find(m_view.begin(), m_view.end(), static_cast<size_t>(bookmark - 1));
  if (it == m_view.end() || !commitPendingEdit()) return false;
  m_pos = static_cast<long>(it - m_view.begin());
  return true;
}

bool Recordset::find(const std::string& criteria, long skip, long direction, long startBookmark) {
  if (!m_rows) return false;
  Criteria c;
  if (!CriteriaParser(criteria, *m_rows).parse(&c, true)) {
    m_error = "criteria cannot be read";
    return false;
  }
  if (!commitPendingEdit()) return false;
  long from = m_pos;
  if (startBookmark > 0) {
    auto it = std::find(m_view.begin(), m_view.end(), static_cast<size_t>(startBookmark - 1));
    if (it == m_view.end()) return false;
    from = static_cast<long>(it - m_view.begin());
  }
  const long step = direction < 0 ? -1 : 1;
  const long n = static_cast<long>(m_view.size());
  for (long i = from + skip * step; i >= 0 && i < n; i += step) {
    if (criteriaMatch(c, m_rows->rows[m_view[static_cast<size_t>(i)]])) {
      m_pos = i;
      return true;
    }
  }
  m_pos = step > 0 ? n : -1;
  return false;
}

bool Recordset::setFilter(const std::string& filter) {
  if (!m_rows) return false;
  if (!filter.empty()) {
    Criteria c;
    if (!CriteriaParser(filter, *m_rows).parse(&c, false)) return false;
  }
  if (!commitPendingEdit()) return false;
  m_filter = filter;
  rebuildView();
  m_pos = 0;
  return true;
}

bool Recordset::setSort(const std::string& sort) {
  if (!m_rows || !commitPendingEdit()) return false;
  const long bm = bookmark();
  m_sort = sort;
  rebuildView();
  m_pos = 0;
  if (bm > 0) setBookmark(bm);
  return true;
}

std::shared_ptr<Recordset> Recordset::clone() const {
  if (!m_rows) return nullptr;
  auto c = std::make_shared<Recordset>();
  c->m_rows = m_rows;
  c->m_deleted = m_deleted;
  c->m_database = m_database;
  c->m_sql = m_sql;
  c->m_params = m_params;
  c->m_maxRecords = m_maxRecords;
  c->rebuildView();
  c->m_pos = 0;
  return c;
}

}  // namespace db
