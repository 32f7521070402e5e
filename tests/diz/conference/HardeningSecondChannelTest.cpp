// Outsiders against the second channel of a real DIZ in this test's own
// network namespace, where the loopback's other addresses play other
// computers: connections that keep sending wrong logins instead of leaving,
// and connects and logins forged with other addresses from a raw socket
// (the channel takes connections that never prove their address), while
// members log in.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/DatagramForger.h"
#include "support/ProtocolClient.h"
#include "support/ServerFixture.h"
#include "support/TcpChannelClient.h"

using namespace testclient;
using namespace std::chrono_literals;
using testsupport::DatagramForger;
using testsupport::waitUntil;

namespace {

constexpr uint16_t kChannelPort = 7300;
constexpr uint32_t kLoopback = DatagramForger::kLoopback;

const std::vector<TestUser> kUsers = {
    {"alice", "a1"}, {"bob", "b1"}, {"carol", "c1"}, {"dave", "d1"}, {"erin", "e1"}, {"frank", "f1"},
};

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

bool accepted(const std::optional<TcpRecord>& r) {
  return r && (r->Type() == TcpType::RoomEntry || r->Type() == TcpType::AssignedRoom);
}

std::string typeOf(const std::optional<TcpRecord>& r) { return r ? std::to_string(r->type) : "none"; }

class HardeningSecondChannel : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(MakeDatabase(kUsers, {Room(1, "Room1")}));
    ASSERT_NO_FATAL_FAILURE(StartServer(
        {{"PassWordValidate", "1"}, {"isOpenTCP", "1"}, {"TCPPort", std::to_string(kChannelPort)}}));
  }

  // Every member logs in on a connection of its own from 127.0.0.1, `rounds`
  // times; the answers that were no acceptance.
  std::vector<std::string> membersLogIn(int rounds) {
    std::vector<std::string> refused;
    for (int round = 0; round < rounds; ++round) {
      std::vector<std::unique_ptr<TcpChannelClient>> members;
      for (const TestUser& u : kUsers) {
        members.push_back(std::make_unique<TcpChannelClient>());
        auto answer = members.back()->Connect(kChannelPort)
                          ? members.back()->Login(u.name, u.password, false, 10s * testsupport::kSlowdown)
                          : std::nullopt;
        if (!accepted(answer))
          refused.push_back(u.name + " in round " + std::to_string(round) + ": " + typeOf(answer));
      }
      for (auto& m : members)
        if (!m->IsOpen())
          refused.push_back("a member's connection was closed in round " + std::to_string(round));
      for (auto& m : members) m->Close();
      // The next round's logins find the places free.
      const size_t left = kUsers.size() * static_cast<size_t>(round + 1);
      waitUntil([&] { return count(ServerLog(), "已经离开") >= left; }, 10s);
    }
    return refused;
  }
};

TEST_F(HardeningSecondChannel, OutsidersThatKeepSendingWrongLoginsHoldNoPlace) {
  // Eight connections from each of four computers, one of them the members'
  // own (a router they share): as many as the channel holds at once. Each
  // sends a wrong login twice a second instead of leaving.
  constexpr int kPerAddress = 8;
  const std::vector<std::string> addresses = {"127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4"};
  const std::vector<uint8_t> wrong = TcpChannelClient::LoginBody("outsider", "guess", false);
  std::vector<std::unique_ptr<TcpChannelClient>> outsiders;
  for (const std::string& a : addresses)
    for (int i = 0; i < kPerAddress; ++i) {
      outsiders.push_back(std::make_unique<TcpChannelClient>());
      ASSERT_TRUE(outsiders.back()->ConnectFrom(a, kChannelPort));
      ASSERT_TRUE(outsiders.back()->Send(TcpType::Login, wrong));
      ASSERT_TRUE(outsiders.back()->WaitType(TcpType::WrongPassword)) << a << " " << i;
    }
  std::atomic<bool> stop{false};
  std::thread repeat([&] {
    while (!stop) {
      for (auto& o : outsiders)
        if (o->IsOpen()) o->Send(TcpType::Login, wrong);
      std::this_thread::sleep_for(500ms);  // the outsiders' own pace
    }
  });
  const std::vector<std::string> refused = membersLogIn(2);
  stop = true;
  repeat.join();
  EXPECT_TRUE(refused.empty()) << testing::PrintToString(refused) << ServerLog();
  // The members took the places of outsiders.
  size_t closed = 0;
  for (auto& o : outsiders) closed += o->IsOpen() ? 0 : 1;
  EXPECT_GE(closed, kUsers.size());
}

TEST_F(HardeningSecondChannel, ConnectsAndLoginsForgedFromEverywhereEvictNoMember) {
  DatagramForger forger;
  ASSERT_TRUE(forger.Ok());
  // Connects, each with a login record behind it, from ever new addresses
  // and ports, far faster than strangers' places free up by their deadline.
  const std::vector<uint8_t> login =
      tcpchannel::MakeRecord(TcpType::Login, TcpChannelClient::LoginBody("bob", "guess", false));
  std::atomic<bool> stop{false};
  std::atomic<uint32_t> forged{0};
  std::thread spoof([&] {
    for (uint32_t i = 0; !stop; ++i) {
      const uint32_t from = kLoopback + 0x100 + i % 0xfe00;
      const uint16_t port = static_cast<uint16_t>(20000 + i % 30000);
      const uint32_t id = 0x80000000u | i;
      if (forger.Connect(from, port, kChannelPort, id) &&
          forger.Data(from, port, kChannelPort, id, login.data(), login.size()))
        ++forged;
      // The forger's own pace: forty a second (ten under the sanitizers),
      // where the strangers' deadline frees some six places a second.
      std::this_thread::sleep_for(25ms * testsupport::kSlowdown);
    }
  });
  // The forger stops and is joined however the case ends.
  struct JoinOnExit {
    std::atomic<bool>& stop;
    std::thread& thread;
    ~JoinOnExit() {
      stop = true;
      if (thread.joinable()) thread.join();
    }
  } joinSpoof{stop, spoof};
  ASSERT_TRUE(waitUntil([&] { return forged.load() > 40; }, 10s));
  // As long as the forger's pace allows under the sanitizers.
  ASSERT_TRUE(waitUntil([&] { return ServerLog().find("拒绝TCP通道登录: 用户bob") != std::string::npos; },
                        5s * testsupport::kSlowdown))
      << "the channel reads what the forged connections send";
  const std::vector<std::string> refused = membersLogIn(3);
  stop = true;
  spoof.join();
  EXPECT_TRUE(refused.empty()) << testing::PrintToString(refused) << forged.load() << " forged";
}

TEST_F(HardeningSecondChannel, WrongLoginsForgedWithAMembersAddressLockNoNameOut) {
  DatagramForger forger;
  ASSERT_TRUE(forger.Ok());
  // Ten wrong passwords for bob on the channel, each on a connection of its
  // own opened with bob's address: more than the five that refuse a name
  // at an address for a minute, on the channel and the control port alike.
  const std::vector<uint8_t> login =
      tcpchannel::MakeRecord(TcpType::Login, TcpChannelClient::LoginBody("bob", "guess", false));
  for (uint32_t i = 0; i < 10; ++i) {
    const uint16_t port = static_cast<uint16_t>(40000 + i);
    const uint32_t id = 0x80000100u + i;
    ASSERT_TRUE(forger.Connect(kLoopback, port, kChannelPort, id));
    ASSERT_TRUE(forger.Data(kLoopback, port, kChannelPort, id, login.data(), login.size()));
    ASSERT_TRUE(waitUntil([&] { return count(ServerLog(), "拒绝TCP通道登录: 用户bob") == i + 1; }, 10s))
        << i << ServerLog();
  }
  // Bob, who receives at his address, still gets in on both.
  TcpChannelClient channel;
  ASSERT_TRUE(channel.Connect(kChannelPort));
  auto answer = channel.Login("bob", "b1");
  EXPECT_TRUE(accepted(answer)) << typeOf(answer) << ServerLog();
  channel.Close();
  ProtocolClient control;
  ASSERT_TRUE(control.Connect());
  EXPECT_EQ(control.Login("bob", "b1").verdict, LoginVerdict::Accepted) << ServerLog();
  // A wrong password of a peer that proves its address is still counted.
  for (int i = 0; i < 5; ++i) {
    TcpChannelClient guess;
    ASSERT_TRUE(guess.Connect(kChannelPort));
    auto r = guess.Login("carol", "guess");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Type(), TcpType::WrongPassword);
  }
  TcpChannelClient carol;
  ASSERT_TRUE(carol.Connect(kChannelPort));
  auto locked = carol.Login("carol", "c1");
  ASSERT_TRUE(locked);
  EXPECT_EQ(locked->Type(), TcpType::WrongPassword) << "five wrong passwords lock the name at the address";
}

}  // namespace
