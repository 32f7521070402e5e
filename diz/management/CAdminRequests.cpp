#include "diz/management/CAdminRequests.h"

#include "kernel/CZqKernel_String.h"

CAdminRequests::CAdminRequests(CServerDatabase& database, CAdminHandler::LogFn log,
                               CAdminHandler::PasswordSwitch passwordSwitch)
    : m_handler(database, std::move(log), std::move(passwordSwitch)) {}

std::string CAdminRequests::Handle(ControlType type, const AdminSession& session, std::string_view record) {
  AdminCaller caller;
  caller.userName = CZqKernel_String::Ansi2UTF8(session.userName);
  caller.userId = static_cast<long>(session.userId);
  caller.chairmanAccount = session.chairmanAccount;
  {
    sys::MutexLock lock(m_lock);
    auto it = m_grants.find(session.connection);
    if (it != m_grants.end()) {
      caller.right = it->second.right;
      caller.managedDept = it->second.dept;
    }
  }
  caller.roomId = session.roomId;
  caller.roomChairman = session.roomChairman;
  caller.address = std::to_string(session.address >> 24) + "." +
                   std::to_string((session.address >> 16) & 255) + "." +
                   std::to_string((session.address >> 8) & 255) + "." + std::to_string(session.address & 255);
  AdminReply reply;
  switch (type) {
    case ControlType::AdminMessage:
      reply = m_handler.HandleAdmin(caller, record);
      break;
    case ControlType::RoomContent:
      reply = m_handler.HandleRoomContent(caller, record);
      break;
    case ControlType::RoomContentUpdate:
      m_handler.HandleRoomContentUpdate(caller, record);
      break;
    case ControlType::NoteRequest:
      reply = m_handler.HandleNoteRequest(caller, record);
      break;
    case ControlType::NoteSave:
      m_handler.HandleNoteSave(caller, record);
      break;
    default:
      break;
  }
  if (reply.grant) {
    sys::MutexLock lock(m_lock);
    m_grants[session.connection] = *reply.grant;
  }
  return reply.record;
}

bool CAdminRequests::IsAdministrator(const void* connection) {
  sys::MutexLock lock(m_lock);
  auto it = m_grants.find(connection);
  return it != m_grants.end() && it->second.right != AdminRight::None;
}

bool CAdminRequests::IsSuperAdministrator(const void* connection) {
  sys::MutexLock lock(m_lock);
  auto it = m_grants.find(connection);
  return it != m_grants.end() && it->second.right == AdminRight::SuperManager;
}

void CAdminRequests::ConnectionEnded(const void* connection) {
  sys::MutexLock lock(m_lock);
  m_grants.erase(connection);
}
