// One connection to a SQLite database file: statements with bound values
// whose rows are read whole, nested transactions (savepoints inside one
// transaction), the key of the last insert, the connection's error list,
// and the file work of the server (integrity check, copy through the backup
// interface, compaction into a new file).
//
// Every public call takes the object's own mutex, so a forgotten outer lock
// cannot corrupt it; transactions across several calls still need the
// caller's lock.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "db/ResultSet.h"
#include "db/Value.h"

struct sqlite3;

namespace db {

struct Error {
  std::string description;
  std::string sqlState;
  long native = 0;  // SQLite's extended result code
  std::string source;
};

struct OpenOptions {
  bool create = false;    // make the file when it is missing
  bool readOnly = false;  // never write (checks of a chosen file)
};

class Database {
 public:
  Database();
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Opens the file and reads its schema once, so a file that is not a
  // database, or is damaged in its first pages, fails here and not at the
  // first statement. A writable connection runs in WAL mode with full sync.
  bool open(const std::string& path, const OpenOptions& options = {});
  void close();
  bool isOpen() const;
  std::string path() const;

  // Runs one statement (a second statement in the text is refused) with the
  // values bound to its `?` in order. Rows, if the statement has columns,
  // go into `out` (up to `maxRows` when it is above 0); `*hasColumns` says
  // whether it had any. `@@IDENTITY` is understood.
  bool run(const std::string& sql, const std::vector<Value>& params, ResultSet* out, bool* hasColumns,
           long maxRows = 0);
  // Convenience for statements without rows.
  bool exec(const std::string& sql, const std::vector<Value>& params = {});

  // Nesting level after the call: 1 for the outer transaction; -1 on error.
  long beginTrans();
  // False when no transaction is open (nothing else happens) or on error.
  bool commitTrans();
  bool rollbackTrans();
  long transLevel() const;

  int64_t lastInsertId() const;
  void interrupt();
  void setBusyTimeoutMs(int ms);
  int busyTimeoutMs() const;

  // "ok" from PRAGMA integrity_check; otherwise false with its first lines.
  bool integrityCheck(std::string* detail = nullptr);
  // Moves everything in the WAL into the file and empties the WAL.
  bool checkpoint();
  // A consistent copy of the whole database into `target` (replaced).
  bool backupTo(const std::string& target);
  // A compacted copy into `target`, which must not exist.
  bool vacuumInto(const std::string& target);

  // Errors of the last failing call, oldest first.
  std::vector<Error> errors() const;
  void clearErrors();
  // Records a failure met around a call (an exception its caller caught) as
  // the last error.
  void noteFailure(const std::string& description);

  static std::string libraryVersion();
  // True when the file opens read-only, passes the integrity check and holds
  // every table in `tables`.
  static bool checkFile(const std::string& path, const std::vector<std::string>& tables,
                        std::string* detail = nullptr);

 private:
  bool runLocked(const std::string& sql, const std::vector<Value>& params, ResultSet* out, bool* hasColumns,
                 long maxRows);
  void recordError(const std::string& what);
  void syncLevel();

  struct Closer {
    void operator()(sqlite3* db) const;
  };
  mutable std::recursive_mutex m_mutex;
  std::unique_ptr<sqlite3, Closer> m_db;
  std::string m_path;
  long m_level = 0;
  int m_busyMs = 5000;
  std::vector<Error> m_errors;
};

}  // namespace db
