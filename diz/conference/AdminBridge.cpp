// The server's administration handler (diz/management) behind the
// dispatcher's AdminRequests: the caller is filled from the session and
// the account, the rights the handler grants are kept per connection.
#include <map>
#include <mutex>

#include "diz/conference/AdminRequests.h"
#include "diz/conference/CMainFrame.h"
#include "diz/management/CAdminHandler.h"
#include "diz/store/CServerDatabaseStore.h"
#include "kernel/CZqKernel_String.h"

namespace {

class AdminBridge : public AdminRequests {
 public:
  AdminBridge(CServerDatabaseStore& store, CMainFrame& frame)
      : m_store(store),
        m_handler(
            store.Database(), [&frame](const std::string& text) { frame.Log().WriteText(text); },
            CAdminHandler::PasswordSwitch{[&frame] { return frame.PassWordValidate(); },
                                          [&frame](bool on) { frame.SetPassWordValidate(on); }}) {}

  std::string Handle(ControlType type, const AdminSession& session, std::string_view record) override {
    AdminCaller caller;
    caller.userName = CZqKernel_String::Ansi2UTF8(session.userName);
    if (auto user = m_store.ReadUser(session.userName); user && user->found) {
      caller.userId = static_cast<long>(user->userId);
      caller.chairmanAccount = user->isChairMan;
    }
    {
      std::lock_guard lock(m_lock);
      auto it = m_grants.find(session.connection);
      if (it != m_grants.end()) {
        caller.right = it->second.right;
        caller.managedDept = it->second.dept;
      }
    }
    caller.roomId = session.roomId;
    caller.roomChairman = session.roomChairman;
    caller.address =
        std::to_string(session.address >> 24) + "." + std::to_string((session.address >> 16) & 255) + "." +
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
      std::lock_guard lock(m_lock);
      m_grants[session.connection] = *reply.grant;
    }
    return reply.record;
  }

  bool IsAdministrator(const void* connection) override {
    std::lock_guard lock(m_lock);
    auto it = m_grants.find(connection);
    return it != m_grants.end() && it->second.right != AdminRight::None;
  }

  void ConnectionEnded(const void* connection) override {
    std::lock_guard lock(m_lock);
    m_grants.erase(connection);
  }

 private:
  CServerDatabaseStore& m_store;
  CAdminHandler m_handler;
  std::mutex m_lock;
  std::map<const void*, AdminGrant> m_grants;
};

std::unique_ptr<AdminRequests> makeBridge(ServerStore& store, CMainFrame& frame) {
  auto* database = dynamic_cast<CServerDatabaseStore*>(&store);
  if (!database) return nullptr;
  return std::make_unique<AdminBridge>(*database, frame);
}

// The program that links this file has the administration.
const bool kRegistered = [] {
  RegisterAdminRequestsFactory(makeBridge);
  return true;
}();

}  // namespace
