#include "diz/relay/MediaRelay.h"

#include <mutex>

namespace {
template <class Map>
void eraseValue(Map& map, const CServer_Player* player) {
  for (auto it = map.begin(); it != map.end();) {
    if (it->second == player)
      it = map.erase(it);
    else
      ++it;
  }
}
}  // namespace

void MediaRelay::ForgetPlayer(const CServer_Player* player) {
  std::unique_lock lock(m_mediaLock);
  eraseValue(m_videoPublishers, player);
  eraseValue(m_audioPublishers, player);
  eraseValue(m_screenPublishers, player);
  eraseValue(m_screenConnections, player);
  eraseValue(m_sharePublishers, player);
  for (auto it = m_slaveMcus.begin(); it != m_slaveMcus.end();) {
    if (it->second.player == player)
      it = m_slaveMcus.erase(it);
    else
      ++it;
  }
}

std::vector<MediaRelay::SlaveOffer> MediaRelay::SlaveOffers() {
  std::shared_lock lock(m_mediaLock);
  std::vector<SlaveOffer> out;
  for (const auto& [name, record] : m_slaveMcus) out.push_back({name, record.userCount, record.text});
  return out;
}

bool MediaRelay::ChooseSlave(const std::string& user, const std::string& slave) {
  std::unique_lock lock(m_mediaLock);
  auto it = m_slaveMcus.find(slave);
  if (it == m_slaveMcus.end()) return false;
  m_chosenSlave[user] = slave;
  ++it->second.userCount;
  return true;
}

void MediaRelay::ReleaseSlaveChoice(const std::string& user) {
  std::unique_lock lock(m_mediaLock);
  auto choice = m_chosenSlave.find(user);
  if (choice == m_chosenSlave.end()) return;
  const std::string slave = choice->second;
  m_chosenSlave.erase(choice);
  auto it = m_slaveMcus.find(slave);
  if (it == m_slaveMcus.end()) return;
  int32_t count = 0;
  for (const auto& [u, s] : m_chosenSlave)
    if (s == slave) ++count;
  it->second.userCount = count;
}

void MediaRelay::SetUserNumber(const std::string& user, int32_t number) {
  std::unique_lock lock(m_mediaLock);
  m_numberByName[user] = number;
}
