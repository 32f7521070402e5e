// One database connection as the server uses it: opened from a connection
// string whose `Data Source` names the database file, statements and nested
// transactions, and the connection's error list. Every method reports
// failure by its return value (false, -1, 0, an empty text or a null
// object); none throws, shows or logs anything.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/ado/AdoVariant.h"
#include "db/Database.h"
#include "db/Recordset.h"

using AdoRecordsetPtr = std::shared_ptr<db::Recordset>;

class CAdoConnection {
 public:
  CAdoConnection();
  virtual ~CAdoConnection();
  CAdoConnection(const CAdoConnection&) = delete;
  CAdoConnection& operator=(const CAdoConnection&) = delete;

  // Closes and drops the connection object; every later call fails.
  void Release();

  // An empty text reuses the stored connection string. Understood: a
  // `Data Source` naming an existing file, with no provider or a Jet/ACE
  // one, and no database password (a file database has none).
  bool Open(const std::string& connectionString, long options = -1);
  bool ConnectAccess(const std::string& path, const std::string& password = "", long options = -1);
  bool ConnectSqlServer(const std::string& server, const std::string& database, const std::string& user,
                        const std::string& password, long options = -1);
  bool OpenUdlFile(const std::string& path, long options = -1);
  void Close();
  bool IsOpen() const;

  // A record set for every statement that succeeds (closed, without rows,
  // for an INSERT, UPDATE or DELETE); null on error.
  AdoRecordsetPtr Execute(const std::string& sql, long options = adCmdText);
  // The same with values bound to the statement's `?` in order.
  AdoRecordsetPtr Execute(const std::string& sql, const std::vector<AdoValue>& params);
  long BeginTrans();
  bool CommitTrans();
  bool RollbackTrans();
  bool Cancel();

  long GetConnectionTimeOut() const;
  bool SetConnectionTimeOut(long seconds);
  std::string GetDefaultDatabase() const;
  std::string GetProvider() const;
  std::string GetVersion() const;
  long GetMode() const;
  bool SetMode(long mode);
  long GetState() const;
  AdoRecordsetPtr OpenSchema(long schema);

  std::vector<db::Error> GetErrors() const;
  std::optional<db::Error> GetError(long index) const;
  std::string GetLastErrorText() const;

  const std::string& GetConnectionString() const { return m_connectionString; }
  // The engine connection, for the record sets and commands on it.
  const std::shared_ptr<db::Database>& GetConnection() const { return m_connection; }

 private:
  std::string m_connectionString;
  std::shared_ptr<db::Database> m_connection;
  long m_mode = 0;
  long m_timeoutSeconds = 15;
};
