// Two endpoints on loopback with one established connection between them,
// and a plain UDP socket for playing a raw peer, for the core transport tests.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "transport/CZqNetwork.h"
#include "transport/CZqNetwork_U.h"
#include "transport/TimingUnderTest.h"

namespace wirelaytest {

sockaddr_in Loopback(uint16_t port);
uint16_t PortOf(const sockaddr_in& a);

// A message received whole: its bytes and the number of datagrams it took.
struct Message {
  std::string bytes;
  uint32_t datagrams = 0;
};

// Joins datagrams of a connection into messages.
class Assembler {
 public:
  // Takes the batch's datagrams; complete messages go to `out`.
  void Add(CZqNetwork_U_Stuff& batch, std::vector<Message>& out);

 private:
  Message m_cur;
};

// Receives on `s` until `count` messages arrived or the deadline passed.
std::vector<Message> ReceiveMessages(CZqNetwork_U_Socket* s, size_t count,
                                     std::chrono::milliseconds deadline);

class Pair {
 public:
  Pair();
  ~Pair();
  // Starts both endpoints; connects with the payload (and fixed id when
  // non-zero). False when anything failed.
  bool Open(const std::string& payload = "", uint32_t id = 0);
  uint16_t ServerPort() const { return m_serverPort; }

  std::unique_ptr<CZqNetwork_U> client;
  std::unique_ptr<CZqNetwork_U> server;
  CZqNetwork_U_Socket* c = nullptr;  // client side of the connection
  CZqNetwork_U_Socket* s = nullptr;  // server side
  uint16_t m_serverPort = 0;
};

// A plain UDP socket on loopback that plays a raw peer.
class RawPeer {
 public:
  RawPeer();
  ~RawPeer();
  uint16_t Port() const { return m_port; }
  void SendTo(uint16_t port, const void* p, size_t n);
  // One datagram (up to 64 KiB) within the time-out; false when none.
  bool Recv(std::string& out, std::chrono::milliseconds timeout, sockaddr_in* from = nullptr);

 private:
  int m_fd = -1;
  uint16_t m_port = 0;
};

std::string Pattern(size_t n, uint32_t seed);
uint32_t Word(const std::string& d, size_t off);

}  // namespace wirelaytest
