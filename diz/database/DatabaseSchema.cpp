#include "diz/database/DatabaseSchema.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "db/Database.h"

namespace {

constexpr const char* kKey = "INTEGER PRIMARY KEY AUTOINCREMENT";
constexpr const char* kNumber = "INTEGER DEFAULT 0";
constexpr const char* kText = "VARCHAR(255) COLLATE NOCASE";
constexpr const char* kLongText = "LONGTEXT COLLATE NOCASE";
constexpr const char* kSecret = "VARCHAR(255)";  // stored passwords compare exactly
constexpr const char* kDate = "DATETIME";

bool syncFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

const char* const kSessionTableStatement =
    "CREATE TABLE IF NOT EXISTS t_session (username VARCHAR(255) COLLATE NOCASE PRIMARY KEY, "
    "tokenHash VARCHAR(64), roomID VARCHAR(255), chairman INTEGER DEFAULT 0, askedChairman INTEGER DEFAULT "
    "0, "
    "deptID INTEGER DEFAULT 0, live INTEGER DEFAULT 0, expires INTEGER DEFAULT 0)";

const std::vector<SchemaTable>& DatabaseTables() {
  static const std::vector<SchemaTable> kTables = {
      {"t_userroom",
       {{"roomID", kKey},
        {"roomname", kText},
        {"ispw", kText},
        {"roompw", kSecret},
        {"type", kNumber},
        {"limitVideo", kNumber},
        {"limitFile", kNumber},
        {"beginTime", kDate},
        {"endTime", kDate},
        {"attendnum", kNumber},
        {"roomDeptID", kNumber},
        {"roomDeptShow", kNumber},
        {"postUsername", kText},
        {"content", kLongText},
        {"onlineNum", kNumber}}},
      {"t_usermanager",
       {{"userID", kKey},
        {"username", kText},
        {"userpw", kSecret},
        {"isChairMan", kNumber},
        {"deptID", kNumber},
        {"phone", kText},
        {"roomID", kNumber}}},
      {"t_departmentmanager",
       {{"dept_ID", kKey}, {"dept_name", kText}, {"dept_manager", kText}, {"dept_phone", kText}}},
      {"t_login_info",
       {{"loginID", kKey}, {"username", kText}, {"roomname", kText}, {"type", kText}, {"logintime", kText}}},
      {"t_signmanager",
       {{"signID", kKey},
        {"signTime", kText},
        {"userNumber", kText},
        {"roomID", kText},
        {"content", kLongText},
        {"userNames", kLongText}}},
      {"t_fileshare", {{"file_ID", kKey}, {"roomID", kText}, {"userName", kText}, {"fileName", kText}}},
      {"t_note", {{"roomID", kText}, {"userName", kText}, {"content", kLongText}}},
      {"t_room_setting",
       {{"roomID", kText},
        {"controlMode", kText},
        {"recordMode", kText},
        {"soundMode", kText},
        {"msgMode", kText}}},
      {"t_vote_main",
       {{"voteID", kKey},
        {"status", kText},
        {"spanTime", kText},
        {"roomID", kText},
        {"msg", kLongText},
        {"isMulti", kText},
        {"isSinged", kText}}},
      {"t_vote_slave", {{"id", kKey}, {"voteID", kText}, {"votename", kText}, {"votevalue", kText}}},
      {"t_vote_main_user", {{"voteID", kText}, {"username", kText}}},
      {"t_vote_slave_user", {{"voteID", kText}, {"checkID", kText}, {"username", kText}}},
  };
  return kTables;
}

std::vector<std::string> DatabaseTableNames() {
  std::vector<std::string> names;
  for (const auto& t : DatabaseTables()) names.emplace_back(t.name);
  return names;
}

std::vector<std::string> DatabaseSchemaStatements() {
  std::vector<std::string> out;
  for (const auto& t : DatabaseTables()) {
    std::string sql = std::string("CREATE TABLE ") + t.name + " (";
    for (size_t i = 0; i < t.columns.size(); ++i) {
      sql += (i ? ", " : "") + std::string(t.columns[i].name) + " " + t.columns[i].declType;
    }
    out.push_back(sql + ")");
  }
  return out;
}

bool CreateDatabaseFile(const std::string& path, const std::string& adminPasswordHash, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::exists(path, ec)) {
    if (error) *error = "the file exists";
    return false;
  }
  const std::string part = path + ".new";
  fs::remove(part, ec);
  fs::remove(part + "-journal", ec);
  bool ok = false;
  {
    db::Database d;
    ok = d.open(part, db::OpenOptions{true, false});
    ok = ok && d.beginTrans() == 1;
    for (const auto& sql : DatabaseSchemaStatements()) ok = ok && d.exec(sql);
    ok = ok && d.exec(
                   "INSERT INTO t_usermanager (userID, username, userpw, isChairMan, deptID, phone, roomID) "
                   "VALUES (1, 'adm', ?, 1, 0, '', 0)",
                   {db::Value::Text(adminPasswordHash)});
    ok = ok && d.commitTrans();
    // One self-contained file before it is renamed into place.
    ok = ok && d.exec("PRAGMA journal_mode=DELETE");
    if (!ok && error) *error = d.errors().empty() ? "cannot make the file" : d.errors().front().description;
    d.close();
  }
  ok = ok && syncFile(part);
  if (ok) {
    fs::rename(part, path, ec);
    if (ec) {
      ok = false;
      if (error) *error = ec.message();
    }
  }
  if (!ok) {
    fs::remove(part, ec);
    fs::remove(part + "-wal", ec);
    fs::remove(part + "-shm", ec);
  }
  return ok;
}
