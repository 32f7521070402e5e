#include "TransportFixture.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "support/TestSupport.h"

namespace wirelaytest {

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in a{};
  CZqNetwork::IPPort2Addr("127.0.0.1", port, &a);
  return a;
}

uint16_t PortOf(const sockaddr_in& a) { return ntohs(a.sin_port); }

void Assembler::Add(CZqNetwork_U_Stuff& batch, std::vector<Message>& out) {
  CZqNetwork_U_Dg** dgs = nullptr;
  const uint32_t n = batch.Dgs(dgs);
  for (uint32_t i = 0; i < n; ++i) {
    m_cur.bytes.append(dgs[i]->Payload(), dgs[i]->PayloadLen());
    ++m_cur.datagrams;
    if (dgs[i]->Last() == 1) {
      out.push_back(std::move(m_cur));
      m_cur = Message{};
    }
  }
}

std::vector<Message> ReceiveMessages(CZqNetwork_U_Socket* s, size_t count,
                                     std::chrono::milliseconds deadline) {
  std::vector<Message> out;
  Assembler a;
  CZqNetwork_U_Stuff batch;
  testsupport::waitUntil(
      [&] {
        s->Recv(&batch, 0);
        a.Add(batch, out);
        return out.size() >= count || s->State() == CZqNetwork_U_Socket::STATE_CLOSED;
      },
      deadline, std::chrono::milliseconds(1));
  return out;
}

Pair::Pair() : client(new EndpointUnderTest), server(new EndpointUnderTest) {}

Pair::~Pair() {
  if (c) client->Close(c);
  if (s) server->Close(s);
  client->Quit();
  server->Quit();
}

bool Pair::Open(const std::string& payload, uint32_t id) {
  sockaddr_in any = Loopback(0);
  if (server->Init(&any) != 1 || client->Init(&any) != 1) return false;
  sockaddr_in bound{};
  if (!server->LocalAddr(&bound)) return false;
  m_serverPort = PortOf(bound);
  server->Listen(1);
  sockaddr_in to = Loopback(m_serverPort);
  c = client->Connect(&to, payload.data(), static_cast<uint32_t>(payload.size()), id, 1);
  if (c == nullptr) return false;
  testsupport::waitUntil(
      [&] {
        uint32_t n = 0;
        CZqNetwork_U_Socket** got = server->Accepts(n);
        if (n > 0) s = got[0];
        return s != nullptr;
      },
      std::chrono::seconds(5));
  // The accepting side has its challenge back: no datagram of the opening
  // is still on its way.
  return s != nullptr && c->State() == CZqNetwork_U_Socket::STATE_ESTABLISHED &&
         testsupport::waitUntil([&] { return s->PeerProven(); }, std::chrono::seconds(5));
}

RawPeer::RawPeer() {
  m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a = Loopback(0);
  if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0)
    throw std::runtime_error("raw peer socket");
  socklen_t len = sizeof(a);
  ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
  m_port = PortOf(a);
}

RawPeer::~RawPeer() {
  if (m_fd >= 0) ::close(m_fd);
}

void RawPeer::SendTo(uint16_t port, const void* p, size_t n) {
  sockaddr_in to = Loopback(port);
  ::sendto(m_fd, p, n, 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
}

bool RawPeer::Recv(std::string& out, std::chrono::milliseconds timeout, sockaddr_in* from) {
  pollfd p{m_fd, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return false;
  out.resize(65536);
  sockaddr_in src{};
  socklen_t len = sizeof(src);
  ssize_t r = ::recvfrom(m_fd, out.data(), out.size(), 0, reinterpret_cast<sockaddr*>(&src), &len);
  if (r < 0) return false;
  out.resize(static_cast<size_t>(r));
  if (from) *from = src;
  return true;
}

std::string Pattern(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    s[i] = static_cast<char>(x);
  }
  return s;
}

uint32_t Word(const std::string& d, size_t off) {
  uint32_t v = 0;
  if (d.size() >= off + 4) std::memcpy(&v, d.data() + off, 4);
  return v;
}

}  // namespace wirelaytest
