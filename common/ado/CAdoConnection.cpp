#include "common/ado/CAdoConnection.h"

#include <cctype>
#include <cstdio>
#include <filesystem>

namespace {

std::string trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

bool startsNoCase(const std::string& s, const char* prefix) {
  const std::string p = prefix;
  return s.size() >= p.size() && db::EqualsNoCase(s.substr(0, p.size()), p);
}

// The file a connection string names, or empty when it names none that
// this layer can open.
std::string dataSourceOf(const std::string& cs) {
  std::string source, provider, password;
  bool other = false;
  size_t p = 0;
  while (p <= cs.size()) {
    size_t semi = cs.find(';', p);
    if (semi == std::string::npos) semi = cs.size();
    const std::string part = cs.substr(p, semi - p);
    p = semi + 1;
    const size_t eq = part.find('=');
    if (eq == std::string::npos) {
      if (!trim(part).empty()) other = true;
      continue;
    }
    const std::string key = trim(part.substr(0, eq)), value = trim(part.substr(eq + 1));
    if (db::EqualsNoCase(key, "Data Source"))
      source = value;
    else if (db::EqualsNoCase(key, "Provider"))
      provider = value;
    else if (db::EqualsNoCase(key, "Jet OLEDB:Database Password"))
      password = value;
    else if (db::EqualsNoCase(key, "File Name"))
      other = true;
  }
  if (other || !password.empty()) return {};
  if (!provider.empty() && !startsNoCase(provider, "Microsoft.Jet.OLEDB") &&
      !startsNoCase(provider, "Microsoft.ACE.OLEDB") && !startsNoCase(provider, "SQLite"))
    return {};
  return source;
}

}  // namespace

CAdoConnection::CAdoConnection() : m_connection(std::make_shared<db::Database>()) {}

CAdoConnection::~CAdoConnection() {
  if (m_connection) Release();
}

void CAdoConnection::Release() {
  if (IsOpen()) Close();
  m_connection.reset();
}

bool CAdoConnection::Open(const std::string& connectionString, long /*options*/) {
  if (!connectionString.empty()) m_connectionString = connectionString;
  if (m_connectionString.empty() || !m_connection) return false;
  if (IsOpen()) Close();
  try {
    const std::string source = dataSourceOf(m_connectionString);
    if (source.empty()) return false;
    // No part of the server expects the provider to make a missing file.
    return m_connection->open(AdoAnsiToUtf8(source), db::OpenOptions{false, false});
  } catch (const std::exception& e) {
    m_connection->noteFailure(e.what());
    return false;
  }
}

bool CAdoConnection::ConnectAccess(const std::string& path, const std::string& password, long options) {
  std::string cs = "Provider=Microsoft.Jet.OLEDB.4.0; Data Source=" + path;
  if (!password.empty()) cs += ";Jet OLEDB:Database Password=" + password + ";";
  return Open(cs, options);
}

bool CAdoConnection::ConnectSqlServer(const std::string& server, const std::string& database,
                                      const std::string& user, const std::string& password, long options) {
  return Open("Provider=SQLOLEDB.1; Data Source=" + server + "; Initial Catalog=" + database +
                  "; User ID=" + user + "; PWD=" + password,
              options);
}

bool CAdoConnection::OpenUdlFile(const std::string& path, long options) {
  return Open("File Name=" + path, options);
}

void CAdoConnection::Close() {
  if (m_connection) m_connection->close();
}

bool CAdoConnection::IsOpen() const { return m_connection && m_connection->isOpen(); }

AdoRecordsetPtr CAdoConnection::Execute(const std::string& sql, long /*options*/) {
  return Execute(sql, std::vector<AdoValue>{});
}

AdoRecordsetPtr CAdoConnection::Execute(const std::string& sql, const std::vector<AdoValue>& params) {
  if (!m_connection) return nullptr;
  try {
    auto rs = std::make_shared<db::Recordset>();
    bool hadRows = false;
    if (!rs->open(m_connection, AdoAnsiToUtf8(sql), params, 0, &hadRows)) return nullptr;
    return rs;
  } catch (const std::exception& e) {
    m_connection->noteFailure(e.what());
    return nullptr;
  }
}

long CAdoConnection::BeginTrans() { return m_connection ? m_connection->beginTrans() : -1; }
bool CAdoConnection::CommitTrans() { return m_connection && m_connection->commitTrans(); }
bool CAdoConnection::RollbackTrans() { return m_connection && m_connection->rollbackTrans(); }

bool CAdoConnection::Cancel() {
  if (!m_connection) return false;
  m_connection->interrupt();
  return true;
}

long CAdoConnection::GetConnectionTimeOut() const { return m_connection ? m_timeoutSeconds : -1; }

bool CAdoConnection::SetConnectionTimeOut(long seconds) {
  if (!m_connection || seconds < 0) return false;
  m_timeoutSeconds = seconds;
  m_connection->setBusyTimeoutMs(static_cast<int>(seconds > 86400 ? 86400000 : seconds * 1000));
  return true;
}

std::string CAdoConnection::GetDefaultDatabase() const {
  return m_connection ? AdoUtf8ToAnsi(m_connection->path()) : std::string();
}

std::string CAdoConnection::GetProvider() const { return m_connection ? "SQLite" : ""; }

std::string CAdoConnection::GetVersion() const {
  return m_connection ? db::Database::libraryVersion() : std::string();
}

long CAdoConnection::GetMode() const { return m_connection ? m_mode : 0; }

bool CAdoConnection::SetMode(long mode) {
  if (!m_connection) return false;
  m_mode = mode;
  return true;
}

long CAdoConnection::GetState() const {
  if (!m_connection) return -1;
  return m_connection->isOpen() ? 1 : 0;
}

AdoRecordsetPtr CAdoConnection::OpenSchema(long schema) {
  if (schema == adSchemaTables)
    return Execute(
        "SELECT NULL AS TABLE_CATALOG, NULL AS TABLE_SCHEMA, name AS TABLE_NAME, 'TABLE' AS TABLE_TYPE "
        "FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name");
  if (schema == adSchemaColumns)
    return Execute(
        "SELECT m.name AS TABLE_NAME, c.name AS COLUMN_NAME, c.cid + 1 AS ORDINAL_POSITION, c.type AS "
        "DATA_TYPE "
        "FROM sqlite_master m JOIN pragma_table_info(m.name) c WHERE m.type = 'table' "
        "AND m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY m.name, c.cid");
  return nullptr;
}

std::vector<db::Error> CAdoConnection::GetErrors() const {
  return m_connection ? m_connection->errors() : std::vector<db::Error>{};
}

std::optional<db::Error> CAdoConnection::GetError(long index) const {
  const auto errs = GetErrors();
  if (index < 0 || index >= static_cast<long>(errs.size())) return std::nullopt;
  return errs[static_cast<size_t>(index)];
}

std::string CAdoConnection::GetLastErrorText() const {
  std::string text;
  for (const auto& e : GetErrors()) {
    char native[32];
    std::snprintf(native, sizeof native, "%ld", e.native);
    text += "Description: " + AdoUtf8ToAnsi(e.description) + "\r\nState: " + e.sqlState +
            ", Native: " + native + ", Source: " + e.source + "\r\n";
  }
  return text;
}
