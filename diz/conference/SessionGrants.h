// The grants that accepted logins give: a user name, a random session token
// and what the login decided (the chairman right it may claim, the room it
// was admitted to). The permanent control connection registers only with
// the token of a live grant for its name. A grant lives while its login
// connection is open and 120 s after it closed, and while its user has a
// control session and 10 minutes after the last one ended, so that a
// reconnection needs no new login. A newer login of the same name replaces
// the grant, and the older token goes stale.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "sys/Mutex.h"

class SessionGrants {
 public:
  // Milliseconds of a monotonic clock.
  using Clock = std::function<uint64_t()>;
  static constexpr uint64_t kLoginGraceMs = 120'000;
  static constexpr uint64_t kSessionGraceMs = 600'000;

  struct Grant {
    std::string name;  // as on the wire (GBK)
    std::string token;
    uint32_t address = 0;        // the login's IPv4 address, host order
    bool chairman = false;       // asked role 1 and the account is a chairman's
    bool askedChairman = false;  // the login asked role 1
    int32_t deptId = 0;
    const void* loginConnection = nullptr;  // identity only, never used
    bool loginOpen = true;
    uint64_t loginClosedAt = 0;
    std::string admittedRoom;  // room text the login connection was admitted to
    std::string sessionRoom;   // room of the user's latest control session
    int sessions = 0;
    uint64_t sessionEndedAt = 0;
    bool hadSession = false;
    uint64_t restoredUntil = 0;  // a grant kept across a restart lives until then
  };

  explicit SessionGrants(Clock clock = {});

  // A fresh grant for `name` on `loginConnection`; returns its token.
  std::string Issue(const std::string& name, uint32_t address, const void* loginConnection, bool chairman,
                    int32_t deptId, bool askedChairman = false);
  // A copy of the live grant of `name`.
  std::optional<Grant> FindLive(const std::string& name);
  // The live grant issued on `loginConnection`.
  std::optional<Grant> FindByLogin(const void* loginConnection);
  // True when `token` is the token of the live grant of `name`.
  bool CheckToken(const std::string& name, const std::string& token);
  bool HasLiveGrant(const std::string& name, uint32_t address);

  void SetAdmission(const void* loginConnection, const std::string& roomText);
  // The admission of a registered user who moves to another room.
  void SetSessionAdmission(const std::string& name, const std::string& roomText);
  void LoginClosed(const void* loginConnection);
  void SessionStarted(const std::string& name, const std::string& roomText);
  void SessionEnded(const std::string& name);

  // A grant for a session that ran before the server restarted, with its
  // token, room and what its login decided; live for `liveForMs` from now,
  // and like any grant while its user has a session. False when `name` has
  // a live grant already (whose token is then the good one), unless that
  // grant is this same session restored already.
  bool Restore(const std::string& name, const std::string& token, const std::string& roomText, bool chairman,
               bool askedChairman, int32_t deptId, uint64_t liveForMs);

  // A new token: 24 hexadecimal characters from the system's random source.
  static std::string NewToken();
  // What is kept of a token: its SHA-256 in hexadecimal.
  static std::string TokenHash(const std::string& token);

 private:
  bool isLive(const Grant& g, uint64_t now) const;
  void purge(uint64_t now) REQUIRES(m_lock);

  Clock m_clock;
  sys::Mutex m_lock;
  std::map<std::string, Grant> m_grants GUARDED_BY(m_lock);  // by name
};
