// Floods against a real DIZ from one address: connect datagrams never
// followed by data, and connections that never log in sending messages of
// megabytes. The server's memory (RSS) and threads are read before, during
// and after; a normal login is answered at once afterwards.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "support/ProtocolClient.h"
#include "support/ServerFixture.h"
#include "support/ServerProcess.h"
#include "support/TestSupport.h"

using namespace testclient;
using namespace std::chrono_literals;

namespace {

struct Usage {
  long rssKb = 0;
  long threads = 0;
};

Usage usageOf(pid_t pid) {
  Usage u;
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  while (in >> key) {
    if (key == "VmRSS:") in >> u.rssKb;
    if (key == "Threads:") in >> u.threads;
    in.ignore(4096, '\n');
  }
  return u;
}

std::ostream& operator<<(std::ostream& out, const Usage& u) {
  return out << u.rssKb / 1024 << " MB, " << u.threads << " threads";
}

class FloodTest : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(MakeDatabase({{"alice", "a1"}}, {Room(1, "Room1")}));
    ASSERT_NO_FATAL_FAILURE(StartServer());
    // Settled: the first login made what every later one reuses.
    ASSERT_TRUE(loginAnsweredWithin(5s * testsupport::kSlowdown));
    before = usageOf(server.Pid());
  }

  bool loginAnsweredWithin(std::chrono::milliseconds limit) {
    ProtocolClient c;
    const auto start = std::chrono::steady_clock::now();
    if (!c.Connect("127.0.0.1", 7210, limit)) return false;
    const auto left = limit - std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now() - start);
    return left > 0ms &&
           c.Login("alice", "a1", 0, ControlType::LoginRequest, left).verdict == LoginVerdict::Accepted;
  }

  Usage before;
};

TEST_F(FloodTest, ConnectDatagramsFromOneAddressNeverEndTheServer) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(7210);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  Usage during;
  for (uint32_t i = 0; i < 40'000; ++i) {
    // A connect datagram: the sender's own id (an automatic one), sequence
    // 0, type 0 with a window, not last.
    const uint32_t header[4] = {0x80000000u | i, 0, 64, 0};
    ::sendto(fd, header, sizeof header, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (i % 4000 == 3999) {
      std::this_thread::sleep_for(1ms);  // pace the sender, not the test: the socket buffer is small
      const Usage now = usageOf(server.Pid());
      during.rssKb = std::max(during.rssKb, now.rssKb);
      during.threads = std::max(during.threads, now.threads);
    }
  }
  ::close(fd);
  EXPECT_TRUE(loginAnsweredWithin(3s * testsupport::kSlowdown)) << server.Output();
  const Usage after = usageOf(server.Pid());
  std::printf(
      "connect flood: before %ld MB %ld threads, during %ld MB %ld threads, after %ld MB %ld threads\n",
      before.rssKb / 1024, before.threads, during.rssKb / 1024, during.threads, after.rssKb / 1024,
      after.threads);
  EXPECT_GT(after.threads, 0) << "the server ended";
  // At most the bound of connections without a login costs a thread.
  EXPECT_LE(during.threads, before.threads + 20) << during;
  EXPECT_LE(after.threads, before.threads + 20) << after;
  if (!testsupport::kAddressSanitizer) EXPECT_LE(during.rssKb, before.rssKb + 96 * 1024) << during;
}

TEST_F(FloodTest, ConnectionsThatNeverLogInHoldLittleMemory) {
  std::vector<std::unique_ptr<ProtocolClient>> clients;
  for (int i = 0; i < 40; ++i) {
    clients.push_back(std::make_unique<ProtocolClient>());
    ASSERT_TRUE(clients.back()->Connect());
  }
  // Every connection sends a message of 3.9 MB: no login record is that long.
  const std::vector<uint8_t> big(3'900'000, 0x41);
  std::vector<std::thread> senders;
  for (auto& c : clients) senders.emplace_back([&] { c->Send(big.data(), big.size()); });
  Usage during;
  const auto end = std::chrono::steady_clock::now() + 3s;
  while (std::chrono::steady_clock::now() < end) {
    const Usage now = usageOf(server.Pid());
    during.rssKb = std::max(during.rssKb, now.rssKb);
    during.threads = std::max(during.threads, now.threads);
    std::this_thread::sleep_for(50ms);
  }
  for (auto& c : clients) c->Close();
  for (auto& t : senders) t.join();
  EXPECT_TRUE(loginAnsweredWithin(3s * testsupport::kSlowdown));
  const Usage after = usageOf(server.Pid());
  std::printf(
      "large messages: before %ld MB %ld threads, during %ld MB %ld threads, after %ld MB %ld threads\n",
      before.rssKb / 1024, before.threads, during.rssKb / 1024, during.threads, after.rssKb / 1024,
      after.threads);
  if (!testsupport::kAddressSanitizer) {
    EXPECT_LE(during.rssKb, before.rssKb + 64 * 1024) << during;
    EXPECT_LE(after.rssKb, before.rssKb + 64 * 1024) << after;
  }
}

}  // namespace
