// Outsiders against a real DIZ in this test's own network namespace, where
// the loopback's other addresses play other computers: strangers and a
// renewing outsider on the second channel while members log in; a hundred
// logins at once from one address (a school behind one router); and
// datagrams forged with a member's source address from a raw socket, which
// never sees an answer: connects during the member's logins, and wrong
// logins of its name.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "support/DatagramForger.h"
#include "support/ProtocolClient.h"
#include "support/ServerFixture.h"
#include "support/TcpChannelClient.h"

using namespace testclient;
using namespace std::chrono_literals;
using testsupport::waitUntil;

namespace {

constexpr uint16_t kChannelPort = 7300;
constexpr uint16_t kControlPort = 7210;
constexpr uint32_t kLoopback = 0x7F000001;

const std::vector<TestUser> kUsers = {
    {"alice", "a1"}, {"bob", "b1"}, {"carol", "c1"}, {"dave", "d1"}, {"erin", "e1"}, {"frank", "f1"},
};

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

using Forger = testsupport::DatagramForger;

class HardeningTest : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(MakeDatabase(kUsers, {Room(1, "Room1")}));
    ASSERT_NO_FATAL_FAILURE(StartServer(
        {{"PassWordValidate", "1"}, {"isOpenTCP", "1"}, {"TCPPort", std::to_string(kChannelPort)}}));
  }

  // `n` logins of `name` from 127.0.0.1, all at once (each its own
  // connection made when all are ready); their results.
  std::vector<LoginResult> loginsAtOnce(int n, const std::string& name, const std::string& password) {
    std::vector<std::unique_ptr<ProtocolClient>> clients;
    for (int i = 0; i < n; ++i) clients.push_back(std::make_unique<ProtocolClient>());
    std::vector<LoginResult> results(n);
    std::mutex lock;
    std::condition_variable cond;
    bool go = false;
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i)
      threads.emplace_back([&, i] {
        {
          std::unique_lock<std::mutex> hold(lock);
          cond.wait(hold, [&] { return go; });
        }
        if (clients[i]->Connect("127.0.0.1", kControlPort, 30s * testsupport::kSlowdown))
          results[i] =
              clients[i]->Login(name, password, 0, ControlType::LoginRequest, 60s * testsupport::kSlowdown);
      });
    {
      std::lock_guard<std::mutex> hold(lock);
      go = true;
    }
    cond.notify_all();
    for (auto& t : threads) t.join();
    return results;
  }
};

// A school or a company behind one address, and whoever forges that
// address: the control listener's bounds per address and its login throttle.
class HardeningSharedAddress : public HardeningTest {};

bool accepted(const std::optional<TcpRecord>& r) {
  return r && (r->Type() == TcpType::RoomEntry || r->Type() == TcpType::AssignedRoom);
}

TEST_F(HardeningTest, StrangersAndARenewingOutsiderKeepNoMemberOffTheSecondChannel) {
  // Twelve strangers from one computer: more than the limit of six and
  // more than the eight that may wait there at once; none logs in.
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::unique_ptr<TcpChannelClient>> strangers;
  for (int i = 0; i < 12; ++i) {
    strangers.push_back(std::make_unique<TcpChannelClient>());
    ASSERT_TRUE(strangers.back()->ConnectFrom("127.0.0.2", kChannelPort)) << i;
  }
  // An outsider on another computer that renews seven connections, the
  // new ones up before the old ones go, all the while.
  std::atomic<bool> stop{false};
  std::atomic<int> renewed{0};
  std::thread outsider([&] {
    std::vector<std::unique_ptr<TcpChannelClient>> held;
    while (!stop) {
      std::vector<std::unique_ptr<TcpChannelClient>> fresh;
      for (int i = 0; i < 7 && !stop; ++i) {
        fresh.push_back(std::make_unique<TcpChannelClient>());
        fresh.back()->ConnectFrom("127.0.0.3", kChannelPort, "127.0.0.1", 2s);
      }
      held = std::move(fresh);
      ++renewed;
      std::this_thread::sleep_for(300ms);  // the outsider's own pace
    }
  });
  // Meanwhile members log in, leave and log in again: every login is taken.
  int logins = 0;
  for (int round = 0; round < 3; ++round) {
    std::vector<std::unique_ptr<TcpChannelClient>> members;
    for (const TestUser& u : kUsers) {
      members.push_back(std::make_unique<TcpChannelClient>());
      ASSERT_TRUE(members.back()->Connect(kChannelPort)) << u.name;
      auto answer = members.back()->Login(u.name, u.password);
      EXPECT_TRUE(accepted(answer)) << u.name << " in round " << round << ": "
                                    << (answer ? static_cast<int>(answer->type) : -1);
      ++logins;
    }
    for (auto& m : members) m->Close();
  }
  EXPECT_EQ(logins, 18);
  EXPECT_GT(renewed.load(), 1);
  // The strangers that never sent a login record are closed a few seconds
  // after they came (the first ones sooner, for the newer ones of their
  // address), never the 30 s of old.
  for (auto& s : strangers) EXPECT_TRUE(s->WaitClosed(10s));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
  stop = true;
  outsider.join();
  const std::string log = ServerLog();
  EXPECT_NE(log.find("TCP通道连接127.0.0.2"), std::string::npos) << log;
  EXPECT_NE(log.find("来自同一地址的未登录连接太多"), std::string::npos);
}

TEST_F(HardeningTest, TheLimitOfSixCountsLoggedInSessionsOnly) {
  // Five members and a refused login keep a place each only while logged
  // in: the refused one holds none, the sixth member gets in, a seventh not.
  std::vector<std::unique_ptr<TcpChannelClient>> members;
  for (const TestUser& u : std::vector<TestUser>(kUsers.begin(), kUsers.begin() + 5)) {
    members.push_back(std::make_unique<TcpChannelClient>());
    ASSERT_TRUE(members.back()->Connect(kChannelPort));
    ASSERT_TRUE(accepted(members.back()->Login(u.name, u.password))) << u.name;
  }
  TcpChannelClient wrong;
  ASSERT_TRUE(wrong.Connect(kChannelPort));
  auto refused = wrong.Login("frank", "nope");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->Type(), TcpType::WrongPassword);
  TcpChannelClient sixth, seventh;
  ASSERT_TRUE(sixth.Connect(kChannelPort));
  EXPECT_TRUE(accepted(sixth.Login("frank", "f1")));
  ASSERT_TRUE(seventh.Connect(kChannelPort));
  auto full = seventh.Login("alice", "a1");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->Type(), TcpType::TooManyConnections);
  // A connection that tried keeps its wait after its verdict, then goes.
  EXPECT_TRUE(wrong.WaitClosed(10s));
  EXPECT_TRUE(members.front()->IsOpen());
}

TEST_F(HardeningSharedAddress, AHundredLoginsAtOnceFromOneAddressAllGetTheirVerdicts) {
  const std::vector<LoginResult> results = loginsAtOnce(100, "alice", "a1");
  int answered = 0, taken = 0;
  for (const LoginResult& r : results) {
    answered += r.answered ? 1 : 0;
    taken += r.answered && r.verdict == LoginVerdict::Accepted ? 1 : 0;
  }
  EXPECT_EQ(answered, 100);
  EXPECT_EQ(taken, 100);
  if (taken != 100) ADD_FAILURE() << ServerLog();
}

TEST_F(HardeningSharedAddress, ConnectsForgedWithAMembersAddressEvictNoneOfItsLogins) {
  Forger forger;
  ASSERT_TRUE(forger.Ok());
  // Connect datagrams from the member's address, a fresh port and id each,
  // all the while the member logs in ten times at once.
  std::atomic<bool> stop{false};
  std::atomic<uint32_t> forged{0};
  std::thread spoof([&] {
    uint32_t i = 0;
    while (!stop) {
      for (int k = 0; k < 20; ++k, ++i)
        if (forger.Connect(kLoopback, static_cast<uint16_t>(20000 + i % 30000), kControlPort,
                           0x80000000u | i))
          ++forged;
      std::this_thread::sleep_for(5ms);  // the forger's own pace
    }
  });
  ASSERT_TRUE(waitUntil([&] { return forged.load() > 200; }, 5s));
  const std::vector<LoginResult> results = loginsAtOnce(10, "alice", "a1");
  stop = true;
  spoof.join();
  int taken = 0;
  for (const LoginResult& r : results) taken += r.answered && r.verdict == LoginVerdict::Accepted ? 1 : 0;
  EXPECT_EQ(taken, 10) << forged.load() << " connects forged";
  EXPECT_GT(forged.load(), 200u);

  // A connect that never sends the server's challenge back, from a port
  // this test listens on: its connection is closed on its own deadline, a
  // few seconds, not the transport's 30 s of silence.
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in own{};
  own.sin_family = AF_INET;
  own.sin_addr.s_addr = htonl(kLoopback);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&own), sizeof own), 0);
  socklen_t len = sizeof own;
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&own), &len), 0);
  const timeval tick{0, 200'000};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tick, sizeof tick);
  const uint32_t id = 0x80000fffu;
  sockaddr_in server = own;
  server.sin_port = htons(kControlPort);
  const uint32_t connect[4] = {id, 0, 0xffff, 0};
  const auto sent = std::chrono::steady_clock::now();
  ASSERT_EQ(
      ::sendto(fd, connect, sizeof connect, 0, reinterpret_cast<const sockaddr*>(&server), sizeof server),
      static_cast<ssize_t>(sizeof connect));
  bool closed = false;
  while (!closed && std::chrono::steady_clock::now() - sent < 20s) {
    uint32_t words[8] = {};
    const ssize_t n = ::recv(fd, words, sizeof words, 0);
    closed = n >= 16 && words[0] == (id ^ 0x40000000u) && words[2] >> 29 == 1;
  }
  ::close(fd);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
  EXPECT_TRUE(closed) << "no close within " << seconds << " s";
  std::printf("an unproven connection closed %.1f s after its connect\n", seconds);
}

TEST_F(HardeningSharedAddress, WrongLoginsForgedWithAMembersAddressLockNoNameOut) {
  Forger forger;
  ASSERT_TRUE(forger.Ok());
  // Ten wrong passwords for bob, each on a connection of its own opened
  // with bob's address: more than the five that refuse a name for a minute.
  // Every other one is closed at once behind its login, as a client that
  // sends its records and leaves does.
  for (uint32_t i = 0; i < 10; ++i) {
    ControlPacket p(ControlType::LoginRequest);
    SetName(p.nameA, "bob");
    SetName(p.nameB, "guess" + std::to_string(i));
    const uint16_t port = static_cast<uint16_t>(40000 + i);
    const uint32_t id = 0x80000100u + i;
    ASSERT_TRUE(forger.Connect(kLoopback, port, kControlPort, id));
    ASSERT_TRUE(forger.Data(kLoopback, port, kControlPort, id, &p, sizeof p));
    if (i % 2 == 1) {
      ASSERT_TRUE(forger.Close(kLoopback, port, kControlPort, id));
    }
  }
  // Nothing of them is read: the sender never showed that it receives at
  // that address.
  EXPECT_FALSE(waitUntil([&] { return count(ServerLog(), "拒绝登录: 用户bob") > 0; }, 1500ms));
  ProtocolClient b;
  ASSERT_TRUE(b.Connect());
  EXPECT_EQ(b.Login("bob", "b1").verdict, LoginVerdict::Accepted);
}

TEST_F(HardeningSharedAddress, ALoginSecondsLateAmidABurstFromItsAddressGetsItsVerdict) {
  // A member whose login comes a few seconds after its connection (its
  // datagram lost and sent again, or a busy computer), while twenty others
  // of its address connect meanwhile: it is not put out to make room.
  ProtocolClient late;
  ASSERT_TRUE(late.Connect());
  std::this_thread::sleep_for(2500ms);  // the member's own lag, the case under test
  std::vector<std::unique_ptr<ProtocolClient>> burst;
  for (int i = 0; i < 20; ++i) {
    burst.push_back(std::make_unique<ProtocolClient>());
    ASSERT_TRUE(burst.back()->Connect()) << i;
  }
  const LoginResult r = late.Login("alice", "a1");
  EXPECT_TRUE(r.answered);
  EXPECT_EQ(r.verdict, LoginVerdict::Accepted);
}

}  // namespace
