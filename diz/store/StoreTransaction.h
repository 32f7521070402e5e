// A transaction on the database connection that is rolled back unless it
// was committed.
#pragma once

#include "common/ado/CAdoConnection.h"

class StoreTransaction {
 public:
  explicit StoreTransaction(CAdoConnection& db) : m_db(db) { m_db.BeginTrans(); }
  ~StoreTransaction() {
    if (!m_committed) m_db.RollbackTrans();
  }
  StoreTransaction(const StoreTransaction&) = delete;
  StoreTransaction& operator=(const StoreTransaction&) = delete;
  bool Commit() { return m_committed = m_db.CommitTrans(); }

 private:
  CAdoConnection& m_db;
  bool m_committed = false;
};
