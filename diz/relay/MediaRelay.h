// What the media relays of the server share between the receive threads of
// their connections: who publishes which medium under which user name, the
// records kept for users whose screen connection is not there yet, and the
// slave servers that registered here. Guarded by m_mediaLock (shared to read,
// exclusive to change). The lock is taken after the frame's session lock and
// before any player's subscriber lock, never the reverse; a player found in
// a map stays valid while the lock is held (players leave the maps under it,
// exclusive, before they are freed).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/records/ProtocolRecords.h"
#include "diz/conference/CMainFrame.h"
#include "sys/Mutex.h"

class CServer_Player;
class CTcpChannelServer;

class MediaRelay {
 public:
  // A record kept for a user who is not connected yet: delivered when his
  // screen connection registers within kPendingLifeMs, dropped otherwise.
  static constexpr uint32_t kPendingLifeMs = 120'000;
  // Slave servers registered at once.
  static constexpr size_t kMaxSlaves = 16;
  struct PendingPacket {
    std::vector<uint8_t> bytes;
    uint32_t tick = 0;
  };
  struct SlaveDizRecord {
    CServer_Player* player = nullptr;
    int32_t userCount = 0;
    std::string text;  // at most 99 bytes
  };
  struct SlaveOffer {
    std::string name;
    int32_t userCount = 0;
    std::string text;
  };

  // The player leaves every map (its connection ended).
  void ForgetPlayer(const CServer_Player* player);
  // The user moved to another room: none of his connections takes what a
  // member of the room he left sends, and nobody takes what he sends,
  // until the subscriptions are made again in the new room.
  void UserMoved(const std::string& user);

  // What the frame asks of the relays: the slave offers at login, the
  // users' slave choices and their ends, the users' numbers, and the file
  // offers sent on a user's share connection.
  CMainFrame::MediaHooks FrameHooks();
  CMainFrame::ShareSender ShareSender();
  // Sends the record on the user's registered share connection (no wait);
  // false when he has none.
  bool SendToShareConnection(const std::string& user, const void* record, size_t length);

  // --- Slave servers, for the login listing and the users' choices.
  std::vector<SlaveOffer> SlaveOffers();
  // One type-85 record per registered slave server, in name order: its
  // user count at 4, its name at 8, its description at 234.
  std::vector<ControlPacketEx> SlaveOfferRecords();
  // The user chose a registered slave (false when there is none of that
  // name); its user count goes up by one.
  bool ChooseSlave(const std::string& user, const std::string& slave);
  // The user's choice ends with his session.
  void ReleaseSlaveChoice(const std::string& user);
  void SetUserNumber(const std::string& user, int32_t number);
  // Writes the user's number over the sender's number (at 4) of an audio
  // record of `length` bytes (at least the 12-byte head), so that nobody
  // speaks under another member's number. A user without a number (a
  // slave's, whose master numbered them) leaves the record as it is.
  void StampAudioSender(const std::string& user, uint8_t* record, size_t length);

  // The second channel, which the relays copy their media to (set by the
  // listener set that owns it; null without one).
  std::atomic<CTcpChannelServer*> m_channel{nullptr};

  sys::SharedMutex m_mediaLock;
  std::map<std::string, CServer_Player*> m_videoPublishers GUARDED_BY(m_mediaLock),
      m_audioPublishers GUARDED_BY(m_mediaLock), m_screenPublishers GUARDED_BY(m_mediaLock),
      m_screenConnections GUARDED_BY(m_mediaLock), m_sharePublishers GUARDED_BY(m_mediaLock);
  std::map<std::string, PendingPacket> m_pendingPackets GUARDED_BY(m_mediaLock);
  std::map<std::string, SlaveDizRecord> m_slaveMcus GUARDED_BY(m_mediaLock);
  std::map<std::string, std::string> m_chosenSlave GUARDED_BY(m_mediaLock);  // user -> slave name
  std::map<std::string, int32_t> m_numberByName GUARDED_BY(m_mediaLock);

 private:
  // The slave's user count becomes the number of users who chose it.
  void recount(const std::string& slave) REQUIRES(m_mediaLock);
};
