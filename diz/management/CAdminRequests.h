// The server's administration as the control dispatcher calls it
// (AdminRequests): the caller is the session's user and account, the
// request goes to the administration handler, and the rights the handler
// grants are kept per connection until it ends.
#pragma once

#include <map>
#include <string>

#include "diz/conference/AdminRequests.h"
#include "diz/database/CServerDatabase.h"
#include "diz/management/CAdminHandler.h"
#include "sys/Mutex.h"

class CAdminRequests : public AdminRequests {
 public:
  CAdminRequests(CServerDatabase& database, CAdminHandler::LogFn log,
                 CAdminHandler::PasswordSwitch passwordSwitch);

  std::string Handle(ControlType type, const AdminSession& session, std::string_view record) override;
  bool IsAdministrator(const void* connection) override;
  bool IsSuperAdministrator(const void* connection) override;
  void ConnectionEnded(const void* connection) override;

 private:
  CAdminHandler m_handler;
  sys::Mutex m_lock;
  std::map<const void*, AdminGrant> m_grants GUARDED_BY(m_lock);
};
