// Plain TCP over loopback: the reference every other peer is compared to.
#include <netinet/tcp.h>

#include <thread>

#include "BenchPeer.h"
#include "Socket.h"

namespace bench {
namespace {

bool sendAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
    if (k <= 0) return false;
    p += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

bool recvAll(int fd, char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t k = ::recv(fd, p, n, 0);
    if (k <= 0) return false;
    p += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

class TcpPeer : public BenchPeer {
 public:
  std::string name() const override { return "tcp"; }

  BulkResult bulk(std::chrono::milliseconds duration) override {
    BulkResult r;
    Socket client, server;
    if (!connectPair(client, server, r.error)) return r;
    std::atomic<std::uint64_t> received{0};
    std::atomic<bool> stop{false};
    std::thread receiver([&] {
      std::vector<char> buf(1 << 18);
      for (;;) {
        const ssize_t k = ::recv(server.fd(), buf.data(), buf.size(), 0);
        if (k <= 0) break;
        received += static_cast<std::uint64_t>(k);
      }
    });
    std::thread sender([&] {
      std::vector<char> buf(kBulkWriteBytes, 'x');
      while (!stop && sendAll(client.fd(), buf.data(), buf.size())) {
      }
    });
    const double rate = measureRate(received, duration);
    stop = true;
    client.shutdownBoth();
    server.shutdownBoth();
    sender.join();
    receiver.join();
    return bulkResult(rate);
  }

  RttResult roundTrip(std::chrono::milliseconds duration) override {
    Socket client, server;
    RttResult r;
    if (!connectPair(client, server, r.error)) return r;
    std::thread echo([&] {
      char buf[kRttMessageBytes];
      while (recvAll(server.fd(), buf, sizeof buf) && sendAll(server.fd(), buf, sizeof buf)) {
      }
    });
    std::vector<double> samples;
    char msg[kRttMessageBytes] = {};
    const auto end = Clock::now() + duration;
    while (Clock::now() < end) {
      const auto t = Clock::now();
      if (!sendAll(client.fd(), msg, sizeof msg) || !recvAll(client.fd(), msg, sizeof msg)) break;
      samples.push_back(elapsedUs(t));
    }
    client.shutdownBoth();
    server.shutdownBoth();
    echo.join();
    return summarise(samples, 0);
  }

  PacedResult paced(const PacedSpec& spec, std::chrono::milliseconds duration) override {
    PacedResult r;
    Socket client, server;
    if (!connectPair(client, server, r.error)) return r;
    PacedSchedule schedule(spec, duration);
    std::vector<double> delays;
    std::atomic<std::size_t> received{0};
    std::thread receiver([&] {
      std::vector<char> buf(spec.recordBytes);
      while (recvAll(server.fd(), buf.data(), buf.size())) {
        const double d = schedule.delayUs(buf.data(), buf.size());
        if (d >= 0) delays.push_back(d);
        received = delays.size();
      }
    });
    std::vector<char> record(spec.recordBytes, 'r');
    for (std::size_t i = 0; i < schedule.count(); ++i) {
      schedule.waitAndStamp(i, record.data());
      if (!sendAll(client.fd(), record.data(), record.size())) break;
    }
    const auto end = Clock::now() + kPacedDrain;
    while (received < schedule.count() && Clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    client.shutdownBoth();
    server.shutdownBoth();
    receiver.join();
    return summarisePaced(delays, schedule.count());
  }

 private:
  static bool connectPair(Socket& client, Socket& server, std::string& error) {
    std::uint16_t port = 0;
    Socket listener = bindLoopback(SOCK_STREAM, port);
    if (!listener.valid() || ::listen(listener.fd(), 1) != 0) {
      error = "listen failed";
      return false;
    }
    client = Socket(::socket(AF_INET, SOCK_STREAM, 0));
    const sockaddr_in a = loopbackAddress(port);
    if (::connect(client.fd(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
      error = "connect failed";
      return false;
    }
    server = Socket(::accept(listener.fd(), nullptr, nullptr));
    if (!server.valid()) {
      error = "accept failed";
      return false;
    }
    const int one = 1;
    ::setsockopt(client.fd(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::setsockopt(server.fd(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return true;
  }
};

}  // namespace

std::unique_ptr<BenchPeer> makeTcpPeer() { return std::make_unique<TcpPeer>(); }

}  // namespace bench
