#include "common/ado/CAdoCommand.h"

CAdoCommand::CAdoCommand() : m_command(std::make_shared<AdoCommandObject>()) {}

CAdoCommand::CAdoCommand(CAdoConnection* connection, const std::string& text, long type)
    : m_command(std::make_shared<AdoCommandObject>()) {
  SetConnection(connection);
  if (!text.empty()) SetCommandText(text);
  SetCommandType(type);
}

CAdoCommand::~CAdoCommand() { Release(); }

void CAdoCommand::Release() { m_command.reset(); }

bool CAdoCommand::SetConnection(CAdoConnection* connection) {
  if (!m_command || !connection || !connection->GetConnection()) return false;
  m_command->connection = connection->GetConnection();
  m_command->hasConnection = true;
  return true;
}

bool CAdoCommand::SetCommandText(const std::string& text) {
  if (!m_command) return false;
  m_command->text = AdoAnsiToUtf8(text);
  return true;
}

bool CAdoCommand::SetCommandTimeout(long seconds) {
  if (!m_command || seconds < 0) return false;
  m_command->timeoutSeconds = seconds;
  return true;
}

bool CAdoCommand::SetCommandType(long type) {
  if (!m_command) return false;
  m_command->type = type;
  return true;
}

long CAdoCommand::GetState() const { return m_command ? 0 : -1; }

bool CAdoCommand::Cancel() {
  if (!m_command) return false;
  if (auto d = m_command->connection.lock()) d->interrupt();
  return true;
}

AdoRecordsetPtr CAdoCommand::Execute(long /*options*/) {
  if (!m_command) return nullptr;
  auto d = m_command->connection.lock();
  if (!d || m_command->text.empty()) return nullptr;
  std::string sql;
  const long type = m_command->type;
  if (type == adCmdText || type == adCmdUnknown) {
    sql = m_command->text;
  } else if (type == adCmdTable || type == adCmdTableDirect) {
    std::string quoted = "\"";
    for (char c : m_command->text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    sql = "SELECT * FROM " + quoted + "\"";
  } else {
    return nullptr;  // stored procedures, files
  }
  std::vector<AdoValue> values;
  for (const auto& p : m_command->parameters) {
    if (!p || p->direction != adParamInput) return nullptr;
    values.push_back(p->value);
  }
  try {
    auto rs = std::make_shared<db::Recordset>();
    bool hadRows = false;
    if (!rs->open(d, sql, values, 0, &hadRows)) return nullptr;
    return rs;
  } catch (const std::exception& e) {
    d->noteFailure(e.what());
    return nullptr;
  }
}

AdoParameterPtr CAdoCommand::CreateParameter(const std::string& name, long type, long direction, long size,
                                             const AdoValue& value) {
  if (!m_command) return nullptr;
  auto p = std::make_shared<AdoParameterObject>();
  p->name = AdoAnsiToUtf8(name);
  p->type = type;
  p->direction = direction;
  p->size = size;
  p->value = value;
  return p;
}

bool CAdoCommand::Append(const AdoParameterPtr& parameter) {
  if (!m_command || !parameter) return false;
  m_command->parameters.push_back(parameter);
  return true;
}

bool CAdoCommand::AppendValue(const std::string& text) {
  return Append(
      CreateParameter("", adVarWChar, adParamInput, static_cast<long>(text.size()), AdoTextValue(text)));
}

bool CAdoCommand::AppendValue(long value) {
  return Append(CreateParameter("", adInteger, adParamInput, 4, AdoValue::I4(static_cast<int32_t>(value))));
}

bool CAdoCommand::AppendValue(const AdoValue& value) {
  return Append(CreateParameter("", adVariant, adParamInput, 16, value));
}

const std::vector<AdoParameterPtr>* CAdoCommand::GetParameters() const {
  return m_command ? &m_command->parameters : nullptr;
}

AdoParameterPtr CAdoCommand::GetParameterObject(long index) const {
  if (!m_command || index < 0 || index >= static_cast<long>(m_command->parameters.size())) return nullptr;
  return m_command->parameters[static_cast<size_t>(index)];
}

AdoParameterPtr CAdoCommand::GetParameterObject(const std::string& name) const {
  if (!m_command) return nullptr;
  const std::string wanted = AdoAnsiToUtf8(name);
  for (const auto& p : m_command->parameters) {
    if (p && db::EqualsNoCase(p->name, wanted)) return p;
  }
  return nullptr;
}

CAdoParameter CAdoCommand::GetParameter(long index) const {
  CAdoParameter p;
  p = GetParameterObject(index);
  return p;
}

CAdoParameter CAdoCommand::GetParameter(const std::string& name) const {
  CAdoParameter p;
  p = GetParameterObject(name);
  return p;
}

AdoValue CAdoCommand::GetParamValue(long index) const {
  auto p = GetParameterObject(index);
  return p ? p->value : AdoValue::Null();
}

AdoValue CAdoCommand::GetParamValue(const std::string& name) const {
  auto p = GetParameterObject(name);
  return p ? p->value : AdoValue::Null();
}
