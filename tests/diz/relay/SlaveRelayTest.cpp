// Slave servers at the relays, in this process: a frame and the real
// listeners in a network namespace of the test's own, a slave that
// registers over the video port, the records a login is offered, the user
// count kept through choices and releases, and the record gone with the
// slave's connection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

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

std::vector<uint8_t> registration(const std::string& name, const std::string& text,
                                  const std::string& secret = {}) {
  std::vector<uint8_t> r(sizeof(ControlPacketEx), 0);
  r[0] = 5;
  r[1] = static_cast<uint8_t>(MediaKind::Video);
  std::memcpy(r.data() + 8, name.data(), name.size());
  std::memcpy(r.data() + 76, secret.data(), secret.size());
  std::memcpy(r.data() + 234, text.data(), std::min<size_t>(text.size(), 100));
  return r;
}

// A frame with the real listeners and the relays, on DIZ.ini `settings`.
struct Master {
  explicit Master(const std::map<std::string, std::string>& keys)
      : dir(), settings((writeSettings(dir, keys), (dir / "DIZ.ini").string())) {
    log.SetEcho(false);
    log.SetFileName((dir / "DIZ_log.txt").string());
  }
  static void writeSettings(const testsupport::TempDir& d, const std::map<std::string, std::string>& keys) {
    testclient::WriteSettings(d.path(), keys);
  }
  CMainFrame::Parts parts() {
    CMainFrame::Parts p;
    p.media = hooks;
    return p;
  }
  testsupport::TempDir dir;
  ServerSettings settings;
  CLogFile log;
  MediaRelay relay;
  CMainFrame::MediaHooks hooks = relay.FrameHooks();
  CMainFrame frame{settings, log, parts()};
};

TEST(SlaveRelay, SlaveRegistersIsOfferedKeepsItsCountAndGoesWithItsConnection) {
  if (!testclient::EnterOwnNetworkNamespace()) GTEST_SKIP() << "no network namespace (needs root)";
  // Slaves register from loopback only.
  Master master(std::map<std::string, std::string>{{"SlaveAddresses", "10.1.1.1, 127.0.0.1"}});
  auto& [dir, settings, log, relay, hooks, frame] = master;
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
  hooks.chooseSlave("alice", "slave1");  // a repeated choice counts once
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

// Only a slave from a listed address, or one that gives the shared secret,
// registers, and the list of slaves is bounded.
TEST(SlaveRelay, RegistrationNeedsAListedAddressOrTheSecretAndTheListIsBounded) {
  if (!testclient::EnterOwnNetworkNamespace()) GTEST_SKIP() << "no network namespace (needs root)";
  Master master(std::map<std::string, std::string>{{"SlaveSecret", "s3cret"}});
  auto& [dir, settings, log, relay, hooks, frame] = master;
  ASSERT_TRUE(frame.StartServer(std::make_unique<CServerSet>(frame, relay)));

  testclient::ProtocolClient slave;
  ASSERT_TRUE(slave.Connect("127.0.0.1", relaytest::kVideoPort));
  for (const std::string secret : {"", "wrong", "s3cre"}) {
    auto r = registration("intruder", "t", secret);
    slave.Send(r.data(), r.size());
  }
  ASSERT_TRUE(testsupport::waitUntil(
      [&] {
        const std::string text = testsupport::readFile(dir / "DIZ_log.txt");
        size_t n = 0;
        for (size_t at = text.find("intruder"); at != std::string::npos; at = text.find("intruder", at + 1))
          ++n;
        return n == 3;
      },
      5s));
  EXPECT_TRUE(offers(hooks).empty());
  for (size_t i = 0; i < MediaRelay::kMaxSlaves + 4; ++i) {
    auto r = registration("slave" + std::to_string(i), "t", "s3cret");
    slave.Send(r.data(), r.size());
  }
  auto last = registration("slave0", "again", "s3cret");  // a known name registers again
  slave.Send(last.data(), last.size());
  ASSERT_TRUE(testsupport::waitUntil(
      [&] {
        auto o = offers(hooks);
        return std::any_of(o.begin(), o.end(), [](const Offer& x) { return x.text == "again"; });
      },
      5s));
  EXPECT_EQ(offers(hooks).size(), MediaRelay::kMaxSlaves);
  frame.Shutdown();
}

}  // namespace
