// How the control dispatcher hands administration (72), room content (83,
// 84) and notes (97, 98) to the server's administration: one object for
// the server, made by the program and handed to the frame (a frame without
// one drops those records). The caller's identity is the session's, never
// the record's; the administration checks the caller's rights itself and
// gives every refusal its answer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/records/ControlTypes.h"

struct AdminSession {
  const void* connection = nullptr;  // the control connection: rights granted on it last while it is open
  std::string userName;              // GBK, the registered name
  int64_t userId = 0;                // the user's account (0 when it has none)
  bool chairmanAccount = false;      // the account's isChairMan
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
  // The super administrator's right (72/8 accepted) was granted on it.
  virtual bool IsSuperAdministrator(const void* connection) = 0;
  virtual void ConnectionEnded(const void* connection) = 0;
};
