// A master DIZ and a slave DIZ in two network namespaces joined by a veth
// pair: the slave registers with the master, a login on the master is
// offered it, members who choose it (type 85) send video through it to
// each other, and the master's count of the slave's users follows them.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "support/ProtocolClient.h"
#include "support/RelayClients.h"
#include "support/ServerFixture.h"
#include "support/ServerProcess.h"
#include "support/TestSupport.h"

using namespace testclient;
using namespace relaytest;
using namespace std::chrono_literals;

namespace {

constexpr const char* kMaster = "10.77.0.1";
constexpr const char* kSlave = "10.77.0.2";

bool sh(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// The slave servers a login was offered: name and user count.
std::map<std::string, int32_t> offersOf(const LoginResult& login) {
  std::map<std::string, int32_t> out;
  for (const Record& r : login.records)
    if (TypeOf(r) == uint8_t(ControlType::SlaveDiz) && r.size() == sizeof(ControlPacketEx)) {
      const auto p = As<ControlPacketEx>(r);
      out[GetName(p.control.nameA)] = p.control.value;
    }
  return out;
}

class MasterSlaveTest : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    if (IsSkipped()) return;
    // The test's namespace holds the master's end of the pair; the slave's
    // namespace the other.
    netns = "diz-slave-" + std::to_string(::getpid());
    const std::string in = "ip netns exec " + netns + " ";
    if (!sh("ip netns add " + netns) || !sh("ip link add vmaster type veth peer name vslave") ||
        !sh("ip link set vslave netns " + netns) || !sh("ip addr add 10.77.0.1/24 dev vmaster") ||
        !sh("ip link set vmaster up") || !sh(in + "ip addr add 10.77.0.2/24 dev vslave") ||
        !sh(in + "ip link set vslave up") || !sh(in + "ip link set lo up"))
      GTEST_SKIP() << "no veth pair between two namespaces";
    ASSERT_NO_FATAL_FAILURE(
        MakeDatabase({{"alice", "a1"}, {"bob", "b1"}, {"carol", "c1"}}, {Room(1, "Room1")}));
    ASSERT_NO_FATAL_FAILURE(StartServer({{"PassWordValidate", "1"}, {"SlaveAddresses", kSlave}}));
    WriteSettings(slaveDir.path(), {{"SlaveOf", kMaster}, {"SlaveName", "south"}, {"SlaveText", "南楼"}});
    slave.SetNetworkNamespace("/var/run/netns/" + netns);
    ASSERT_TRUE(slave.Start(slaveDir.path()));
    ASSERT_TRUE(slave.WaitListening()) << slave.Output();
  }
  void TearDown() override {
    if (slave.Pid() > 0) {
      slave.Signal(SIGTERM);
      EXPECT_TRUE(slave.WaitExit(10s));
      const std::string out = slave.Output();
      EXPECT_EQ(out.find("Sanitizer"), std::string::npos) << out;
    }
    if (!netns.empty()) sh("ip netns del " + netns);
    ServerFixture::TearDown();
  }

  // A login on the master once the slave is offered (it registers right
  // after its start).
  LoginResult loginOffered(const std::string& name, const std::string& password, int32_t count) {
    LoginResult result;
    testsupport::waitUntil(
        [&] {
          ProtocolClient c;
          if (!c.Connect(kMaster, 7210)) return false;
          result = c.Login(name, password);
          auto offers = offersOf(result);
          return offers.count("south") && offers["south"] == count;
        },
        10s, 100ms);
    return result;
  }

  std::string netns;
  testsupport::TempDir slaveDir;
  ServerProcess slave;
};

TEST_F(MasterSlaveTest, MembersWhoChooseTheSlaveMeetThroughItAndTheMasterCountsThem) {
  EXPECT_EQ(offersOf(loginOffered("carol", "c1", 0)).count("south"), 1u);

  Member alice = JoinAsMember("alice", "a1", "1"), bob = JoinAsMember("bob", "b1", "1");
  ASSERT_TRUE(alice.control && bob.control);
  for (Member* m : {&alice, &bob}) {
    ControlPacket choice(ControlType::SlaveDiz);
    SetName(choice.nameB, "south");
    ASSERT_TRUE(m->control->SendRecord(choice));
  }
  EXPECT_EQ(offersOf(loginOffered("carol", "c1", 2))["south"], 2);

  // Video through the slave: alice publishes, bob subscribes.
  auto aliceVideo = MediaConnection("alice", alice.login.token, kVideoPort, MediaKind::Video, kSlave);
  auto bobVideo = MediaConnection("bob", bob.login.token, kVideoPort, MediaKind::Video, kSlave);
  ASSERT_TRUE(aliceVideo && bobVideo);
  bool got = false;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  for (int32_t seq = 0; !got && std::chrono::steady_clock::now() < deadline; ++seq) {
    auto subscribe = MediaRecord(MediaOp::Subscribe, MediaKind::Video, "alice");
    bobVideo->Send(subscribe.data(), subscribe.size());
    auto data = DataRecord(MediaKind::Video, "alice", seq, 3000);
    aliceVideo->Send(data.data(), data.size());
    auto r = bobVideo->WaitFor([](const Record& x) { return IsData(x, MediaKind::Video); }, 100ms);
    got = r && r->size() == data.size() && SeqOf(*r) <= seq;
  }
  EXPECT_TRUE(got) << slave.Output();
  // The slave takes no logins.
  {
    ProtocolClient c;
    ASSERT_TRUE(c.Connect(kSlave, 7210));
    EXPECT_FALSE(c.Login("alice", "a1", 0, ControlType::LoginRequest, 500ms).answered);
  }

  bob.control->Close();
  EXPECT_EQ(offersOf(loginOffered("carol", "c1", 1))["south"], 1);
}

}  // namespace
