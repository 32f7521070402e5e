// UDP datagrams to the loopback with a source address and port of the
// sender's choosing, from a raw socket (the test's own network namespace
// lets it open one): whatever the server answers goes to an address that
// never reads it, as with an outsider who forges a member's address.
// Transport datagrams of an automatic connection id: its connect, its first
// data datagram (one whole message) and its close.
#pragma once

#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/udp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace testsupport {

class DatagramForger {
 public:
  static constexpr uint32_t kLoopback = 0x7F000001;

  DatagramForger() : m_fd(::socket(AF_INET, SOCK_RAW, IPPROTO_RAW)) {}
  ~DatagramForger() {
    if (m_fd >= 0) ::close(m_fd);
  }
  DatagramForger(const DatagramForger&) = delete;
  DatagramForger& operator=(const DatagramForger&) = delete;

  bool Ok() const { return m_fd >= 0; }

  bool Send(uint32_t from, uint16_t fromPort, uint16_t toPort, const void* payload, size_t size) {
    uint8_t packet[1500] = {};
    if (size + sizeof(iphdr) + sizeof(udphdr) > sizeof packet) return false;
    auto* ip = reinterpret_cast<iphdr*>(packet);
    ip->version = 4;
    ip->ihl = 5;
    ip->ttl = 64;
    ip->protocol = IPPROTO_UDP;
    ip->saddr = htonl(from);
    ip->daddr = htonl(kLoopback);
    ip->tot_len = htons(static_cast<uint16_t>(sizeof(iphdr) + sizeof(udphdr) + size));
    auto* udp = reinterpret_cast<udphdr*>(packet + sizeof(iphdr));
    udp->source = htons(fromPort);
    udp->dest = htons(toPort);
    udp->len = htons(static_cast<uint16_t>(sizeof(udphdr) + size));
    udp->check = 0;  // none: optional over IPv4
    std::memcpy(packet + sizeof(iphdr) + sizeof(udphdr), payload, size);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(kLoopback);
    const size_t total = sizeof(iphdr) + sizeof(udphdr) + size;
    return ::sendto(m_fd, packet, total, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
           static_cast<ssize_t>(total);
  }
  bool Connect(uint32_t from, uint16_t fromPort, uint16_t toPort, uint32_t id) {
    const uint32_t header[4] = {id, 0, 0xffff, 0};
    return Send(from, fromPort, toPort, header, sizeof header);
  }
  bool Data(uint32_t from, uint16_t fromPort, uint16_t toPort, uint32_t id, const void* message,
            size_t size) {
    std::vector<uint8_t> d(16 + size);
    const uint32_t header[4] = {id, 0, 0x4000ffff, 1};
    std::memcpy(d.data(), header, 16);
    std::memcpy(d.data() + 16, message, size);
    return Send(from, fromPort, toPort, d.data(), d.size());
  }
  bool Close(uint32_t from, uint16_t fromPort, uint16_t toPort, uint32_t id) {
    const uint32_t header[4] = {id, 0, 0x20000000, 0};
    return Send(from, fromPort, toPort, header, sizeof header);
  }

 private:
  int m_fd;
};

}  // namespace testsupport
