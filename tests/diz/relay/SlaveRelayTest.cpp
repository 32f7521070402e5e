// Slave servers at the relays, in this process: a frame and the real
// listeners in a network namespace of the test's own, a slave that
// registers over the video port, the records a login is offered, the user
// count kept through choices and releases, and the record gone with the
// slave's connection.
#include <gtest/gtest.h>

#include <cstring>

#include "common/records/ControlTypes.h"
#include "common/records/ProtocolRecords.h"
#include "diz/conference/CMainFrame.h"
#include "diz/relay/CServerSet.h"
#include "support/FakePeer.h"
#include "support/RelayClients.h"
#include "support/ServerProcess.h"
#include "support/TestSupport.h"

using namespace std::chrono_literals;

namespace {

struct Offer {
  int32_t count;
  std::string name, text;
};

std::vector<Offer> offers(CMainFrame::MediaHooks& hooks) {
  auto peer = std::make_shared<testclient::FakePeer>();
  hooks.sendSlaveOffers(peer);
  std::vector<Offer> out;
  for (const auto& r : peer->Take()) {
    EXPECT_EQ(r.size(), sizeof(ControlPacketEx));
    EXPECT_EQ(r[1], static_cast<uint8_t>(ControlType::SlaveDiz));
    Offer o;
    std::memcpy(&o.count, r.data() + 4, 4);
    o.name.assign(reinterpret_cast<const char*>(r.data() + 8),
                  ::strnlen(reinterpret_cast<const char*>(r.data() + 8), 30));
    o.text.assign(reinterpret_cast<const char*>(r.data() + 234),
                  ::strnlen(reinterpret_cast<const char*>(r.data() + 234), 100));
    out.push_back(o);
  }
  return out;
}

std::vector<uint8_t> registration(const std::string& name, const std::string& text) {
  std::vector<uint8_t> r(sizeof(ControlPacketEx), 0);
  r[0] = 5;
  r[1] = static_cast<uint8_t>(MediaKind::Video);
  std::memcpy(r.data() + 8, name.data(), name.size());
  std::memcpy(r.data() + 234, text.data(), std::min<size_t>(text.size(), 100));
  return r;
}

TEST(SlaveRelay, SlaveRegistersIsOfferedKeepsItsCountAndGoesWithItsConnection) {
  if (!testclient::EnterOwnNetworkNamespace()) GTEST_SKIP() << "no network namespace (needs root)";
  testsupport::TempDir dir;
  ServerSettings settings((dir / "DIZ.ini").string());
  CLogFile log;
  log.SetEcho(false);
  log.SetFileName((dir / "DIZ_log.txt").string());
  MediaRelay relay;
  CMainFrame::MediaHooks hooks = relay.FrameHooks();
  CMainFrame::Parts parts;
  parts.media = hooks;
  CMainFrame frame(settings, log, std::move(parts));
  ASSERT_TRUE(frame.StartServer(std::make_unique<CServerSet>(frame, relay)));
  EXPECT_TRUE(offers(hooks).empty());

  testclient::ProtocolClient slave;
  ASSERT_TRUE(slave.Connect("127.0.0.1", relaytest::kVideoPort));
  auto r = registration("slave1", "first text");
  slave.Send(r.data(), r.size());
  ASSERT_TRUE(testsupport::waitUntil([&] { return offers(hooks).size() == 1; }, 5s));
  // Registering again under the same name keeps one record, the newer one;
  // a description longer than 99 bytes is cut.
  const std::string longText(120, 'x');
  r = registration("slave1", longText);
  slave.Send(r.data(), r.size());
  ASSERT_TRUE(testsupport::waitUntil([&] { return offers(hooks).at(0).text.size() == 99; }, 5s));
  ASSERT_EQ(offers(hooks).size(), 1u);
  EXPECT_EQ(offers(hooks)[0].name, "slave1");
  EXPECT_EQ(offers(hooks)[0].count, 0);

  hooks.chooseSlave("alice", "slave1");
  hooks.chooseSlave("bob", "slave1");
  hooks.chooseSlave("carol", "nobody");  // not registered: no choice
  EXPECT_EQ(offers(hooks)[0].count, 2);
  hooks.releaseSlaveChoice("alice");
  hooks.releaseSlaveChoice("carol");
  EXPECT_EQ(offers(hooks)[0].count, 1);

  slave.Close();
  EXPECT_TRUE(testsupport::waitUntil([&] { return offers(hooks).empty(); }, 10s));
  frame.Shutdown();
}

}  // namespace
