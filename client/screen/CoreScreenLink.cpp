#include "client/screen/CoreScreenLink.h"

#include "client/core/ConferenceCore.h"

CoreScreenLink::CoreScreenLink(ConferenceCore& core, std::function<void()> postReopen,
                               std::function<void(const std::string&)> postSystemMessage)
    : m_core(core), m_postReopen(std::move(postReopen)), m_postSystemMessage(std::move(postSystemMessage)) {}

bool CoreScreenLink::SendScreenRecord(std::span<const uint8_t> record) {
  if (!m_core.SendRecord(ConferenceCore::Link::Screen, record, true)) return false;
  m_core.Statistics().AddScreenSent(record.size());
  return true;
}

void CoreScreenLink::PostReopen() {
  if (m_postReopen) m_postReopen();
}

void CoreScreenLink::PostSystemMessage(const std::string& text) {
  if (m_postSystemMessage) m_postSystemMessage(text);
}

std::string CoreScreenLink::OwnName() { return m_core.State().UserName(); }

bool CoreScreenLink::ScreenConnected() { return m_core.HasLink(ConferenceCore::Link::Screen); }

bool CoreScreenLink::SendTile(std::span<const uint8_t, 81> header, bool lastTile, uint8_t argument,
                              std::span<const uint8_t> coded) {
  return m_core.SendScreenTileData(OwnName(), {}, lastTile ? 1 : 0, argument, header, coded);
}
