#include "diz/conference/SessionGrants.h"

#include <openssl/evp.h>
#include <sys/random.h>

#include <chrono>
#include <cstring>

namespace {

std::string hex(const unsigned char* bytes, size_t size) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 15];
  }
  return out;
}

}  // namespace

SessionGrants::SessionGrants(Clock clock) : m_clock(std::move(clock)) {
  if (!m_clock) {
    m_clock = [] {
      return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now().time_since_epoch())
                                       .count());
    };
  }
}

std::string SessionGrants::NewToken() {
  unsigned char bytes[12];
  size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) got += static_cast<size_t>(n);
  }
  return hex(bytes, sizeof bytes);
}

std::string SessionGrants::TokenHash(const std::string& token) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(token.data(), token.size(), digest, &size, EVP_sha256(), nullptr) != 1) return {};
  return hex(digest, size);
}

bool SessionGrants::Restore(const std::string& name, const std::string& token, const std::string& roomText,
                            bool chairman, bool askedChairman, int32_t deptId, uint64_t liveForMs) {
  sys::MutexLock lock(m_lock);
  const uint64_t now = m_clock();
  purge(now);
  auto it = m_grants.find(name);
  if (it != m_grants.end()) {
    // The same kept session restored a moment ago by another of its
    // connections (the registration and a media hello race after a
    // restart): its token is the good one.
    const std::string& held = it->second.token;
    if (it->second.restoredUntil == 0 || held.size() != token.size() || token.empty()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < token.size(); ++i) diff |= static_cast<unsigned char>(token[i] ^ held[i]);
    return diff == 0;
  }
  Grant g;
  g.name = name;
  g.token = token;
  g.chairman = chairman;
  g.askedChairman = askedChairman;
  g.deptId = deptId;
  g.loginOpen = false;
  g.sessionRoom = roomText;
  g.restoredUntil = now + liveForMs;
  m_grants[name] = g;
  return true;
}

bool SessionGrants::isLive(const Grant& g, uint64_t now) const {
  if (g.loginOpen || g.sessions > 0) return true;
  if (g.restoredUntil && now < g.restoredUntil) return true;
  if (g.loginClosedAt && now - g.loginClosedAt < kLoginGraceMs) return true;
  if (g.hadSession && now - g.sessionEndedAt < kSessionGraceMs) return true;
  return false;
}

void SessionGrants::purge(uint64_t now) {
  for (auto it = m_grants.begin(); it != m_grants.end();) {
    if (isLive(it->second, now))
      ++it;
    else
      it = m_grants.erase(it);
  }
}

std::string SessionGrants::Issue(const std::string& name, uint32_t address, const void* loginConnection,
                                 bool chairman, int32_t deptId, bool askedChairman) {
  sys::MutexLock lock(m_lock);
  Grant g;
  g.name = name;
  g.token = NewToken();
  g.address = address;
  g.chairman = chairman;
  g.askedChairman = askedChairman;
  g.deptId = deptId;
  g.loginConnection = loginConnection;
  // A session of the same name that still runs keeps the grant alive.
  auto old = m_grants.find(name);
  if (old != m_grants.end()) {
    g.sessions = old->second.sessions;
    g.sessionEndedAt = old->second.sessionEndedAt;
    g.hadSession = old->second.hadSession;
    g.sessionRoom = old->second.sessionRoom;
  }
  m_grants[name] = g;
  return g.token;
}

std::optional<SessionGrants::Grant> SessionGrants::FindLive(const std::string& name) {
  sys::MutexLock lock(m_lock);
  purge(m_clock());
  auto it = m_grants.find(name);
  if (it == m_grants.end()) return std::nullopt;
  return it->second;
}

std::optional<SessionGrants::Grant> SessionGrants::FindByLogin(const void* loginConnection) {
  sys::MutexLock lock(m_lock);
  purge(m_clock());
  for (auto& [name, g] : m_grants)
    if (g.loginConnection == loginConnection && g.loginOpen) return g;
  return std::nullopt;
}

bool SessionGrants::CheckToken(const std::string& name, const std::string& token) {
  auto g = FindLive(name);
  if (!g || token.size() != g->token.size() || token.empty()) return false;
  // Compare every byte, so the time taken tells nothing about the token.
  unsigned char diff = 0;
  for (size_t i = 0; i < token.size(); ++i) diff |= static_cast<unsigned char>(token[i] ^ g->token[i]);
  return diff == 0;
}

bool SessionGrants::HasLiveGrant(const std::string& name, uint32_t address) {
  auto g = FindLive(name);
  return g && g->address == address;
}

void SessionGrants::SetAdmission(const void* loginConnection, const std::string& roomText) {
  sys::MutexLock lock(m_lock);
  for (auto& [name, g] : m_grants)
    if (g.loginConnection == loginConnection && g.loginOpen) g.admittedRoom = roomText;
}

void SessionGrants::SetSessionAdmission(const std::string& name, const std::string& roomText) {
  sys::MutexLock lock(m_lock);
  auto it = m_grants.find(name);
  if (it != m_grants.end()) it->second.admittedRoom = roomText;
}

void SessionGrants::LoginClosed(const void* loginConnection) {
  sys::MutexLock lock(m_lock);
  uint64_t now = m_clock();
  for (auto& [name, g] : m_grants) {
    if (g.loginConnection == loginConnection && g.loginOpen) {
      g.loginOpen = false;
      g.loginClosedAt = now ? now : 1;
      g.loginConnection = nullptr;
    }
  }
}

void SessionGrants::SessionStarted(const std::string& name, const std::string& roomText) {
  sys::MutexLock lock(m_lock);
  auto it = m_grants.find(name);
  if (it == m_grants.end()) return;
  ++it->second.sessions;
  it->second.sessionRoom = roomText;
  it->second.hadSession = true;
}

void SessionGrants::SessionEnded(const std::string& name) {
  sys::MutexLock lock(m_lock);
  auto it = m_grants.find(name);
  if (it == m_grants.end() || it->second.sessions == 0) return;
  if (--it->second.sessions == 0) it->second.sessionEndedAt = m_clock();
}
