// The endpoint's batched send: runs of datagrams to one address go through
// the network stack as one cut buffer, and the peers must still receive
// exactly the datagrams that were handed over, in order, whatever the run
// looks like.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/udp.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "net/UdpSocket.h"

namespace {

struct Receiver {
  int fd = -1;
  sockaddr_in addr{};
  Receiver() {
    fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int buffer = 8 << 20;
    (void)::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &buffer, sizeof buffer);
    timeval tv{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  }
  ~Receiver() { ::close(fd); }
  // The next datagram, or an empty string after the time-out.
  std::string Next() const {
    char buf[70000];
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
  }
};

std::string Datagram(uint32_t index, uint32_t len) {
  std::string d(len, '\0');
  for (uint32_t i = 0; i < len; ++i) d[i] = static_cast<char>('a' + (index * 7 + i) % 26);
  if (len >= 4) std::memcpy(d.data(), &index, 4);
  return d;
}

// Sends a table of runs in one batch and checks that each peer receives
// exactly its datagrams, in order. `cut`: whether the socket must still cut
// runs afterwards.
void SendTableAndCheck(bool cut) {
  Receiver a, b;
  net::UdpSocket sock;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_TRUE(sock.Open(local, 1000));
  // What a run may look like: a record (equal lengths, a shorter last one),
  // two acks, a longer datagram after a shorter one, more datagrams than one
  // cut may carry, more bytes than one cut may carry, and a second address
  // held by another copy of the same address.
  sockaddr_in bCopy = b.addr;
  struct Part {
    const sockaddr_in* to;
    uint32_t count;
    uint32_t len;
  };
  const Part parts[] = {
      {&a.addr, 4, 1024}, {&a.addr, 1, 984},  {&a.addr, 2, 20},   {&b.addr, 1, 500},  {&b.addr, 1, 1024},
      {&b.addr, 1, 1008}, {&a.addr, 70, 100}, {&bCopy, 60, 1024}, {&a.addr, 1, 1024}, {&b.addr, 1, 16},
  };
  std::vector<std::string> bytes;
  std::vector<const sockaddr_in*> to;
  for (const Part& p : parts)
    for (uint32_t i = 0; i < p.count; ++i) {
      bytes.push_back(Datagram(static_cast<uint32_t>(bytes.size()), p.len));
      to.push_back(p.to);
    }
  std::vector<net::UdpSocket::SendItem> items;
  for (size_t i = 0; i < bytes.size(); ++i)
    items.push_back({bytes[i].data(), static_cast<uint32_t>(bytes[i].size()), to[i]});
  sock.SendBatch(items.data(), static_cast<int>(items.size()));
  // A system that cuts runs at all cuts every one of these: a refusal would
  // only be hidden by the fallback to single datagrams.
  EXPECT_EQ(sock.Segmenting(), cut);

  for (const Receiver* r : {&a, &b}) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (to[i]->sin_port != r->addr.sin_port) continue;
      const std::string got = r->Next();
      ASSERT_EQ(got.size(), bytes[i].size()) << "datagram " << i;
      ASSERT_EQ(got, bytes[i]) << "datagram " << i;
    }
  }
}

}  // namespace

TEST(UdpBatch, RunsToOneAddressArriveAsTheDatagramsHandedOver) {
  int size = 0;
  socklen_t len = sizeof size;
  const int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
  const bool system = ::getsockopt(probe, SOL_UDP, UDP_SEGMENT, &size, &len) == 0;
  ::close(probe);
  SendTableAndCheck(system);
}

// A path whose MTU is below a full datagram refuses the cut runs (the
// datagrams themselves still go, in fragments): the socket sends each on its
// own from then on, and nothing is lost.
TEST(UdpBatch, APathThatRefusesCutRunsGetsEveryDatagramOnItsOwn) {
  bool inside = false;
  std::thread([&] {
    // A network namespace of this thread alone, whose loopback has a small MTU.
    if (::unshare(CLONE_NEWNET) != 0 || std::system("ip link set lo up mtu 1000") != 0) return;
    inside = true;
    SendTableAndCheck(false);
  }).join();
  if (!inside) GTEST_SKIP() << "no network namespace (needs root)";
}
