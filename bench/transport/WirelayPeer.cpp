// Wirelay, the system's own transport: messages cut into datagrams of at
// most 1008 payload bytes, sent with wait (the sender's queue limit is its
// back-pressure), received in batches. Both endpoints run the timing the
// peer was made with ("wirelay" the default, "wirelay-plain" the plain one).
#include <arpa/inet.h>

#include <thread>

#include "BenchPeer.h"
#include "Socket.h"
#include "transport/CZqNetwork_U.h"

namespace bench {
namespace {

// A connected pair of endpoints; closes and stops everything when it goes.
struct Pair {
  CZqNetwork_U clientNet, serverNet;
  CZqNetwork_U_Socket* client = nullptr;
  CZqNetwork_U_Socket* server = nullptr;

  explicit Pair(CZqNetwork_U::TIMING timing) {
    clientNet.SetTiming(timing);
    serverNet.SetTiming(timing);
  }
  bool open(std::string& error) {
    const sockaddr_in any = loopbackAddress(0);
    sockaddr_in bound{};
    if (serverNet.Init(&any) != 1 || clientNet.Init(&any) != 1 || !serverNet.LocalAddr(&bound)) {
      error = "endpoint Init failed";
      return false;
    }
    serverNet.Listen(1);
    client = clientNet.Connect(&bound, nullptr, 0, 0, 1);
    if (!client || client->State() != CZqNetwork_U_Socket::STATE_ESTABLISHED) {
      error = "connect failed";
      return false;
    }
    const auto end = Clock::now() + kSetupTimeout;
    while (!server && Clock::now() < end) {
      std::uint32_t n = 0;
      CZqNetwork_U_Socket** s = serverNet.Accepts(n);
      if (n > 0) server = s[0];
      if (!server) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!server) error = "accept failed";
    return server != nullptr;
  }
  // Ends Send and Recv waits on both sides; the threads still hold
  // references of their own.
  void close() {
    if (client) clientNet.Close(client);
    if (server) serverNet.Close(server);
    client = server = nullptr;
  }
  ~Pair() {
    close();
    clientNet.Quit();
    serverNet.Quit();
  }
};

class WirelayPeer : public BenchPeer {
 public:
  explicit WirelayPeer(CZqNetwork_U::TIMING timing) : m_timing(timing) {}
  std::string name() const override {
    return m_timing == CZqNetwork_U::TIMING_PLAIN ? "wirelay-plain" : "wirelay";
  }

  BulkResult bulk(std::chrono::milliseconds duration) override {
    BulkResult r;
    Pair p(m_timing);
    if (!p.open(r.error)) return r;
    std::atomic<std::uint64_t> received{0};
    std::atomic<bool> stop{false};
    CZqNetwork_U_Socket* tx = p.client;
    CZqNetwork_U_Socket* rx = p.server;
    tx->AddRef();
    rx->AddRef();
    std::thread receiver([&] {
      CZqNetwork_U_Stuff batch;
      while (rx->Recv(&batch, 1)) received += batch.Bytes();
    });
    std::thread sender([&] {
      std::vector<char> buf(kBulkWriteBytes, 'x');
      while (!stop && tx->Send(buf.data(), static_cast<std::uint32_t>(buf.size()), 1)) {
      }
    });
    const double rate = measureRate(received, duration);
    stop = true;
    p.close();
    sender.join();
    receiver.join();
    tx->Release();
    rx->Release();
    return bulkResult(rate);
  }

  RttResult roundTrip(std::chrono::milliseconds duration) override {
    RttResult r;
    Pair p(m_timing);
    if (!p.open(r.error)) return r;
    CZqNetwork_U_Socket* rx = p.server;
    rx->AddRef();
    std::thread echo([&] {
      CZqNetwork_U_Stuff batch;
      while (rx->Recv(&batch, 1)) {
        CZqNetwork_U_Dg** dgs = nullptr;
        const std::uint32_t n = batch.Dgs(dgs);
        for (std::uint32_t i = 0; i < n; ++i) rx->Send(dgs[i]->Payload(), dgs[i]->PayloadLen(), 0);
      }
    });
    std::vector<double> samples;
    char msg[kRttMessageBytes] = {};
    CZqNetwork_U_Stuff batch;
    const auto end = Clock::now() + duration;
    while (Clock::now() < end) {
      const auto t = Clock::now();
      if (!p.client->Send(msg, sizeof msg, 0)) break;
      std::uint32_t got = 0;
      while (got < kRttMessageBytes && p.client->Recv(&batch, 1)) got += batch.Bytes();
      if (got < kRttMessageBytes) break;
      samples.push_back(elapsedUs(t));
    }
    p.close();
    echo.join();
    rx->Release();
    return summarise(samples, 0);
  }

  PacedResult paced(const PacedSpec& spec, std::chrono::milliseconds duration) override {
    PacedResult r;
    Pair p(m_timing);
    if (!p.open(r.error)) return r;
    PacedSchedule schedule(spec, duration);
    CZqNetwork_U_Socket* rx = p.server;
    rx->AddRef();
    std::vector<double> delays;
    std::atomic<std::size_t> received{0};
    std::thread receiver([&] {
      CZqNetwork_U_Stuff batch;
      std::vector<char> message;
      while (rx->Recv(&batch, 1)) {
        CZqNetwork_U_Dg** dgs = nullptr;
        const std::uint32_t n = batch.Dgs(dgs);
        for (std::uint32_t i = 0; i < n; ++i) {
          message.insert(message.end(), dgs[i]->Payload(), dgs[i]->Payload() + dgs[i]->PayloadLen());
          if (dgs[i]->Last() != 1) continue;
          const double d = schedule.delayUs(message.data(), message.size());
          if (d >= 0) delays.push_back(d);
          message.clear();
          received = delays.size();
        }
      }
    });
    std::vector<char> record(spec.recordBytes, 'r');
    for (std::size_t i = 0; i < schedule.count(); ++i) {
      schedule.waitAndStamp(i, record.data());
      if (!p.client->Send(record.data(), static_cast<std::uint32_t>(record.size()), 1)) break;
    }
    const auto end = Clock::now() + kPacedDrain;
    while (received < schedule.count() && Clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    p.close();
    receiver.join();
    rx->Release();
    return summarisePaced(delays, schedule.count());
  }

 private:
  CZqNetwork_U::TIMING m_timing;
};

}  // namespace

std::unique_ptr<BenchPeer> makeWirelayPeer(bool plain) {
  return std::make_unique<WirelayPeer>(plain ? CZqNetwork_U::TIMING_PLAIN : CZqNetwork_U::TIMING_PROMPT);
}

}  // namespace bench
