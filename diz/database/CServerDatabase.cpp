#include "diz/database/CServerDatabase.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "common/util/CIniFile.h"
#include "db/Database.h"
#include "diz/database/DatabaseSchema.h"
#include "diz/database/StoredPassword.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kOpened = "成功打开数据库";
constexpr const char* kRepaired = "数据库修复后重连成功";
constexpr const char* kOpenFailed = "Acesse数据库链接失败";
constexpr const char* kBackupDone = "数据备份成功";
constexpr const char* kBackupFailed = "数据备份失败";
constexpr const char* kRestoreBadFile = "备份文件不正常，数据还原失败";
constexpr const char* kRestoreDone = "数据还原成功";
constexpr const char* kRestoreFailed = "数据还原失败";

bool syncPath(const std::string& path, bool directory) {
  const int fd = ::open(path.c_str(), (directory ? O_DIRECTORY : 0) | O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

bool nonEmptyFile(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec) && fs::file_size(path, ec) > 0 && !ec;
}

// Renames `from` over `to` after making it durable, then makes the rename
// durable: the file at `to` is the old one or the new one, never missing.
bool replaceFile(const std::string& from, const std::string& to) {
  if (!syncPath(from, false)) return false;
  std::error_code ec;
  fs::rename(from, to, ec);
  if (ec) return false;
  syncPath(fs::path(to).parent_path().string(), true);
  return true;
}

// A plain copy through a temporary name beside the target.
bool copyFile(const std::string& from, const std::string& to) {
  const std::string part = to + ".part";
  std::error_code ec;
  fs::copy_file(from, part, fs::copy_options::overwrite_existing, ec);
  if (ec || !replaceFile(part, to)) {
    fs::remove(part, ec);
    return false;
  }
  return true;
}

}  // namespace

CServerDatabase::Access::Access(CServerDatabase& database) : m_database(database) {
  database.m_dbLock.lock();
  m_db = database.m_db.get();
  m_recordSet = database.m_recordSet.get();
}

CServerDatabase::Access::~Access() { m_database.m_dbLock.unlock(); }

CServerDatabase::CServerDatabase(std::string programFolder, LogFn log)
    : m_folder(std::move(programFolder)), m_log(std::move(log)) {}

CServerDatabase::~CServerDatabase() { CloseDatabase(); }

bool CServerDatabase::ApplySettings(const CIniFile& settings) {
  SetInitialAdminPassword(settings.ReadString("DIZ", kInitialAdminPasswordSetting, ""));
  return LoadStoredPasswordKey(settings);
}

void CServerDatabase::SetInitialAdminPassword(std::string password) {
  sys::MutexLock lock(m_dbLock);
  m_initialAdminPassword = std::move(password);
}

std::string CServerDatabase::TakeGeneratedAdminPassword() {
  sys::MutexLock lock(m_dbLock);
  std::string out;
  out.swap(m_generatedAdminPassword);
  return out;
}

std::string CServerDatabase::DatabasePath() const { return (fs::path(m_folder) / kFileName).string(); }

void CServerDatabase::log(const std::string& text) const {
  if (m_log) m_log(text);
}

bool CServerDatabase::createFile() {
  std::string password = m_initialAdminPassword;
  try {
    if (password.empty()) password = GenerateRandomPassword();
  } catch (const std::exception& e) {
    log(std::string("no random administrator password: ") + e.what());
    return false;
  }
  const std::string hash = HashStoredPassword(password);
  std::string error;
  if (hash.empty() || !CreateDatabaseFile(DatabasePath(), hash, &error)) return false;
  // Only a password the settings did not give is handed out to be shown.
  if (m_initialAdminPassword.empty()) m_generatedAdminPassword = password;
  log("新建数据库 " + DatabasePath());
  return true;
}

bool CServerDatabase::connect() {
  m_db = std::make_unique<CAdoConnection>();
  m_recordSet = std::make_unique<CAdoRecordSet>();
  if (!m_db->ConnectAccess(AdoUtf8ToAnsi(DatabasePath()), "", -1)) return false;
  m_recordSet->SetConnection(m_db.get());
  m_dbOpen = true;
  return true;
}

void CServerDatabase::resetOnlineCounts() {
  m_recordSet->Open("Update t_userroom Set onlineNum =0", 1, 3, 3);
}

bool CServerDatabase::OpenDatabase() {
  sys::MutexLock lock(m_dbLock);
  return openLocked();
}

bool CServerDatabase::openLocked() {
  closeLocked();
  std::error_code ec;
  if (!fs::exists(DatabasePath(), ec) && !createFile()) {
    log(kOpenFailed);
    return false;
  }
  if (connectAndReset(kOpened)) return true;
  // One repair: the connection goes, the file is compacted, and one more
  // connection is tried. SQLite's journal and WAL files are recovery data
  // and are never deleted here.
  m_recordSet.reset();
  m_db.reset();
  m_dbOpen = false;
  if (compactLocked(DatabasePath()) && connectAndReset(kRepaired)) return true;
  m_recordSet.reset();
  m_db.reset();
  m_dbOpen = false;
  log(kOpenFailed);
  return false;
}

bool CServerDatabase::connectAndReset(const char* text) {
  if (!connect()) return false;
  log(text);
  resetOnlineCounts();
  m_db->Execute(kSessionTableStatement);
  return true;
}

void CServerDatabase::CloseDatabase() {
  sys::MutexLock lock(m_dbLock);
  closeLocked();
}

void CServerDatabase::closeLocked() {
  if (m_db) {
    m_db->Close();
    m_db.reset();
  }
  if (m_recordSet) {
    m_recordSet->Close();
    m_recordSet.reset();
  }
  m_dbOpen = false;
}

bool CServerDatabase::CompactDatabase(const std::string& path) {
  sys::MutexLock lock(m_dbLock);
  return compactLocked(path);
}

bool CServerDatabase::compactLocked(const std::string& path) {
  const bool ours = m_dbOpen && fs::path(path) == fs::path(DatabasePath());
  if (ours) closeLocked();
  const std::string tmp = path + ".tmp";
  std::error_code ec;
  fs::remove(tmp, ec);
  bool ok;
  {
    db::Database source;
    ok = source.open(path) && source.vacuumInto(tmp) && source.checkpoint();
  }
  // The file is swapped only when every change of the old one is in it:
  // a WAL that still holds frames belongs to another user of the file.
  ok = ok && !nonEmptyFile(path + "-wal") && db::Database::checkFile(tmp, DatabaseTableNames());
  ok = ok && replaceFile(tmp, path);
  if (!ok) fs::remove(tmp, ec);
  if (ours) openLocked();
  return ok;
}

bool CServerDatabase::BackupDatabase(const std::string& target) {
  std::string chosen = target;
  if (fs::path(chosen).extension().empty()) chosen += ".db";
  bool ok;
  {
    sys::MutexLock lock(m_dbLock);
    if (m_dbOpen && m_db && m_db->GetConnection()) {
      ok = m_db->GetConnection()->backupTo(chosen);
    } else {
      db::Database source;
      ok = source.open(DatabasePath(), db::OpenOptions{false, true}) && source.backupTo(chosen);
    }
  }
  log(ok ? kBackupDone : kBackupFailed);
  return ok;
}

bool CServerDatabase::RestoreDatabase(const std::string& source) {
  // The chosen file is checked and copied before the lock is taken: the
  // server goes on serving meanwhile.
  const std::string path = DatabasePath();
  const std::string staged = path + ".restore";
  std::error_code ec;
  fs::remove(staged, ec);
  bool ok = db::Database::checkFile(source, DatabaseTableNames());
  if (ok) {
    db::Database chosen;
    ok = chosen.open(source, db::OpenOptions{false, true}) && chosen.backupTo(staged) &&
         db::Database::checkFile(staged, DatabaseTableNames());
  }
  if (!ok) {
    fs::remove(staged, ec);
    log(kRestoreBadFile);
    return false;
  }
  sys::MutexLock lock(m_dbLock);
  closeLocked();
  // The old file is kept; closing the last connection emptied its WAL.
  ok = !nonEmptyFile(path + "-wal") && (!fs::exists(path, ec) || copyFile(path, path + ".bak")) &&
       replaceFile(staged, path);
  if (!ok) fs::remove(staged, ec);
  const bool reopened = openLocked();
  log(ok && reopened ? kRestoreDone : kRestoreFailed);
  return ok && reopened;
}

void CServerDatabase::GetRoomNameByID(const std::string& roomId, std::string& roomName) {
  long id = std::strtol(roomId.c_str(), nullptr, 10);
  if (id > INT32_MAX || id < INT32_MIN) id = 0;
  Access db(*this);
  if (!db) return;
  CAdoRecordSet rs(db.get());
  if (!rs.Open("SELECT roomname FROM t_userroom WHERE roomID = ?", {AdoValue::I4(static_cast<int32_t>(id))}))
    return;
  while (!rs.IsEOF()) {
    rs.GetFieldString("roomname", roomName);
    rs.MoveNext();
  }
}

bool CServerDatabase::checkPassword(const char* table, const char* keyColumn, const char* passwordColumn,
                                    long key, const std::string& typed) {
  // The names are fixed texts of this file; only the values are bound.
  const std::string select =
      std::string("SELECT ") + passwordColumn + " AS pw FROM " + table + " WHERE " + keyColumn + " = ?";
  std::string stored;
  {
    Access db(*this);
    if (!db) return false;
    db::ResultSet rows;
    if (!db->GetConnection()->run(select, {AdoValue::I8(key)}, &rows, nullptr) || rows.rows.size() != 1)
      return false;
    const AdoValue& v = rows.rows.front().front();
    stored = v.isText() ? v.bytes : std::string();
  }
  const StoredPasswordCheck check = VerifyStoredPassword(typed, stored);
  if (check == StoredPasswordCheck::kNoMatch) return false;
  if (check == StoredPasswordCheck::kMatchRehash) {
    const std::string hash = HashStoredPassword(typed);
    Access db(*this);
    if (!hash.empty() && db) {
      db->GetConnection()->exec(std::string("UPDATE ") + table + " SET " + passwordColumn + " = ? WHERE " +
                                    keyColumn + " = ? AND " + passwordColumn + " = ?",
                                {AdoValue::Text(hash), AdoValue::I8(key), AdoValue::Text(stored)});
    }
  }
  return true;
}

bool CServerDatabase::CheckUserPassword(long userId, const std::string& typed) {
  return checkPassword("t_usermanager", "userID", "userpw", userId, typed);
}

bool CServerDatabase::CheckRoomPassword(long roomId, const std::string& typed) {
  return checkPassword("t_userroom", "roomID", "roompw", roomId, typed);
}
