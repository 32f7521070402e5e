#include "cobro/sync/CobroPageSync.h"

#include <utility>

#include "cobro/sync/CobroSyncRecord.h"

CobroPageSync::CobroPageSync(int32_t pageId, std::string senderName, bool userInitiated, Clock clock)
    : m_pageId(pageId),
      m_senderName(std::move(senderName)),
      m_userInitiated(userInitiated),
      m_clock(std::move(clock)) {}

std::chrono::steady_clock::time_point CobroPageSync::now() const {
  return m_clock ? m_clock() : std::chrono::steady_clock::now();
}

void CobroPageSync::settle() {
  const auto t = now();
  if (m_clickTimer && t >= *m_clickTimer) {
    m_clickTimer.reset();
    m_userInitiated = false;
  }
  if (m_navigationTimer && t >= *m_navigationTimer) {
    m_navigationTimer.reset();
    m_navigationBegan = false;
  }
}

void CobroPageSync::NavigationBegan() {
  settle();
  m_navigationBegan = true;
  m_navigationTimer = now() + kTimerMs;
}

std::optional<std::vector<uint8_t>> CobroPageSync::NavigationCompleted(std::string_view location) {
  settle();
  m_lastTooLong = false;
  if (location.empty() || location == m_lastSentUrl || !m_userInitiated) return std::nullopt;
  m_lastSentUrl.assign(location);
  m_userInitiated = false;
  auto bytes = CobroSyncRecord{m_pageId, m_senderName, std::string(location)}.Build();
  if (bytes.empty()) {
    m_lastTooLong = true;
    return std::nullopt;
  }
  return bytes;
}

void CobroPageSync::Clicked() {
  settle();
  m_userInitiated = true;
  if (m_navigationBegan) m_clickTimer = now() + kTimerMs;
}

void CobroPageSync::UserCommand() {
  settle();
  m_userInitiated = true;
}

bool CobroPageSync::NewWindowRequested() {
  settle();
  const bool allowed = m_userInitiated;
  m_userInitiated = false;
  return allowed;
}

bool CobroPageSync::UserInitiated() {
  settle();
  return m_userInitiated;
}

bool CobroPageSync::NavigationBeganFlag() {
  settle();
  return m_navigationBegan;
}

bool CobroPageSync::ClickTimerRunning() {
  settle();
  return m_clickTimer.has_value();
}
