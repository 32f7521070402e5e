// Raw UDP with no reliability at all: 1024-byte datagrams blasted as fast
// as the sender can go, the ceiling any transport over UDP works under.
// Round trips that lose a datagram are counted as lost, not timed.
#include <cstring>
#include <thread>

#include "BenchPeer.h"
#include "Socket.h"

namespace bench {
namespace {

constexpr std::size_t kDatagramBytes = 1024;
constexpr int kReplyTimeoutMs = 100;

class UdpPeer : public BenchPeer {
 public:
  std::string name() const override { return "udp"; }

  BulkResult bulk(std::chrono::milliseconds duration) override {
    BulkResult r;
    std::uint16_t port = 0;
    Socket rx = bindLoopback(SOCK_DGRAM, port);
    Socket tx(::socket(AF_INET, SOCK_DGRAM, 0));
    if (!rx.valid() || !tx.valid()) {
      r.error = "socket failed";
      return r;
    }
    enlargeBuffers(rx.fd());
    enlargeBuffers(tx.fd());
    setReceiveTimeout(rx.fd(), 100);
    const sockaddr_in to = loopbackAddress(port);
    std::atomic<std::uint64_t> received{0};
    std::atomic<bool> stop{false};
    std::thread receiver([&] {
      char buf[2048];
      while (!stop) {
        const ssize_t k = ::recv(rx.fd(), buf, sizeof buf, 0);
        if (k > 0) received += static_cast<std::uint64_t>(k);
      }
    });
    std::thread sender([&] {
      char buf[kDatagramBytes] = {};
      while (!stop) {
        for (int i = 0; i < 256; ++i)
          ::sendto(tx.fd(), buf, sizeof buf, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
      }
    });
    const double rate = measureRate(received, duration);
    stop = true;
    sender.join();
    receiver.join();
    return bulkResult(rate);
  }

  RttResult roundTrip(std::chrono::milliseconds duration) override {
    RttResult r;
    std::uint16_t serverPort = 0, clientPort = 0;
    Socket server = bindLoopback(SOCK_DGRAM, serverPort);
    Socket client = bindLoopback(SOCK_DGRAM, clientPort);
    if (!server.valid() || !client.valid()) {
      r.error = "socket failed";
      return r;
    }
    setReceiveTimeout(server.fd(), 100);
    setReceiveTimeout(client.fd(), kReplyTimeoutMs);
    std::atomic<bool> stop{false};
    std::thread echo([&] {
      char buf[kRttMessageBytes];
      sockaddr_in from{};
      while (!stop) {
        socklen_t len = sizeof from;
        const ssize_t k =
            ::recvfrom(server.fd(), buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (k > 0)
          ::sendto(server.fd(), buf, static_cast<std::size_t>(k), 0, reinterpret_cast<sockaddr*>(&from), len);
      }
    });
    const sockaddr_in to = loopbackAddress(serverPort);
    std::vector<double> samples;
    std::size_t lost = 0;
    std::uint64_t seq = 0;
    const auto end = Clock::now() + duration;
    while (Clock::now() < end) {
      char msg[kRttMessageBytes] = {};
      ++seq;
      std::memcpy(msg, &seq, sizeof seq);
      const auto t = Clock::now();
      ::sendto(client.fd(), msg, sizeof msg, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
      bool answered = false;
      for (;;) {
        char in[kRttMessageBytes];
        if (::recv(client.fd(), in, sizeof in, 0) <= 0) break;  // time-out: lost
        std::uint64_t got = 0;
        std::memcpy(&got, in, sizeof got);
        if (got == seq) {
          answered = true;
          break;
        }
      }
      if (answered)
        samples.push_back(elapsedUs(t));
      else
        ++lost;
    }
    stop = true;
    echo.join();
    return summarise(samples, lost);
  }
};

}  // namespace

std::unique_ptr<BenchPeer> makeUdpPeer() { return std::make_unique<UdpPeer>(); }

}  // namespace bench
