// The connection: connection strings, opening, transactions as savepoints,
// the key of the last insert, errors, and the failure values of a released
// connection.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "AdoTestDatabase.h"
#include "common/ado/CAdoCommand.h"
#include "common/ado/CAdoConnection.h"
#include "common/ado/CAdoRecordSet.h"

namespace {

using AdoConnection = AdoTestDatabase;

long count(CAdoConnection& c, const std::string& sql) {
  CAdoRecordSet rs(&c);
  if (!rs.Open(sql)) return -1;
  return rs.GetRecordCount();
}

TEST_F(AdoConnection, ConnectionStrings) {
  EXPECT_EQ(m_connection.GetConnectionString(), "Provider=Microsoft.Jet.OLEDB.4.0; Data Source=" + m_path);
  CAdoConnection c;
  EXPECT_FALSE(c.ConnectAccess(m_path, "secret"));  // a file database has no password
  EXPECT_EQ(c.GetConnectionString(), "Provider=Microsoft.Jet.OLEDB.4.0; Data Source=" + m_path +
                                         ";Jet OLEDB:Database Password=secret;");
  EXPECT_FALSE(c.ConnectSqlServer("host", "db", "user", "pw"));
  EXPECT_EQ(c.GetConnectionString(),
            "Provider=SQLOLEDB.1; Data Source=host; Initial Catalog=db; User ID=user; PWD=pw");
  EXPECT_FALSE(c.OpenUdlFile(m_path));
  EXPECT_FALSE(c.ConnectAccess((m_dir / "missing.mdb").string()));  // a missing file is not made
  EXPECT_FALSE(std::filesystem::exists(m_dir / "missing.mdb"));
  EXPECT_TRUE(c.Open("Data Source=" + m_path));
}

TEST_F(AdoConnection, OpenReusesTheStoredString) {
  CAdoConnection fresh;
  EXPECT_FALSE(fresh.Open(""));
  EXPECT_TRUE(m_connection.IsOpen());
  EXPECT_TRUE(m_connection.Open(""));  // closes and opens again
  EXPECT_TRUE(m_connection.IsOpen());
  EXPECT_EQ(m_connection.GetState(), 1);
  m_connection.Close();
  m_connection.Close();
  EXPECT_FALSE(m_connection.IsOpen());
  EXPECT_EQ(m_connection.GetState(), 0);
}

TEST_F(AdoConnection, NestedTransactionsAreSavepoints) {
  EXPECT_FALSE(m_connection.CommitTrans());  // none open: harmless
  EXPECT_FALSE(m_connection.RollbackTrans());
  EXPECT_TRUE(m_connection.IsOpen());
  EXPECT_EQ(m_connection.BeginTrans(), 1);
  ASSERT_TRUE(m_connection.Execute("INSERT INTO t_item (name) VALUES ('outer')"));
  EXPECT_EQ(m_connection.BeginTrans(), 2);
  ASSERT_TRUE(m_connection.Execute("INSERT INTO t_item (name) VALUES ('inner')"));
  EXPECT_TRUE(m_connection.RollbackTrans());  // only the inner level goes
  EXPECT_EQ(m_connection.BeginTrans(), 2);
  ASSERT_TRUE(m_connection.Execute("INSERT INTO t_item (name) VALUES ('kept')"));
  EXPECT_TRUE(m_connection.CommitTrans());
  EXPECT_TRUE(m_connection.CommitTrans());
  EXPECT_FALSE(m_connection.CommitTrans());
  EXPECT_EQ(count(m_connection, "SELECT * FROM t_item WHERE name IN ('outer', 'kept')"), 2);
  EXPECT_EQ(count(m_connection, "SELECT * FROM t_item WHERE name = 'inner'"), 0);

  EXPECT_EQ(m_connection.BeginTrans(), 1);
  ASSERT_TRUE(m_connection.Execute("INSERT INTO t_item (name) VALUES ('gone')"));
  EXPECT_TRUE(m_connection.RollbackTrans());
  EXPECT_EQ(count(m_connection, "SELECT * FROM t_item WHERE name = 'gone'"), 0);
}

TEST_F(AdoConnection, IdentityAfterInsert) {
  ASSERT_EQ(m_connection.BeginTrans(), 1);
  AdoRecordsetPtr insert = m_connection.Execute("INSERT INTO t_item (name) VALUES ('delta')", 1);
  ASSERT_TRUE(insert);
  EXPECT_FALSE(insert->isOpen());  // a closed set for a statement without rows
  CAdoRecordSet rs(&m_connection);
  ASSERT_TRUE(rs.Open("select @@IDENTITY   AS roomID"));
  long id = 0;
  EXPECT_TRUE(rs.GetFieldLong("roomid", id));
  EXPECT_EQ(id, 4);
  std::string text;
  EXPECT_TRUE(rs.GetFieldString("ROOMID", text));
  EXPECT_EQ(text, "4");
  EXPECT_TRUE(m_connection.CommitTrans());
  // Keys are never handed out twice, also after the last row went.
  ASSERT_TRUE(m_connection.Execute("DELETE FROM t_item WHERE itemID = 4"));
  ASSERT_TRUE(m_connection.Execute("INSERT INTO t_item (name) VALUES ('epsilon')"));
  ASSERT_TRUE(rs.Open("SELECT @@identity AS id"));
  EXPECT_TRUE(rs.GetFieldLong("id", id));
  EXPECT_EQ(id, 5);
  // The word inside a quoted text is left alone.
  ASSERT_TRUE(rs.Open("SELECT '@@IDENTITY' AS t"));
  EXPECT_TRUE(rs.GetFieldString("t", text));
  EXPECT_EQ(text, "@@IDENTITY");
}

TEST_F(AdoConnection, ErrorsAndReport) {
  EXPECT_FALSE(m_connection.Execute("SELECT * FROM no_such_table"));
  ASSERT_EQ(m_connection.GetErrors().size(), 1u);
  EXPECT_FALSE(m_connection.GetError(-1));
  EXPECT_FALSE(m_connection.GetError(1));
  ASSERT_TRUE(m_connection.GetError(0));
  const std::string report = m_connection.GetLastErrorText();
  EXPECT_EQ(report.rfind("Description: ", 0), 0u);
  EXPECT_NE(report.find("no such table"), std::string::npos);
  EXPECT_NE(report.find("\r\nState: HY000, Native: 1, Source: SQLite\r\n"), std::string::npos);
  // Two statements in one text are refused.
  EXPECT_FALSE(m_connection.Execute("DELETE FROM t_item; DELETE FROM t_plain"));
  EXPECT_EQ(count(m_connection, "SELECT * FROM t_item"), 3);
}

TEST_F(AdoConnection, ReleasedConnectionFails) {
  m_connection.Release();
  EXPECT_FALSE(m_connection.Open("Data Source=" + m_path));
  EXPECT_EQ(m_connection.BeginTrans(), -1);
  EXPECT_FALSE(m_connection.Execute("SELECT 1"));
  EXPECT_FALSE(m_connection.CommitTrans());
  EXPECT_EQ(m_connection.GetState(), -1);
  EXPECT_EQ(m_connection.GetConnectionTimeOut(), -1);
  EXPECT_EQ(m_connection.GetLastErrorText(), "");
  CAdoRecordSet rs(&m_connection);
  EXPECT_FALSE(rs.Open("SELECT 1"));
}

TEST_F(AdoConnection, Schemas) {
  AdoRecordsetPtr tables = m_connection.OpenSchema(adSchemaTables);
  ASSERT_TRUE(tables);
  EXPECT_EQ(tables->recordCount(), 2);
  EXPECT_FALSE(m_connection.OpenSchema(12345));
}

// Many threads on one connection, each inserting and reading its key back
// under one lock, as the server does: every key belongs to its own row.
TEST_F(AdoConnection, ConcurrentUsersUnderOneLock) {
  std::recursive_mutex lock;
  CAdoRecordSet shared(&m_connection);
  constexpr int kThreads = 8, kEach = 25;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        const std::string name = "w" + std::to_string(t) + "_" + std::to_string(i);
        std::lock_guard guard(lock);
        if (m_connection.BeginTrans() != 1) {
          ++failures;
          continue;
        }
        CAdoCommand insert(&m_connection, "INSERT INTO t_item (name, amount) VALUES (?, ?)");
        insert.AppendValue(name);
        insert.AppendValue(static_cast<long>(t));
        long key = 0;
        if (!insert.Execute() || !shared.Open("select @@IDENTITY   AS itemID") ||
            !shared.GetFieldLong("itemID", key)) {
          m_connection.RollbackTrans();
          ++failures;
          continue;
        }
        m_connection.CommitTrans();
        std::string stored;
        if (!shared.Open("SELECT name FROM t_item WHERE itemID = ?",
                         {AdoValue::I4(static_cast<int32_t>(key))}) ||
            !shared.GetFieldString("name", stored) || stored != name)
          ++failures;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(count(m_connection, "SELECT * FROM t_item"), 3 + kThreads * kEach);
}

}  // namespace
