// The server's database and its life cycle: the one connection `m_db`, the
// one shared record set `m_recordSet`, `m_dbOpen` and the database lock
// `m_dbLock` that every database step of the server holds. Opening (with
// one repair attempt), closing, compaction, backup, restore, and the room
// name lookup. The server's program makes one and hands it to the stores
// and the administration.
//
// Every step reaches the database through an Access: it holds m_dbLock (a
// plain mutex, never taken twice by one thread) for its scope and hands out
// the open connection. No lock of the server is taken while it is held.
//
// The database file is TandoraDB.mdb in the server's program folder; its
// format is SQLite. A start without the file makes it, with the built-in
// administrator row and its initial password (the setting, else a random
// one, handed out once through TakeGeneratedAdminPassword and never
// logged). What the window would show in a message box goes to the log.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "common/ado/CAdoConnection.h"
#include "common/ado/CAdoRecordSet.h"
#include "sys/Mutex.h"

class CIniFile;

class CServerDatabase {
 public:
  using LogFn = std::function<void(const std::string& utf8)>;
  static constexpr const char* kFileName = "TandoraDB.mdb";
  // DIZ.ini (section "DIZ"): the administrator password of a new database.
  static constexpr const char* kInitialAdminPasswordSetting = "InitialAdminPassword";

  // `programFolder` holds the database file; `log` receives the texts of the
  // life cycle (UTF-8).
  CServerDatabase(std::string programFolder, LogFn log);
  virtual ~CServerDatabase();
  CServerDatabase(const CServerDatabase&) = delete;
  CServerDatabase& operator=(const CServerDatabase&) = delete;

  // Takes the initial administrator password and the password cipher key
  // from DIZ.ini, making and writing a key at the first start. False when
  // no key can be had.
  bool ApplySettings(const CIniFile& settings);
  // The administrator password of a database made at the next start
  // without a file (DIZ.ini's initial-password setting); empty: a random one.
  void SetInitialAdminPassword(std::string password);
  // The password of the administrator row made by the last OpenDatabase,
  // once; empty when no file was made.
  std::string TakeGeneratedAdminPassword();

  // The one way to the database: holds m_dbLock while it lives; false (and
  // no connection) while the database is not open.
  class SCOPED_CAPABILITY Access {
   public:
    explicit Access(CServerDatabase& database) ACQUIRE(database.m_dbLock);
    ~Access() RELEASE();
    Access(const Access&) = delete;
    Access& operator=(const Access&) = delete;
    explicit operator bool() const { return m_db != nullptr; }
    CAdoConnection* get() const { return m_db; }
    CAdoConnection* operator->() const { return m_db; }
    CAdoConnection& operator*() const { return *m_db; }
    // The database's one shared record set.
    CAdoRecordSet& RecordSet() const { return *m_recordSet; }

   private:
    CServerDatabase& m_database;
    CAdoConnection* m_db;
    CAdoRecordSet* m_recordSet;
  };

  bool OpenDatabase() EXCLUDES(m_dbLock);
  void CloseDatabase() EXCLUDES(m_dbLock);
  // Compacts the file at `path` in place: a compacted copy is made, checked
  // and renamed over the file, so the file is never missing. The server's
  // own file is closed for it and opened again.
  bool CompactDatabase(const std::string& path) EXCLUDES(m_dbLock);
  // A consistent copy of the database to `target` (".db" added when the
  // name has no extension).
  bool BackupDatabase(const std::string& target);
  // Replaces the database by the file at `source`, which must be an intact
  // database holding the server's tables; the old file is kept as
  // TandoraDB.mdb.bak. The database is open again afterwards either way.
  bool RestoreDatabase(const std::string& source);
  // The name of the room whose id is the number in `roomId` (text that is
  // no number looks up 0); `roomName` is unchanged when there is none.
  void GetRoomNameByID(const std::string& roomId, std::string& roomName);

  // Checks `typed` (UTF-8) against the stored password of the user row
  // `userId` or the room row `roomId`. The stored value is read under the
  // lock and verified after it is released (a hash check is slow on
  // purpose); a match of an old "ENC:" value replaces it by a hash, unless
  // the row changed meanwhile.
  bool CheckUserPassword(long userId, const std::string& typed);

  bool CheckRoomPassword(long roomId, const std::string& typed);

  std::string DatabasePath() const;
  bool IsDatabaseOpen() const { return m_dbOpen; }

  sys::Mutex m_dbLock;
  std::unique_ptr<CAdoConnection> m_db GUARDED_BY(m_dbLock);
  std::unique_ptr<CAdoRecordSet> m_recordSet GUARDED_BY(m_dbLock);
  std::atomic<bool> m_dbOpen{false};

 protected:
  // Makes m_db and m_recordSet and connects them to the file.
  virtual bool connect() REQUIRES(m_dbLock);

 private:
  bool openLocked() REQUIRES(m_dbLock);
  // Connects, logs `text` and resets the online counts.
  bool connectAndReset(const char* text) REQUIRES(m_dbLock);
  void closeLocked() REQUIRES(m_dbLock);
  bool compactLocked(const std::string& path) REQUIRES(m_dbLock);
  void resetOnlineCounts() REQUIRES(m_dbLock);
  bool createFile() REQUIRES(m_dbLock);
  void log(const std::string& text) const;
  bool checkPassword(const char* table, const char* keyColumn, const char* passwordColumn, long key,
                     const std::string& typed);

  std::string m_folder;
  LogFn m_log;
  std::string m_initialAdminPassword GUARDED_BY(m_dbLock);
  std::string m_generatedAdminPassword GUARDED_BY(m_dbLock);
};
