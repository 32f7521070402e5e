// Two endpoints of the transport on 127.0.0.1 in this process: a listening
// server and a client connected to it (directly or through a relay), plus a
// checked transfer of a message stream between their connections.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "transport/CZqNetwork_U.h"

namespace lossy {

class WirelayPair {
 public:
  WirelayPair();
  ~WirelayPair();
  WirelayPair(const WirelayPair&) = delete;
  WirelayPair& operator=(const WirelayPair&) = delete;

  // Sets the two endpoints' timings (both start with the timing under test).
  void setTimings(CZqNetwork_U::TIMING client, CZqNetwork_U::TIMING server);
  // Starts both endpoints; the server listens on a port of the system's choice.
  bool start(std::string& error);
  std::uint16_t serverPort() const { return m_serverPort; }
  // Connects the client to `port` on 127.0.0.1 (the server's own, or a
  // relay's) and waits for the server to accept.
  bool connect(std::uint16_t port, std::chrono::seconds timeout, std::string& error);
  // Closes both connections, which ends any transfer still running.
  void closeConnections();

  CZqNetwork_U_Socket* client() const { return m_client; }
  CZqNetwork_U_Socket* server() const { return m_server; }

 private:
  std::unique_ptr<CZqNetwork_U> m_clientNet;
  std::unique_ptr<CZqNetwork_U> m_serverNet;
  CZqNetwork_U_Socket* m_client = nullptr;
  CZqNetwork_U_Socket* m_server = nullptr;
  std::uint16_t m_serverPort = 0;
};

struct TransferResult {
  bool ok = false;
  std::string error;
  std::uint64_t bytes = 0;
  std::uint32_t messages = 0;
  double seconds = 0;
  double longestStallSeconds = 0;  // the longest time a receiver got nothing
  // The same for each way: client to server first.
  std::vector<double> stallSeconds;
};

// Sends the stream of `seed` and `totalBytes` from `tx` to `rx` (Send with
// wait, Recv with wait) and checks every message on arrival. Gives up at
// `deadline`, closing both connections of the pair to free the threads.
TransferResult transfer(WirelayPair& pair, bool clientToServer, std::uint64_t seed, std::uint64_t totalBytes,
                        std::chrono::seconds deadline);

// Both directions at once, each with its own stream.
TransferResult transferBothWays(WirelayPair& pair, std::uint64_t seed, std::uint64_t totalBytes,
                                std::chrono::seconds deadline);

}  // namespace lossy
