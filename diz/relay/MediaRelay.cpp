#include "diz/relay/MediaRelay.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <vector>

#include "diz/relay/CServer_Player.h"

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
  sys::MutexLock lock(m_mediaLock);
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

void MediaRelay::UserMoved(const std::string& user) {
  sys::ReaderLock lock(m_mediaLock);
  std::vector<CServer_Player*> own, others;
  for (auto* map : {&m_videoPublishers, &m_audioPublishers, &m_screenPublishers, &m_screenConnections,
                    &m_sharePublishers})
    for (const auto& [name, player] : *map) {
      auto& to = name == user ? own : others;
      if (std::find(to.begin(), to.end(), player) == to.end()) to.push_back(player);
    }
  for (CServer_Player* mine : own)
    for (CServer_Player* other : others) {
      other->RemoveConnectionEverywhere(mine->Peer().get());
      mine->RemoveConnectionEverywhere(other->Peer().get());
    }
}

CMainFrame::MediaHooks MediaRelay::FrameHooks() {
  CMainFrame::MediaHooks hooks;
  hooks.userMoved = [this](const std::string& user) { UserMoved(user); };
  hooks.sendSlaveOffers = [this](const PeerPtr& connection) {
    for (const ControlPacketEx& r : SlaveOfferRecords()) connection->Send(&r, sizeof r);
  };
  hooks.chooseSlave = [this](const std::string& user, const std::string& slave) { ChooseSlave(user, slave); };
  hooks.releaseSlaveChoice = [this](const std::string& user) { ReleaseSlaveChoice(user); };
  hooks.userNumber = [this](const std::string& user, int32_t number) { SetUserNumber(user, number); };
  return hooks;
}

CMainFrame::ShareSender MediaRelay::ShareSender() {
  return [this](const std::string& user, const void* record, size_t length) {
    return SendToShareConnection(user, record, length);
  };
}

bool MediaRelay::SendToShareConnection(const std::string& user, const void* record, size_t length) {
  std::shared_ptr<WirelayConnection> target;
  {
    sys::ReaderLock media(m_mediaLock);
    auto it = m_sharePublishers.find(user);
    if (it != m_sharePublishers.end()) target = it->second->Peer();
  }
  return target && target->SendNoWait(record, length);
}

std::vector<ControlPacketEx> MediaRelay::SlaveOfferRecords() {
  std::vector<ControlPacketEx> out;
  for (const SlaveOffer& s : SlaveOffers()) {
    ControlPacketEx r(ControlType::SlaveDiz);
    r.control.value = s.userCount;
    char name[30] = {};
    std::memcpy(name, s.name.data(), std::min<size_t>(29, s.name.size()));
    std::memcpy(r.control.nameA, name, sizeof name);
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&r);
    std::memset(bytes + 234, 0, 100);
    std::memcpy(bytes + 234, s.text.data(), std::min<size_t>(99, s.text.size()));
    out.push_back(r);
  }
  return out;
}

std::vector<MediaRelay::SlaveOffer> MediaRelay::SlaveOffers() {
  sys::ReaderLock lock(m_mediaLock);
  std::vector<SlaveOffer> out;
  for (const auto& [name, record] : m_slaveMcus) out.push_back({name, record.userCount, record.text});
  return out;
}

void MediaRelay::recount(const std::string& slave) {
  auto it = m_slaveMcus.find(slave);
  if (it == m_slaveMcus.end()) return;
  int32_t count = 0;
  for (const auto& [u, s] : m_chosenSlave)
    if (s == slave) ++count;
  it->second.userCount = count;
}

bool MediaRelay::ChooseSlave(const std::string& user, const std::string& slave) {
  sys::MutexLock lock(m_mediaLock);
  if (m_slaveMcus.find(slave) == m_slaveMcus.end()) return false;
  // A user counts once, for the slave it chose last.
  std::string& chosen = m_chosenSlave[user];
  const std::string before = chosen;
  chosen = slave;
  if (!before.empty() && before != slave) recount(before);
  recount(slave);
  return true;
}

void MediaRelay::ReleaseSlaveChoice(const std::string& user) {
  sys::MutexLock lock(m_mediaLock);
  auto choice = m_chosenSlave.find(user);
  if (choice == m_chosenSlave.end()) return;
  const std::string slave = choice->second;
  m_chosenSlave.erase(choice);
  recount(slave);
}

void MediaRelay::SetUserNumber(const std::string& user, int32_t number) {
  sys::MutexLock lock(m_mediaLock);
  m_numberByName[user] = number;
}

void MediaRelay::StampAudioSender(const std::string& user, uint8_t* record, size_t length) {
  if (length < sizeof(AudioPacket)) return;
  sys::ReaderLock lock(m_mediaLock);
  auto it = m_numberByName.find(user);
  if (it != m_numberByName.end())
    std::memcpy(record + offsetof(AudioPacket, userId), &it->second, sizeof it->second);
}
