#include "db/Database.h"

#include <sqlite3.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "db/JetSql.h"

namespace db {
namespace {

struct StmtCloser {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtCloser>;

struct DbCloser {
  void operator()(sqlite3* d) const { sqlite3_close_v2(d); }
};
using Handle = std::unique_ptr<sqlite3, DbCloser>;

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool onlyBlanks(const char* p) {
  for (; p && *p; ++p) {
    if (!std::isspace(static_cast<unsigned char>(*p)) && *p != ';') return false;
  }
  return true;
}

int bindValue(sqlite3_stmt* s, int index, const Value& v) {
  switch (v.type) {
    case vt::kEmpty:
    case vt::kNull:
      return sqlite3_bind_null(s, index);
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
      return sqlite3_bind_int64(s, index, v.integer);
    case vt::kCy:
      return sqlite3_bind_double(s, index, static_cast<double>(v.integer) / 10000.0);
    case vt::kR4:
    case vt::kR8:
    case vt::kDecimal:
      return sqlite3_bind_double(s, index, v.real);
    case vt::kDate: {
      std::string text = FormatOleDate(v.real);
      if (text.empty()) return SQLITE_RANGE;
      return sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    case vt::kBstr:
    case vt::kLpstr:
    case vt::kLpwstr:
      // An empty text stays an empty text: the server compares with it.
      return sqlite3_bind_text64(s, index, v.bytes.data(), v.bytes.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    case vt::kUi1Array:
    case vt::kBlob:
      return sqlite3_bind_blob64(s, index, v.bytes.data(), v.bytes.size(), SQLITE_TRANSIENT);
    default:
      return SQLITE_MISMATCH;
  }
}

// One cell as the ADO type of its column asks for it.
Value readCell(sqlite3_stmt* s, int i, int adoType) {
  switch (sqlite3_column_type(s, i)) {
    case SQLITE_NULL:
      return Value::Null();
    case SQLITE_INTEGER: {
      const int64_t n = sqlite3_column_int64(s, i);
      switch (adoType) {
        case adotype::kBoolean:
          return Value::Bool(n != 0);
        case adotype::kSmallInt:
          return Value::I2(static_cast<int16_t>(n));
        case adotype::kUnsignedTinyInt:
          return Value::Ui1(static_cast<uint8_t>(n));
        case adotype::kCurrency:
          return Value::Currency(n * 10000);
        case adotype::kDouble:
          return Value::R8(static_cast<double>(n));
        case adotype::kSingle:
          return Value::R4(static_cast<float>(n));
        case adotype::kBigInt:
          return Value::I8(n);
        default:
          if (n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max())
            return Value::I4(static_cast<int32_t>(n));
          return Value::I8(n);
      }
    }
    case SQLITE_FLOAT: {
      const double d = sqlite3_column_double(s, i);
      if (adoType == adotype::kSingle) return Value::R4(static_cast<float>(d));
      if (adoType == adotype::kCurrency) return Value::Currency(std::llround(d * 10000.0));
      if (adoType == adotype::kDate) return Value::Date(d);
      return Value::R8(d);
    }
    case SQLITE_TEXT: {
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
      std::string text(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(s, i)));
      if (adoType == adotype::kDate) {
        double d;
        if (ParseDateText(text, &d)) return Value::Date(d);
      }
      return Value::Text(std::move(text));
    }
    default: {
      const auto* p = static_cast<const char*>(sqlite3_column_blob(s, i));
      return Value::Bytes(std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(s, i))));
    }
  }
}

int adoTypeOfValue(const Value& v) {
  switch (v.type) {
    case vt::kI4:
      return adotype::kInteger;
    case vt::kI8:
      return adotype::kBigInt;
    case vt::kR8:
      return adotype::kDouble;
    case vt::kUi1Array:
      return adotype::kLongVarBinary;
    default:
      return adotype::kVarWChar;
  }
}

}  // namespace

void Database::Closer::operator()(sqlite3* d) const { sqlite3_close_v2(d); }

Database::Database() = default;
Database::~Database() { close(); }

bool Database::open(const std::string& path, const OpenOptions& options) {
  std::lock_guard lock(m_mutex);
  close();
  m_errors.clear();
  int flags = SQLITE_OPEN_FULLMUTEX | (options.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
  if (options.create && !options.readOnly) flags |= SQLITE_OPEN_CREATE;
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  m_db.reset(raw);
  if (rc != SQLITE_OK) {
    recordError("open " + path);
    m_db.reset();
    return false;
  }
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, m_busyMs);
  m_path = path;
  m_level = 0;
  bool ok = true;
  if (!options.readOnly) {
    ok = runLocked("PRAGMA journal_mode=WAL", {}, nullptr, nullptr, 0) &&
         runLocked("PRAGMA synchronous=FULL", {}, nullptr, nullptr, 0);
  }
  ok = ok && runLocked("SELECT count(*) FROM sqlite_master", {}, nullptr, nullptr, 0);
  if (!ok) {
    m_db.reset();
    m_path.clear();
    return false;
  }
  return true;
}

void Database::close() {
  std::lock_guard lock(m_mutex);
  m_db.reset();
  m_level = 0;
}

bool Database::isOpen() const {
  std::lock_guard lock(m_mutex);
  return m_db != nullptr;
}

std::string Database::path() const {
  std::lock_guard lock(m_mutex);
  return m_path;
}

void Database::recordError(const std::string& what) {
  Error e;
  if (m_db) {
    e.description = std::string(sqlite3_errmsg(m_db.get()));
    e.native = sqlite3_extended_errcode(m_db.get());
  } else {
    e.description = "no connection";
  }
  if (!what.empty()) e.description += " (" + what + ")";
  e.sqlState = "HY000";
  e.source = "SQLite";
  m_errors.assign(1, std::move(e));
}

bool Database::run(const std::string& sql, const std::vector<Value>& params, ResultSet* out, bool* hasColumns,
                   long maxRows) {
  std::lock_guard lock(m_mutex);
  return runLocked(RewriteJetSql(sql), params, out, hasColumns, maxRows);
}

bool Database::exec(const std::string& sql, const std::vector<Value>& params) {
  return run(sql, params, nullptr, nullptr, 0);
}

bool Database::runLocked(const std::string& sql, const std::vector<Value>& params, ResultSet* out,
                         bool* hasColumns, long maxRows) {
  if (hasColumns) *hasColumns = false;
  if (!m_db) {
    recordError("");
    return false;
  }
  sqlite3* d = m_db.get();
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(d, sql.c_str(), static_cast<int>(sql.size()), &raw, &tail) != SQLITE_OK) {
    recordError("prepare");
    syncLevel();
    return false;
  }
  Stmt stmt(raw);
  if (!stmt) {
    m_errors.assign(1, Error{"empty statement", "HY000", SQLITE_MISUSE, "SQLite"});
    return false;
  }
  if (!onlyBlanks(tail)) {
    m_errors.assign(1, Error{"more than one statement in one text", "HY000", SQLITE_MISUSE, "SQLite"});
    return false;
  }
  const int wanted = sqlite3_bind_parameter_count(raw);
  if (wanted != static_cast<int>(params.size())) {
    m_errors.assign(1, Error{"the statement takes " + std::to_string(wanted) + " values, " +
                                 std::to_string(params.size()) + " given",
                             "07002", SQLITE_RANGE, "SQLite"});
    return false;
  }
  for (size_t i = 0; i < params.size(); ++i) {
    if (bindValue(raw, static_cast<int>(i) + 1, params[i]) != SQLITE_OK) {
      m_errors.assign(1, Error{"value " + std::to_string(i + 1) + " cannot be bound", "22018",
                               SQLITE_MISMATCH, "SQLite"});
      return false;
    }
  }
  const int ncol = sqlite3_column_count(raw);
  if (hasColumns) *hasColumns = ncol > 0;
  ResultSet local;
  ResultSet& rs = out ? *out : local;
  rs = ResultSet{};
  if (out && ncol > 0) {
    bool oneTable = true;
    for (int i = 0; i < ncol; ++i) {
      Column c;
      c.name = sqlite3_column_name(raw, i) ? sqlite3_column_name(raw, i) : "";
      const char* decl = sqlite3_column_decltype(raw, i);
      const char* table = sqlite3_column_table_name(raw, i);
      const char* origin = sqlite3_column_origin_name(raw, i);
      const char* dbName = sqlite3_column_database_name(raw, i);
      c.declType = decl ? decl : "";
      c.table = table ? table : "";
      c.origin = origin ? origin : "";
      DescribeDeclaredType(c.declType, &c.adoType, &c.definedSize, &c.attributes);
      if (table && origin) {
        const char* dtype = nullptr;
        const char* coll = nullptr;
        int notNull = 0, pk = 0, autoinc = 0;
        if (sqlite3_table_column_metadata(d, dbName, table, origin, &dtype, &coll, &notNull, &pk, &autoinc) ==
            SQLITE_OK) {
          if (!notNull) c.attributes |= fieldattr::kIsNullable | fieldattr::kMayBeNull;
          c.primaryKey = pk && dtype && upper(dtype) == "INTEGER";
          if (c.primaryKey)
            c.attributes |= fieldattr::kKeyColumn;
          else
            c.attributes |= fieldattr::kUpdatable;
        }
      } else {
        c.attributes |= fieldattr::kIsNullable | fieldattr::kMayBeNull;
      }
      if (c.table.empty() || (!rs.columns.empty() && !EqualsNoCase(c.table, rs.columns.front().table)) ||
          (dbName && std::string(dbName) != "main"))
        oneTable = false;
      rs.columns.push_back(std::move(c));
    }
    if (oneTable) {
      rs.table = rs.columns.front().table;
      for (int i = 0; i < ncol; ++i) {
        if (rs.columns[i].primaryKey) rs.keyColumn = i;
      }
    }
  }
  for (;;) {
    const int rc = sqlite3_step(raw);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) {
      recordError("step");
      syncLevel();
      if (out) *out = ResultSet{};
      return false;
    }
    if (!out) continue;
    if (maxRows > 0 && static_cast<long>(rs.rows.size()) >= maxRows) {
      rs.truncated = true;
      break;
    }
    std::vector<Value> row;
    row.reserve(ncol);
    for (int i = 0; i < ncol; ++i) {
      const bool expression = rs.columns[i].declType.empty();
      row.push_back(readCell(raw, i, expression ? adotype::kEmpty : rs.columns[i].adoType));
    }
    rs.rows.push_back(std::move(row));
  }
  // An expression column takes its type from its first value.
  for (size_t i = 0; out && i < rs.columns.size(); ++i) {
    Column& c = rs.columns[i];
    if (!c.declType.empty()) continue;
    for (const auto& row : rs.rows) {
      if (!row[i].isNull()) {
        c.adoType = adoTypeOfValue(row[i]);
        long ignored = 0;
        DescribeDeclaredType(c.adoType == adotype::kInteger         ? "INTEGER"
                             : c.adoType == adotype::kBigInt        ? "BIGINT"
                             : c.adoType == adotype::kDouble        ? "DOUBLE"
                             : c.adoType == adotype::kLongVarBinary ? "BLOB"
                                                                    : "TEXT",
                             &c.adoType, &c.definedSize, &ignored);
        break;
      }
    }
  }
  syncLevel();
  return true;
}

void Database::syncLevel() {
  // SQLite ends a transaction by itself on some errors (a full disk, an
  // interrupt); the level follows it so the next commit is not misread.
  if (m_db && sqlite3_get_autocommit(m_db.get())) m_level = 0;
}

long Database::beginTrans() {
  std::lock_guard lock(m_mutex);
  syncLevel();
  const std::string sql =
      m_level == 0 ? "BEGIN IMMEDIATE" : "SAVEPOINT tandora_level_" + std::to_string(m_level + 1);
  if (!runLocked(sql, {}, nullptr, nullptr, 0)) return -1;
  return ++m_level;
}

bool Database::commitTrans() {
  std::lock_guard lock(m_mutex);
  syncLevel();
  if (m_level == 0) {
    m_errors.assign(1, Error{"no transaction is open", "25000", SQLITE_ERROR, "SQLite"});
    return false;
  }
  const std::string sql = m_level == 1 ? "COMMIT" : "RELEASE tandora_level_" + std::to_string(m_level);
  if (!runLocked(sql, {}, nullptr, nullptr, 0)) return false;
  if (m_level > 0) --m_level;
  syncLevel();
  return true;
}

bool Database::rollbackTrans() {
  std::lock_guard lock(m_mutex);
  syncLevel();
  if (m_level == 0) {
    m_errors.assign(1, Error{"no transaction is open", "25000", SQLITE_ERROR, "SQLite"});
    return false;
  }
  bool ok;
  if (m_level == 1) {
    ok = runLocked("ROLLBACK", {}, nullptr, nullptr, 0);
  } else {
    const std::string name = "tandora_level_" + std::to_string(m_level);
    ok = runLocked("ROLLBACK TO " + name, {}, nullptr, nullptr, 0) &&
         runLocked("RELEASE " + name, {}, nullptr, nullptr, 0);
  }
  if (ok && m_level > 0) --m_level;
  syncLevel();
  return ok;
}

long Database::transLevel() const {
  std::lock_guard lock(m_mutex);
  return m_level;
}

int64_t Database::lastInsertId() const {
  std::lock_guard lock(m_mutex);
  return m_db ? sqlite3_last_insert_rowid(m_db.get()) : 0;
}

void Database::interrupt() {
  // No lock: the point is to stop a statement another thread is running.
  if (sqlite3* d = m_db.get()) sqlite3_interrupt(d);
}

void Database::setBusyTimeoutMs(int ms) {
  std::lock_guard lock(m_mutex);
  m_busyMs = ms < 0 ? 0 : ms;
  if (m_db) sqlite3_busy_timeout(m_db.get(), m_busyMs);
}

int Database::busyTimeoutMs() const {
  std::lock_guard lock(m_mutex);
  return m_busyMs;
}

bool Database::integrityCheck(std::string* detail) {
  std::lock_guard lock(m_mutex);
  ResultSet rs;
  if (!runLocked("PRAGMA integrity_check", {}, &rs, nullptr, 20)) {
    if (detail) *detail = m_errors.empty() ? "integrity check failed" : m_errors.front().description;
    return false;
  }
  std::string text;
  for (const auto& row : rs.rows) {
    if (!row.empty()) text += (text.empty() ? "" : "\n") + row[0].bytes;
  }
  if (detail) *detail = text;
  return rs.rows.size() == 1 && text == "ok";
}

bool Database::checkpoint() {
  std::lock_guard lock(m_mutex);
  if (!m_db) return false;
  int logFrames = 0, done = 0;
  if (sqlite3_wal_checkpoint_v2(m_db.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &done) !=
      SQLITE_OK) {
    recordError("checkpoint");
    return false;
  }
  return true;
}

bool Database::backupTo(const std::string& target) {
  std::lock_guard lock(m_mutex);
  if (!m_db) {
    recordError("");
    return false;
  }
  // The copy is made under a temporary name and renamed into place, so a
  // failed copy never leaves a half-written file under the chosen name.
  const std::string part = target + ".part";
  std::error_code ec;
  std::filesystem::remove(part, ec);
  bool ok = false;
  {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(part.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Handle dst(raw);
    if (rc == SQLITE_OK) {
      sqlite3_busy_timeout(raw, m_busyMs);
      sqlite3_backup* b = sqlite3_backup_init(raw, "main", m_db.get(), "main");
      if (b) {
        do {
          rc = sqlite3_backup_step(b, -1);
        } while (rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
        sqlite3_backup_finish(b);
        // The copy is one self-contained file, whatever the source's mode.
        ok = rc == SQLITE_DONE && sqlite3_errcode(raw) == SQLITE_OK &&
             sqlite3_exec(raw, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) == SQLITE_OK;
      }
      if (!ok) {
        m_errors.assign(1, Error{std::string("backup: ") + sqlite3_errmsg(raw), "HY000",
                                 sqlite3_extended_errcode(raw), "SQLite"});
      }
    } else {
      m_errors.assign(1, Error{"backup: cannot create " + part, "HY000", rc, "SQLite"});
    }
  }
  if (ok) {
    std::filesystem::rename(part, target, ec);
    ok = !ec;
    if (ec) m_errors.assign(1, Error{"backup: " + ec.message(), "HY000", SQLITE_IOERR, "SQLite"});
  }
  if (!ok) std::filesystem::remove(part, ec);
  return ok;
}

bool Database::vacuumInto(const std::string& target) {
  std::lock_guard lock(m_mutex);
  return runLocked("VACUUM INTO ?", {Value::Text(target)}, nullptr, nullptr, 0);
}

std::vector<Error> Database::errors() const {
  std::lock_guard lock(m_mutex);
  return m_errors;
}

void Database::noteFailure(const std::string& description) {
  std::lock_guard lock(m_mutex);
  m_errors.assign(1, Error{description, "HY000", SQLITE_ERROR, "SQLite"});
}

void Database::clearErrors() {
  std::lock_guard lock(m_mutex);
  m_errors.clear();
}

std::string Database::libraryVersion() { return sqlite3_libversion(); }

bool Database::checkFile(const std::string& path, const std::vector<std::string>& tables,
                         std::string* detail) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    if (detail) *detail = "not a file";
    return false;
  }
  Database d;
  if (!d.open(path, OpenOptions{false, true})) {
    if (detail) *detail = d.errors().empty() ? "cannot open" : d.errors().front().description;
    return false;
  }
  if (!d.integrityCheck(detail)) return false;
  for (const auto& t : tables) {
    ResultSet rs;
    if (!d.run("SELECT name FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE",
               {Value::Text(t)}, &rs, nullptr) ||
        rs.rows.empty()) {
      if (detail) *detail = "table " + t + " is missing";
      return false;
    }
  }
  return true;
}

}  // namespace db
