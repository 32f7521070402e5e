// The harness itself: the checker must catch what the transfer tests rely
// on it to catch, and the relay must really lose, duplicate and reorder.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "MessageStream.h"
#include "NetNamespace.h"
#include "UdpRelay.h"
#include "support/TestSupport.h"

namespace lossy {
namespace {

std::vector<std::vector<std::uint8_t>> messages(std::uint64_t seed, std::uint64_t bytes) {
  MessageStream s(seed, bytes);
  std::vector<std::vector<std::uint8_t>> all;
  for (std::vector<std::uint8_t> m; s.next(m);) all.push_back(m);
  return all;
}

// Feeds messages to a checker in 1008-byte fragments.
bool feed(StreamChecker& c, const std::vector<std::vector<std::uint8_t>>& all) {
  for (const auto& m : all)
    for (std::size_t off = 0; off < m.size(); off += 1008) {
      const std::size_t n = std::min<std::size_t>(1008, m.size() - off);
      if (!c.add(m.data() + off, n, off + n == m.size())) return false;
    }
  return true;
}

TEST(StreamChecker, AcceptsTheStreamAndCatchesEveryKindOfDamage) {
  const auto good = messages(3, 300'000);
  ASSERT_GT(good.size(), 10u);
  {
    StreamChecker c(3, 300'000);
    EXPECT_TRUE(feed(c, good)) << c.error();
    EXPECT_TRUE(c.complete());
  }
  struct Damage {
    const char* what;
    void (*apply)(std::vector<std::vector<std::uint8_t>>&);
  };
  const Damage damages[] = {
      {"swapped", [](auto& v) { std::swap(v[2], v[3]); }},
      {"flipped byte", [](auto& v) { v[4].back() ^= 1; }},
      {"truncated", [](auto& v) { v[5].pop_back(); }},
      {"dropped", [](auto& v) { v.erase(v.begin() + 6); }},
      {"duplicated", [](auto& v) { v.insert(v.begin() + 6, v[6]); }},
  };
  for (const Damage& d : damages) {
    auto v = good;
    d.apply(v);
    StreamChecker c(3, 300'000);
    EXPECT_FALSE(feed(c, v) && c.complete()) << d.what;
  }
}

TEST(UdpRelay, LosesDuplicatesAndReorders) {
  const int server = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::getsockname(server, reinterpret_cast<sockaddr*>(&a), &len), 0);
  UdpRelay relay(ntohs(a.sin_port), 1);
  ASSERT_TRUE(relay.ok());
  Impairment imp;
  imp.lossPercent = 20;
  imp.duplicatePercent = 20;
  imp.reorderPercent = 20;
  relay.setImpairment(Direction::ToServer, imp);

  const int client = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to = a;
  to.sin_port = htons(relay.port());
  // Read while sending, so no datagram is lost to a full socket buffer; the
  // reader ends 500 ms after the last arrival.
  int size = 4 << 20;
  if (::setsockopt(server, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
    ::setsockopt(server, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  timeval tv{0, 500'000};
  ::setsockopt(server, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  std::vector<std::uint32_t> got;
  std::thread reader([&] {
    for (std::uint32_t v; ::recv(server, &v, sizeof v, 0) == sizeof v;) got.push_back(v);
  });
  // In steps the relay has taken in, so no socket buffer on the way fills up.
  constexpr std::uint32_t kCount = 500;
  for (std::uint32_t i = 0; i < kCount; ++i) {
    ::sendto(client, &i, sizeof i, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    if (i % 20 == 19)
      testsupport::waitUntil(
          [&] {
            const RelayCounts c = relay.counts(Direction::ToServer);
            return c.forwarded + c.dropped > i;
          },
          std::chrono::seconds(5));
  }
  reader.join();
  ::close(client);
  ::close(server);

  const RelayCounts c = relay.counts(Direction::ToServer);
  EXPECT_EQ(c.forwarded + c.dropped, kCount);
  EXPECT_EQ(got.size(), c.forwarded + c.duplicated);
  EXPECT_GT(c.dropped, 50u);
  EXPECT_GT(c.duplicated, 50u);
  std::size_t overtaken = 0;  // arrived after a later-sent one
  std::uint32_t highest = 0;
  for (std::uint32_t v : got) {
    overtaken += v < highest;
    highest = std::max(highest, v);
  }
  EXPECT_GT(overtaken, 50u);
}

TEST(NetNamespace, DropsTheAskedShareOfUdp) {
  std::string why;
  auto ns = NetNamespace::enter(why);
  if (!ns) GTEST_SKIP() << why;
  ASSERT_TRUE(ns->dropUdpPercent(20, why)) << why;
  const int rx = ::socket(AF_INET, SOCK_DGRAM, 0);
  const int tx = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(7210);  // a fixed port is fine in a namespace of our own
  ASSERT_EQ(::bind(rx, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  int size = 4 << 20;  // root here: room for every datagram, so only nft drops
  ASSERT_EQ(::setsockopt(rx, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size), 0);
  timeval tv{0, 200'000};
  ::setsockopt(rx, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  std::size_t got = 0;
  std::thread reader([&] {
    for (char c; ::recv(rx, &c, 1, 0) == 1;) ++got;
  });
  for (int i = 0; i < 1000; ++i) {
    const char c = 'x';
    ASSERT_EQ(::sendto(tx, &c, 1, 0, reinterpret_cast<sockaddr*>(&a), sizeof a), 1);  // no error seen
  }
  reader.join();
  ::close(rx);
  ::close(tx);
  EXPECT_GT(got, 700u);
  EXPECT_LT(got, 900u);
}

}  // namespace
}  // namespace lossy
