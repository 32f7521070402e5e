#include "diz/conference/RemoteControlGrants.h"

#include "common/records/ControlTypes.h"

void RemoteControlGrants::Requested(const std::string& sharer, const std::string& requester) {
  if (sharer.empty() || requester.empty() || sharer == requester) return;
  sys::MutexLock lock(m_lock);
  m_bySharer[sharer].pending.insert(requester);
}

RemoteControlGrants::Answer RemoteControlGrants::Answered(const std::string& sharer,
                                                          const std::string& requester, uint8_t phase) {
  sys::MutexLock lock(m_lock);
  auto it = m_bySharer.find(sharer);
  if (it == m_bySharer.end() || it->second.pending.count(requester) == 0) return Answer::NotPending;
  Sharer& s = it->second;
  if (phase == RemoteControlPhase::Granted) {
    if (!s.controller.empty() && s.controller != requester) return Answer::OtherControls;
    s.controller = requester;
  }
  s.pending.erase(requester);
  tidy(sharer);
  return Answer::Forward;
}

bool RemoteControlGrants::Ended(const std::string& sender, const std::string& requester,
                                const std::string& sharer) {
  if (sender != requester && sender != sharer) return false;
  sys::MutexLock lock(m_lock);
  auto it = m_bySharer.find(sharer);
  if (it == m_bySharer.end()) return false;
  Sharer& s = it->second;
  const bool had = s.pending.erase(requester) != 0 || s.controller == requester;
  if (s.controller == requester) s.controller.clear();
  tidy(sharer);
  return had;
}

bool RemoteControlGrants::MayInput(const std::string& controller, const std::string& sharer) {
  if (controller.empty()) return false;
  sys::MutexLock lock(m_lock);
  auto it = m_bySharer.find(sharer);
  return it != m_bySharer.end() && it->second.controller == controller;
}

std::string RemoteControlGrants::ControllerOf(const std::string& sharer) {
  sys::MutexLock lock(m_lock);
  auto it = m_bySharer.find(sharer);
  return it == m_bySharer.end() ? std::string() : it->second.controller;
}

void RemoteControlGrants::ScreenReleased(const std::string& sharer) {
  sys::MutexLock lock(m_lock);
  auto it = m_bySharer.find(sharer);
  if (it == m_bySharer.end()) return;
  it->second.controller.clear();
  tidy(sharer);
}

void RemoteControlGrants::MemberLeft(const std::string& name) {
  sys::MutexLock lock(m_lock);
  m_bySharer.erase(name);
  for (auto it = m_bySharer.begin(); it != m_bySharer.end();) {
    it->second.pending.erase(name);
    if (it->second.controller == name) it->second.controller.clear();
    if (it->second.pending.empty() && it->second.controller.empty())
      it = m_bySharer.erase(it);
    else
      ++it;
  }
}

void RemoteControlGrants::tidy(const std::string& sharer) {
  auto it = m_bySharer.find(sharer);
  if (it != m_bySharer.end() && it->second.pending.empty() && it->second.controller.empty())
    m_bySharer.erase(it);
}
