#include "WirelayPair.h"

#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "MessageStream.h"
#include "support/TestSupport.h"
#include "transport/TimingUnderTest.h"

namespace lossy {
namespace {

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  return a;
}

// One direction of a transfer: a sender thread and a receiver thread.
class OneWay {
 public:
  OneWay(CZqNetwork_U_Socket* tx, CZqNetwork_U_Socket* rx, std::uint64_t seed, std::uint64_t totalBytes)
      : m_checker(seed, totalBytes), m_tx(tx), m_rx(rx) {
    // Our own references: a deadline closes the pair's connections while
    // these threads may still be about to call into them.
    tx->AddRef();
    rx->AddRef();
    m_sender = std::thread([this, tx, seed, totalBytes] {
      MessageStream stream(seed, totalBytes);
      std::vector<std::uint8_t> msg;
      while (!m_stop && stream.next(msg)) {
        if (tx->Send(reinterpret_cast<const char*>(msg.data()), static_cast<std::uint32_t>(msg.size()), 1) ==
            0) {
          if (!m_stop) m_sendError = "Send returned 0 (connection closed)";
          return;
        }
      }
    });
    m_receiver = std::thread([this, rx] {
      CZqNetwork_U_Stuff batch;
      auto last = std::chrono::steady_clock::now();
      for (;;) {
        const int alive = rx->Recv(&batch, 1);
        CZqNetwork_U_Dg** dgs = nullptr;
        const std::uint32_t n = batch.Dgs(dgs);
        if (n > 0) {
          const auto now = std::chrono::steady_clock::now();
          m_longestStall = std::max(m_longestStall, std::chrono::duration<double>(now - last).count());
          last = now;
        }
        bool good = true;
        for (std::uint32_t i = 0; i < n && good; ++i)
          good = m_checker.add(reinterpret_cast<const std::uint8_t*>(dgs[i]->Payload()), dgs[i]->PayloadLen(),
                               dgs[i]->Last() == 1);
        if (!good || m_checker.complete() || !alive) break;
      }
      m_done = true;
    });
  }
  ~OneWay() {
    join();
    m_tx->Release();
    m_rx->Release();
  }
  bool done() const { return m_done; }
  void stop() { m_stop = true; }
  void join() {
    if (m_sender.joinable()) m_sender.join();
    if (m_receiver.joinable()) m_receiver.join();
  }
  void report(TransferResult& r) const {
    r.bytes += m_checker.bytes();
    r.messages += m_checker.messages();
    r.longestStallSeconds = std::max(r.longestStallSeconds, m_longestStall);
    r.stallSeconds.push_back(m_longestStall);
    if (!r.error.empty()) return;
    if (m_checker.failed())
      r.error = m_checker.error();
    else if (!m_checker.complete())
      r.error = (m_sendError.empty() ? "incomplete" : m_sendError) + std::string(" after ") +
                std::to_string(m_checker.bytes()) + " bytes";
  }

 private:
  StreamChecker m_checker;
  CZqNetwork_U_Socket* m_tx;
  CZqNetwork_U_Socket* m_rx;
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_done{false};
  std::string m_sendError;
  double m_longestStall = 0;  // receiver thread; read after join
  std::thread m_sender;
  std::thread m_receiver;
};

TransferResult run(WirelayPair& pair, std::vector<std::unique_ptr<OneWay>>& ways,
                   std::chrono::seconds deadline, std::chrono::steady_clock::time_point start) {
  const bool finished = testsupport::waitUntil(
      [&] {
        for (auto& w : ways)
          if (!w->done()) return false;
        return true;
      },
      deadline, std::chrono::milliseconds(5));
  TransferResult r;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!finished) {
    for (auto& w : ways) w->stop();
    pair.closeConnections();  // ends the waits in Send and Recv
  }
  for (auto& w : ways) {
    w->join();
    w->report(r);
  }
  if (!finished && r.error.empty()) r.error = "deadline passed";
  if (!finished) r.error = "not finished in " + std::to_string(deadline.count()) + " s: " + r.error;
  r.ok = r.error.empty();
  return r;
}

}  // namespace

WirelayPair::WirelayPair()
    : m_clientNet(new wirelaytest::EndpointUnderTest), m_serverNet(new wirelaytest::EndpointUnderTest) {}

WirelayPair::~WirelayPair() {
  closeConnections();
  m_clientNet->Quit();
  m_serverNet->Quit();
}

void WirelayPair::setTimings(CZqNetwork_U::TIMING client, CZqNetwork_U::TIMING server) {
  m_clientNet->SetTiming(client);
  m_serverNet->SetTiming(server);
}

bool WirelayPair::start(std::string& error) {
  sockaddr_in any = loopback(0);
  if (m_serverNet->Init(&any) != 1 || m_clientNet->Init(&any) != 1) {
    error = "endpoint Init failed";
    return false;
  }
  sockaddr_in bound{};
  if (!m_serverNet->LocalAddr(&bound)) {
    error = "no local address";
    return false;
  }
  m_serverPort = ntohs(bound.sin_port);
  m_serverNet->Listen(1);
  return true;
}

bool WirelayPair::connect(std::uint16_t port, std::chrono::seconds timeout, std::string& error) {
  const sockaddr_in to = loopback(port);
  m_client = m_clientNet->Connect(&to, nullptr, 0, 0, 1);
  if (!m_client || m_client->State() != CZqNetwork_U_Socket::STATE_ESTABLISHED) {
    error = "client did not connect";
    return false;
  }
  const bool accepted = testsupport::waitUntil(
      [&] {
        std::uint32_t n = 0;
        CZqNetwork_U_Socket** s = m_serverNet->Accepts(n);
        if (n > 0) m_server = s[0];
        for (std::uint32_t i = 1; i < n; ++i) m_serverNet->Close(s[i]);  // not ours
        return m_server != nullptr;
      },
      timeout);
  if (!accepted) error = "server accepted nothing";
  return accepted;
}

void WirelayPair::closeConnections() {
  if (m_client) m_clientNet->Close(m_client);
  if (m_server) m_serverNet->Close(m_server);
  m_client = nullptr;
  m_server = nullptr;
}

TransferResult transfer(WirelayPair& pair, bool clientToServer, std::uint64_t seed, std::uint64_t totalBytes,
                        std::chrono::seconds deadline) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::unique_ptr<OneWay>> ways;
  if (clientToServer)
    ways.push_back(std::make_unique<OneWay>(pair.client(), pair.server(), seed, totalBytes));
  else
    ways.push_back(std::make_unique<OneWay>(pair.server(), pair.client(), seed, totalBytes));
  return run(pair, ways, deadline, start);
}

TransferResult transferBothWays(WirelayPair& pair, std::uint64_t seed, std::uint64_t totalBytes,
                                std::chrono::seconds deadline) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::unique_ptr<OneWay>> ways;
  ways.push_back(std::make_unique<OneWay>(pair.client(), pair.server(), seed, totalBytes));
  ways.push_back(std::make_unique<OneWay>(pair.server(), pair.client(), seed + 1, totalBytes));
  return run(pair, ways, deadline, start);
}

}  // namespace lossy
