// Writes of the server's stores: a transaction on the database connection
// that is rolled back unless it was committed, and the insert that answers
// with the new row's key.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/ado/CAdoConnection.h"
#include "common/ado/CAdoRecordSet.h"

class StoreTransaction {
 public:
  explicit StoreTransaction(CAdoConnection& db) : m_db(db) { m_begun = m_db.BeginTrans() >= 0; }
  ~StoreTransaction() {
    if (m_begun && !m_committed) m_db.RollbackTrans();
  }
  StoreTransaction(const StoreTransaction&) = delete;
  StoreTransaction& operator=(const StoreTransaction&) = delete;
  bool Commit() { return m_committed = m_begun && m_db.CommitTrans(); }

 private:
  CAdoConnection& m_db;
  bool m_begun = false;
  bool m_committed = false;
};

// Runs the insert and reads the key it made (@@IDENTITY, named `keyName`)
// in one transaction; nullopt when either fails.
inline std::optional<long> InsertWithKey(CAdoConnection& db, const std::string& sql,
                                         const std::vector<AdoValue>& params, const char* keyName) {
  StoreTransaction tx(db);
  if (!db.Execute(sql, params)) return std::nullopt;
  long key = 0;
  {
    CAdoRecordSet rs(&db);
    if (!rs.Open(std::string("select @@IDENTITY   AS ") + keyName, {}) || rs.IsEOF() ||
        !rs.GetFieldLong(keyName, key))
      return std::nullopt;
  }
  if (!tx.Commit()) return std::nullopt;
  return key;
}
