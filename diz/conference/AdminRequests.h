// How the control dispatcher hands administration (72), room content (83,
// 84) and notes (97, 98) to the server's administration: one object for
// the server, made by a factory that the program registers before the
// frame is built (the frame runs without one: type 72 then gets the failure
// answers). The caller's identity is the session's, never the record's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/records/ControlTypes.h"

class CMainFrame;
class ServerStore;

struct AdminSession {
  const void* connection = nullptr;  // the control connection: rights granted on it last while it is open
  std::string userName;              // GBK, the registered name
  int32_t roomId = 0;
  bool roomChairman = false;
  uint32_t address = 0;  // the peer's IPv4 address, host order
};

class AdminRequests {
 public:
  virtual ~AdminRequests() = default;
  // The record to send back to the sender; empty: no answer. Called
  // without the session lock held.
  virtual std::string Handle(ControlType type, const AdminSession& session, std::string_view record) = 0;
  // An administrator right was granted on this connection.
  virtual bool IsAdministrator(const void* connection) = 0;
  virtual void ConnectionEnded(const void* connection) = 0;
};

using AdminRequestsFactory = std::unique_ptr<AdminRequests> (*)(ServerStore& store, CMainFrame& frame);
// Registered once, at start-up.
void RegisterAdminRequestsFactory(AdminRequestsFactory factory);
AdminRequestsFactory GetAdminRequestsFactory();
