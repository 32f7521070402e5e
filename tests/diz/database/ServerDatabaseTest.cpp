// The server's database life cycle on real files: the first start, the
// schema, opening with repair, compaction, backup, restore, the room name
// lookup and many threads under the database lock.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "common/ado/CAdoCommand.h"
#include "common/util/CIniFile.h"
#include "db/Database.h"
#include "diz/database/CServerDatabase.h"
#include "diz/database/DatabaseSchema.h"
#include "diz/database/StoredPassword.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

class ServerDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SetStoredPasswordKey("Ab3dE6gH9jK"));
    m_db = std::make_unique<CServerDatabase>(m_dir.path().string(),
                                             [this](const std::string& text) { m_log.push_back(text); });
  }

  bool logged(const std::string& text) const {
    return std::find(m_log.begin(), m_log.end(), text) != m_log.end();
  }

  void addRoom(const std::string& name, long online) {
    std::lock_guard lock(m_db->m_dbLock);
    CAdoCommand insert(m_db->m_db.get(), "INSERT INTO t_userroom (roomname, onlineNum) VALUES (?, ?)");
    insert.AppendValue(name);
    insert.AppendValue(online);
    ASSERT_TRUE(insert.Execute());
  }

  long count(const std::string& sql) {
    std::lock_guard lock(m_db->m_dbLock);
    if (!m_db->m_recordSet || !m_db->m_recordSet->Open(sql)) return -1;
    return m_db->m_recordSet->GetRecordCount();
  }

  testsupport::TempDir m_dir;
  std::vector<std::string> m_log;
  std::unique_ptr<CServerDatabase> m_db;
};

TEST_F(ServerDatabase, FirstStartMakesTheWholeSchema) {
  ASSERT_TRUE(m_db->OpenDatabase());
  EXPECT_TRUE(m_db->m_dbOpen);
  EXPECT_TRUE(logged("成功打开数据库"));
  EXPECT_EQ(fs::path(m_db->DatabasePath()).filename(), "TandoraDB.mdb");
  const std::string password = m_db->TakeGeneratedAdminPassword();
  EXPECT_EQ(password.size(), 16u);
  EXPECT_EQ(m_db->TakeGeneratedAdminPassword(), "");  // handed out once
  for (const auto& line : m_log) EXPECT_EQ(line.find(password), std::string::npos) << line;

  // Every table and column, in order, with its declared type.
  db::Database raw;
  ASSERT_TRUE(raw.open(m_db->DatabasePath(), db::OpenOptions{false, true}));
  for (const auto& table : DatabaseTables()) {
    db::ResultSet info;
    ASSERT_TRUE(raw.run(std::string("SELECT name, type, pk FROM pragma_table_info('") + table.name + "')", {},
                        &info, nullptr));
    ASSERT_EQ(info.rows.size(), table.columns.size()) << table.name;
    for (size_t i = 0; i < table.columns.size(); ++i) {
      EXPECT_EQ(info.rows[i][0].bytes, table.columns[i].name) << table.name;
      // The declared type is the first word of the column's definition.
      const std::string decl = table.columns[i].declType;
      EXPECT_EQ(info.rows[i][1].bytes, decl.substr(0, decl.find(' '))) << table.columns[i].name;
    }
  }
  db::ResultSet tables;
  ASSERT_TRUE(
      raw.run("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name LIKE 't\\_%' ESCAPE '\\'", {},
              &tables, nullptr));
  // The tables above and the server's own kept session tokens.
  EXPECT_EQ(tables.rows[0][0].integer, static_cast<int64_t>(DatabaseTables().size()) + 1);
  EXPECT_EQ(tables.rows[0][0].integer, 13);
  // Keys count up without reuse; names compare without regard to case.
  db::ResultSet sql;
  ASSERT_TRUE(raw.run("SELECT sql FROM sqlite_master WHERE name = 't_usermanager'", {}, &sql, nullptr));
  EXPECT_NE(sql.rows[0][0].bytes.find("userID INTEGER PRIMARY KEY AUTOINCREMENT"), std::string::npos);
  EXPECT_NE(sql.rows[0][0].bytes.find("username VARCHAR(255) COLLATE NOCASE"), std::string::npos);
  raw.close();

  // The administrator row, with a hash of the printed password.
  {
    std::lock_guard lock(m_db->m_dbLock);
    CAdoRecordSet& rs = *m_db->m_recordSet;
    ASSERT_TRUE(rs.Open("SELECT * FROM t_usermanager"));
    ASSERT_EQ(rs.GetRecordCount(), 1);
    long id = 0;
    std::string name, stored;
    rs.GetFieldLong("userID", id);
    rs.GetFieldString("username", name);
    rs.GetFieldString("userpw", stored);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(name, "adm");
    EXPECT_EQ(VerifyStoredPassword(password, stored), StoredPasswordCheck::kMatch);
  }
  // Texts compare without regard to case; keys are never reused.
  addRoom("Room A", 0);
  EXPECT_EQ(count("SELECT * FROM t_userroom WHERE roomname = 'room a'"), 1);
  EXPECT_EQ(count("SELECT * FROM t_usermanager WHERE username = 'ADM'"), 1);
  {
    std::lock_guard lock(m_db->m_dbLock);
    ASSERT_TRUE(m_db->m_db->Execute("DELETE FROM t_userroom"));
  }
  addRoom("Room B", 0);
  EXPECT_EQ(count("SELECT * FROM t_userroom WHERE roomID = 2"), 1);
}

TEST_F(ServerDatabase, SettingsGiveTheKeyAndTheInitialPassword) {
  const std::string ini = (m_dir / "DIZ.ini").string();
  ASSERT_EQ(CIniFile(ini).WriteString("DIZ", CServerDatabase::kInitialAdminPasswordSetting, "chosen", true),
            0);
  ASSERT_TRUE(m_db->ApplySettings(CIniFile(ini)));
  EXPECT_EQ(CIniFile(ini).ReadString("DIZ", kPasswordKeySetting, "").size(), 11u);
  ASSERT_TRUE(m_db->OpenDatabase());
  EXPECT_EQ(m_db->TakeGeneratedAdminPassword(), "");  // the operator chose it: nothing to print
  std::lock_guard lock(m_db->m_dbLock);
  std::string stored;
  ASSERT_TRUE(m_db->m_recordSet->Open("SELECT userpw FROM t_usermanager WHERE userID = 1"));
  m_db->m_recordSet->GetFieldString("userpw", stored);
  EXPECT_EQ(VerifyStoredPassword("chosen", stored), StoredPasswordCheck::kMatch);
}

TEST_F(ServerDatabase, OpenResetsOnlineCountsAndLooksUpRooms) {
  ASSERT_TRUE(m_db->OpenDatabase());
  addRoom("\xbb\xe1\xd2\xe9\xca\xd2", 5);  // "会议室" as the ADO classes take it (code page 936)
  addRoom("second", 2);
  m_db->CloseDatabase();
  EXPECT_FALSE(m_db->m_dbOpen);
  m_db->CloseDatabase();  // closing twice is harmless
  ASSERT_TRUE(m_db->OpenDatabase());
  EXPECT_EQ(count("SELECT * FROM t_userroom WHERE onlineNum = 0"), 2);

  struct Case {
    const char* id;
    const char* expected;
  } cases[] = {
      {"1", "\xbb\xe1\xd2\xe9\xca\xd2"}, {"2", "second"}, {"2abc", "second"}, {"x", "keep"}, {"99", "keep"}};
  for (const auto& c : cases) {
    std::string name = "keep";
    m_db->GetRoomNameByID(c.id, name);
    EXPECT_EQ(name, c.expected) << c.id;
  }
  m_db->CloseDatabase();
  std::string name = "keep";
  m_db->GetRoomNameByID("1", name);
  EXPECT_EQ(name, "keep");
}

TEST_F(ServerDatabase, DamagedFileFailsOnceRepairedAndLeftInPlace) {
  testsupport::writeFile(m_db->DatabasePath(), std::string(4096, 'x'));
  EXPECT_FALSE(m_db->OpenDatabase());
  EXPECT_FALSE(m_db->m_dbOpen);
  EXPECT_TRUE(logged("Acesse数据库链接失败"));
  EXPECT_EQ(testsupport::readFile(m_db->DatabasePath()), std::string(4096, 'x'));  // nothing deleted
  EXPECT_FALSE(fs::exists(m_db->DatabasePath() + ".tmp"));
}

// A server whose first connection fails, as an unopenable file does.
class FirstConnectFails : public CServerDatabase {
 public:
  using CServerDatabase::CServerDatabase;
  int attempts = 0;

 protected:
  bool connect() override {
    if (++attempts == 1) {
      m_db = std::make_unique<CAdoConnection>();
      m_recordSet = std::make_unique<CAdoRecordSet>();
      return false;
    }
    return CServerDatabase::connect();
  }
};

TEST_F(ServerDatabase, RepairCompactsAndReconnects) {
  ASSERT_TRUE(m_db->OpenDatabase());
  addRoom("kept", 3);
  m_db->CloseDatabase();
  FirstConnectFails server(m_dir.path().string(), [this](const std::string& text) { m_log.push_back(text); });
  m_log.clear();
  ASSERT_TRUE(server.OpenDatabase());
  EXPECT_EQ(server.attempts, 2);
  EXPECT_TRUE(logged("数据库修复后重连成功"));
  std::lock_guard lock(server.m_dbLock);
  ASSERT_TRUE(server.m_recordSet->Open("SELECT * FROM t_userroom WHERE roomname = 'kept' AND onlineNum = 0"));
  EXPECT_EQ(server.m_recordSet->GetRecordCount(), 1);
}

TEST_F(ServerDatabase, CompactionKeepsDataAndTheFile) {
  ASSERT_TRUE(m_db->OpenDatabase());
  for (int i = 0; i < 200; ++i) addRoom("room" + std::to_string(i), i);
  {
    std::lock_guard lock(m_db->m_dbLock);
    ASSERT_TRUE(m_db->m_db->Execute("DELETE FROM t_userroom WHERE roomID > 20"));
  }
  std::atomic<bool> stop{false}, missing{false};
  std::thread watcher([&] {
    while (!stop) {
      if (!fs::exists(m_db->DatabasePath())) missing = true;
    }
  });
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(m_db->CompactDatabase(m_db->DatabasePath()));
  stop = true;
  watcher.join();
  EXPECT_FALSE(missing);
  EXPECT_TRUE(m_db->m_dbOpen);  // the server's own file is open again
  EXPECT_EQ(count("SELECT * FROM t_userroom"), 20);
  EXPECT_FALSE(fs::exists(m_db->DatabasePath() + ".tmp"));
  EXPECT_TRUE(db::Database::checkFile(m_db->DatabasePath(), DatabaseTableNames()));
}

TEST_F(ServerDatabase, BackupAndRestore) {
  ASSERT_TRUE(m_db->OpenDatabase());
  addRoom("before", 0);
  const std::string backup = (m_dir / "saved").string();
  ASSERT_TRUE(m_db->BackupDatabase(backup));
  EXPECT_TRUE(logged("数据备份成功"));
  EXPECT_TRUE(fs::exists(backup + ".db"));  // no extension: ".db" added
  EXPECT_TRUE(db::Database::checkFile(backup + ".db", DatabaseTableNames()));
  addRoom("after", 0);

  // A damaged file, a file that is no database and a missing file are
  // refused; the database stays as it was and open.
  std::string damaged = testsupport::readFile(backup + ".db");
  for (size_t i = 4096; i < damaged.size(); i += 7) damaged[i] = '\x55';
  const std::string bad = (m_dir / "bad.db").string();
  testsupport::writeFile(bad, damaged);
  const std::string text = (m_dir / "text.db").string();
  testsupport::writeFile(text, "not a database");
  const std::string foreign = (m_dir / "foreign.db").string();
  {
    db::Database other;
    ASSERT_TRUE(other.open(foreign, db::OpenOptions{true, false}));
    ASSERT_TRUE(other.exec("CREATE TABLE t_other (x)"));
  }
  for (const std::string& source : {bad, text, foreign, (m_dir / "none.db").string()}) {
    m_log.clear();
    EXPECT_FALSE(m_db->RestoreDatabase(source)) << source;
    EXPECT_TRUE(logged("备份文件不正常，数据还原失败")) << source;
    EXPECT_TRUE(m_db->m_dbOpen);
    EXPECT_EQ(count("SELECT * FROM t_userroom"), 2) << source;
  }

  m_log.clear();
  ASSERT_TRUE(m_db->RestoreDatabase(backup + ".db"));
  EXPECT_TRUE(logged("数据还原成功"));
  EXPECT_TRUE(m_db->m_dbOpen);
  EXPECT_EQ(count("SELECT * FROM t_userroom"), 1);
  // The replaced database is kept beside it.
  db::Database old;
  ASSERT_TRUE(old.open(m_db->DatabasePath() + ".bak", db::OpenOptions{false, true}));
  db::ResultSet rows;
  ASSERT_TRUE(old.run("SELECT roomname FROM t_userroom ORDER BY roomID", {}, &rows, nullptr));
  ASSERT_EQ(rows.rows.size(), 2u);
  EXPECT_EQ(rows.rows[1][0].bytes, "after");
}

TEST_F(ServerDatabase, PasswordChecksMigrateTheOldForm) {
  ASSERT_TRUE(m_db->OpenDatabase());
  const std::string old = EncryptStoredPassword("roompw");
  {
    std::lock_guard lock(m_db->m_dbLock);
    CAdoCommand insert(m_db->m_db.get(), "INSERT INTO t_usermanager (username, userpw) VALUES (?, ?)");
    insert.AppendValue(std::string("old"));
    insert.AppendValue(EncryptStoredPassword("secret"));
    ASSERT_TRUE(insert.Execute());
    CAdoCommand plain(m_db->m_db.get(), "INSERT INTO t_usermanager (username, userpw) VALUES (?, ?)");
    plain.AppendValue(std::string("plain"));
    plain.AppendValue(std::string("written-by-hand"));
    ASSERT_TRUE(plain.Execute());
    CAdoCommand room(m_db->m_db.get(), "INSERT INTO t_userroom (roomname, roompw) VALUES (?, ?)");
    room.AppendValue(std::string("r"));
    room.AppendValue(old);
    ASSERT_TRUE(room.Execute());
  }
  auto storedOf = [&](const std::string& sql) {
    std::lock_guard lock(m_db->m_dbLock);
    std::string v;
    m_db->m_recordSet->Open(sql);
    m_db->m_recordSet->GetFieldString("pw", v);
    return v;
  };
  EXPECT_FALSE(m_db->CheckUserPassword(2, "wrong"));
  EXPECT_EQ(storedOf("SELECT userpw AS pw FROM t_usermanager WHERE userID = 2"),
            EncryptStoredPassword("secret"));
  EXPECT_TRUE(m_db->CheckUserPassword(2, "secret"));  // accepted once ...
  const std::string now = storedOf("SELECT userpw AS pw FROM t_usermanager WHERE userID = 2");
  EXPECT_TRUE(IsStoredPasswordHash(now));  // ... and replaced by a hash
  EXPECT_TRUE(m_db->CheckUserPassword(2, "secret"));
  EXPECT_FALSE(m_db->CheckUserPassword(2, EncryptStoredPassword("secret")));
  EXPECT_FALSE(m_db->CheckUserPassword(3, "written-by-hand"));  // a plain value never matches
  EXPECT_FALSE(m_db->CheckUserPassword(99, ""));
  EXPECT_TRUE(m_db->CheckRoomPassword(1, "roompw"));
  EXPECT_TRUE(IsStoredPasswordHash(storedOf("SELECT roompw AS pw FROM t_userroom WHERE roomID = 1")));
  m_db->CloseDatabase();
  EXPECT_FALSE(m_db->CheckRoomPassword(1, "roompw"));
}

TEST_F(ServerDatabase, ManyThreadsUnderTheLock) {
  ASSERT_TRUE(m_db->OpenDatabase());
  addRoom("lobby", 0);
  constexpr int kThreads = 6, kEach = 30;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        if (i % 10 == 5) {
          std::string name;
          m_db->GetRoomNameByID("1", name);
          if (name != "lobby") ++failures;
          continue;
        }
        std::lock_guard lock(m_db->m_dbLock);
        CAdoConnection& c = *m_db->m_db;
        if (c.BeginTrans() != 1) {
          ++failures;
          continue;
        }
        CAdoCommand insert(&c,
                           "INSERT INTO t_login_info (username, roomname, type, logintime) VALUES (?,?,?,?)");
        insert.AppendValue("u" + std::to_string(t));
        insert.AppendValue(std::string("lobby"));
        insert.AppendValue(std::to_string(i));
        insert.AppendValue(std::string("2024-01-01 00:00:00"));
        long key = 0;
        const bool ok = insert.Execute() && m_db->m_recordSet->Open("select @@IDENTITY   AS loginID") &&
                        m_db->m_recordSet->GetFieldLong("loginID", key);
        if (!ok) {
          c.RollbackTrans();
          ++failures;
          continue;
        }
        c.CommitTrans();
        std::string who;
        if (!m_db->m_recordSet->Open("SELECT username FROM t_login_info WHERE loginID = " +
                                     std::to_string(key)) ||
            !m_db->m_recordSet->GetFieldString("username", who) || who != "u" + std::to_string(t))
          ++failures;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(count("SELECT * FROM t_login_info"), kThreads * (kEach - 3));
}

}  // namespace
