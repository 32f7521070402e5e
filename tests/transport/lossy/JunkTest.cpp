// Junk injected in the middle of a transfer changes nothing: short
// datagrams, unknown types and ids, acknowledgements outside the window,
// stale and far-future data, and oversized datagrams whose first 1024
// bytes look like the next data datagram (a transport that reads a
// truncated datagram as whole would take the garbage for data).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <random>

#include "UdpRelay.h"
#include "WirelayPair.h"

namespace lossy {
namespace {

constexpr std::uint32_t kDataWord = 0x40000000;
constexpr std::uint32_t kAckWord = 0x60000000;
constexpr std::uint32_t kWindowWord = 0x80000000;

enum class Junk {
  Short,
  UnknownType,
  UnknownId,
  AckOutsideWindow,
  WindowOutsideWindow,
  StaleData,
  FarAheadData,
  Oversized
};

// Builds one burst of junk of `kind`, given the last data header seen
// towards the server and the id the server uses towards the client.
std::vector<UdpRelay::Datagram> junkFor(Junk kind, const WireHeader& data, std::uint32_t serverId,
                                        std::mt19937& rng, bool towardsServer) {
  std::vector<UdpRelay::Datagram> out;
  const std::uint32_t id = towardsServer ? data.id : serverId;
  switch (kind) {
    case Junk::Short:  // shorter than a header
      for (std::size_t n = 0; n < 16; n += 5) {
        UdpRelay::Datagram d(n);
        for (auto& b : d) b = static_cast<std::uint8_t>(rng());
        out.push_back(d);
      }
      break;
    case Junk::UnknownType:
      for (std::uint32_t type = 5; type <= 7; ++type)
        out.push_back(makeDatagram({id, data.seq, type << 29, 0}, 40, 0xee));
      break;
    case Junk::UnknownId:
      out.push_back(makeDatagram({0x9abcdef0u, data.seq + 1, kDataWord, 1}, 200, 0xdd));
      break;
    case Junk::AckOutsideWindow:  // acknowledges far beyond anything sent
      out.push_back(makeDatagram({id, data.seq + (1u << 20), kAckWord | 0, data.seq}, 20, 0));
      break;
    case Junk::WindowOutsideWindow:  // a window datagram acknowledging far behind
      out.push_back(makeDatagram({id, data.seq - (1u << 20), kWindowWord | 0xffff, 0}, 16, 0));
      break;
    case Junk::StaleData:
      if (towardsServer) out.push_back(makeDatagram({id, data.seq - 3000, kDataWord, 1}, 1024, 0xcc));
      break;
    case Junk::FarAheadData:
      if (towardsServer) out.push_back(makeDatagram({id, data.seq + (1u << 30), kDataWord, 1}, 1024, 0xbb));
      break;
    case Junk::Oversized:  // headed like the datagram that comes next
      for (std::size_t size : {1025u, 1500u, 65507u})
        out.push_back(towardsServer ? makeDatagram({id, data.seq + 1, kDataWord, 1}, size, 0xaa)
                                    : makeDatagram({id, data.seq, kAckWord | 0, data.seq}, size, 0xaa));
      break;
  }
  return out;
}

struct JunkCase {
  const char* name;
  Junk kind;
};
// Names the case in test output instead of dumping its bytes.
void PrintTo(const JunkCase& c, std::ostream* os) { *os << c.name; }

class JunkMidTransfer : public ::testing::TestWithParam<JunkCase> {};

TEST_P(JunkMidTransfer, ChangesNothing) {
  const Junk kind = GetParam().kind;
  std::string why;
  WirelayPair pair;
  ASSERT_TRUE(pair.start(why)) << why;
  UdpRelay relay(pair.serverPort(), 5);
  ASSERT_TRUE(relay.ok());
  ASSERT_TRUE(pair.connect(relay.port(), std::chrono::seconds(20), why)) << why;

  std::atomic<std::uint32_t> serverId{0};
  std::atomic<int> bursts{0};
  std::mt19937 rng(9);
  std::uint32_t seen = 0;
  relay.setHook([&](Direction dir, const UdpRelay::Datagram& d) {
    WireHeader h;
    if (!readHeader(d, h)) return false;
    if (dir == Direction::ToClient) {
      serverId = h.id;
      return false;
    }
    if (h.type() != 2 || ++seen % 40 != 0 || serverId == 0) return false;
    // Injected ahead of the real datagram, which the relay forwards next.
    for (auto& j : junkFor(kind, h, serverId, rng, true)) relay.inject(Direction::ToServer, std::move(j));
    for (auto& j : junkFor(kind, h, serverId, rng, false)) relay.inject(Direction::ToClient, std::move(j));
    ++bursts;
    return false;
  });

  // And a stranger on another port aims oversized and short datagrams at
  // the server directly, whatever the case.
  const int stranger = ::socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(stranger, 0);
  std::atomic<bool> stop{false};
  std::thread strangerThread([&] {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(pair.serverPort());
    std::vector<std::uint8_t> big(65507, 0x55);
    std::uint32_t n = 0;
    while (!stop) {
      const std::size_t size = (n++ % 3 == 0) ? 65507 : (n % 3 == 1 ? 1025 : n % 16);
      ::sendto(stranger, big.data(), size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));  // pacing, not waiting for a result
    }
  });

  const TransferResult r = transferBothWays(pair, 11, 5'000'000, std::chrono::seconds(60));
  stop = true;
  strangerThread.join();
  ::close(stranger);
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_GT(bursts.load(), 10) << "too little junk was injected to prove anything";
}

INSTANTIATE_TEST_SUITE_P(Kinds, JunkMidTransfer,
                         ::testing::Values(JunkCase{"Short", Junk::Short},
                                           JunkCase{"UnknownType", Junk::UnknownType},
                                           JunkCase{"UnknownId", Junk::UnknownId},
                                           JunkCase{"AckOutsideWindow", Junk::AckOutsideWindow},
                                           JunkCase{"WindowOutsideWindow", Junk::WindowOutsideWindow},
                                           JunkCase{"StaleData", Junk::StaleData},
                                           JunkCase{"FarAheadData", Junk::FarAheadData},
                                           JunkCase{"Oversized", Junk::Oversized}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lossy
