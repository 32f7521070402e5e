// A statement with typed parameters run on a CAdoConnection: the way the
// server runs every statement that carries a value from a request, a file
// or a dialog. Parameters bind to the statement's `?` in the order they
// were appended. Stored procedures and output parameters do not exist in
// the file database: such a command fails to execute.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/ado/AdoVariant.h"
#include "common/ado/CAdoConnection.h"
#include "common/ado/CAdoParameter.h"

struct AdoCommandObject {
  std::weak_ptr<db::Database> connection;
  bool hasConnection = false;
  std::string text;  // UTF-8
  long type = adCmdText;
  long timeoutSeconds = 30;
  std::vector<AdoParameterPtr> parameters;
};
using AdoCommandPtr = std::shared_ptr<AdoCommandObject>;

class CAdoCommand {
 public:
  CAdoCommand();
  CAdoCommand(CAdoConnection* connection, const std::string& text, long type = adCmdText);
  virtual ~CAdoCommand();
  CAdoCommand(const CAdoCommand&) = delete;
  CAdoCommand& operator=(const CAdoCommand&) = delete;

  void Release();
  AdoCommandPtr& GetCommand() { return m_command; }

  bool SetConnection(CAdoConnection* connection);
  bool SetCommandText(const std::string& text);
  bool SetCommandTimeout(long seconds);
  bool SetCommandType(long type);
  long GetState() const;
  bool Cancel();
  // The rows (an open record set) or, for a statement without rows, a
  // closed record set; null on error.
  AdoRecordsetPtr Execute(long options = -1);

  AdoParameterPtr CreateParameter(const std::string& name, long type, long direction, long size,
                                  const AdoValue& value);
  bool Append(const AdoParameterPtr& parameter);
  // Shorthands: an input parameter holding the value.
  bool AppendValue(const std::string& text);
  bool AppendValue(long value);
  bool AppendValue(const AdoValue& value);
  const std::vector<AdoParameterPtr>* GetParameters() const;
  AdoParameterPtr GetParameterObject(long index) const;
  AdoParameterPtr GetParameterObject(const std::string& name) const;
  CAdoParameter GetParameter(long index) const;
  CAdoParameter GetParameter(const std::string& name) const;
  AdoValue GetParamValue(long index) const;
  AdoValue GetParamValue(const std::string& name) const;

 private:
  AdoCommandPtr m_command;
};
