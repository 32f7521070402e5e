// UDT: a reliable stream over UDP with rate-based congestion control.
#include <udt/udt.h>

#include <cstring>
#include <thread>

#include "BenchPeer.h"
#include "Socket.h"

namespace bench {
namespace {

class UdtPeer : public BenchPeer {
 public:
  UdtPeer() { UDT::startup(); }
  ~UdtPeer() override { UDT::cleanup(); }
  std::string name() const override { return "udt"; }

  BulkResult bulk(std::chrono::milliseconds duration) override {
    BulkResult r;
    UDTSOCKET client = UDT::INVALID_SOCK, server = UDT::INVALID_SOCK;
    if (!connectPair(client, server, r.error)) return r;
    std::atomic<std::uint64_t> received{0};
    std::atomic<bool> stop{false};
    std::thread receiver([&] {
      std::vector<char> buf(1 << 18);
      while (!stop) {
        const int k = UDT::recv(server, buf.data(), static_cast<int>(buf.size()), 0);
        if (k > 0)
          received += static_cast<std::uint64_t>(k);
        else if (UDT::getlasterror_code() != CUDTException::ETIMEOUT)
          break;
      }
    });
    std::thread sender([&] {
      std::vector<char> buf(kBulkWriteBytes, 'x');
      while (!stop) {
        const int k = UDT::send(client, buf.data(), static_cast<int>(buf.size()), 0);
        if (k < 0 && UDT::getlasterror_code() != CUDTException::ETIMEOUT) break;
      }
    });
    const double rate = measureRate(received, duration);
    stop = true;
    sender.join();
    receiver.join();
    UDT::close(client);
    UDT::close(server);
    return bulkResult(rate);
  }

  RttResult roundTrip(std::chrono::milliseconds duration) override {
    RttResult r;
    UDTSOCKET client = UDT::INVALID_SOCK, server = UDT::INVALID_SOCK;
    if (!connectPair(client, server, r.error)) return r;
    std::atomic<bool> stop{false};
    std::thread echo([&] {
      char buf[kRttMessageBytes];
      while (exchange(server, buf, false, stop, Clock::time_point::max())) {
      }
    });
    std::vector<double> samples;
    char msg[kRttMessageBytes] = {};
    const auto end = Clock::now() + duration;
    while (Clock::now() < end) {
      const auto t = Clock::now();
      if (!exchange(client, msg, true, stop, end + kSetupTimeout)) break;
      samples.push_back(elapsedUs(t));
    }
    stop = true;
    echo.join();
    UDT::close(client);
    UDT::close(server);
    return summarise(samples, 0);
  }

 private:
  // The client sends then receives a whole message; the echo side receives
  // then sends it back. Time-outs only give `stop` and `giveUp` a chance:
  // a lost packet delays the message, it does not end the exchange.
  static bool exchange(UDTSOCKET u, char* msg, bool sendFirst, const std::atomic<bool>& stop,
                       Clock::time_point giveUp) {
    auto all = [&](bool sending) {
      std::size_t done = 0;
      while (done < kRttMessageBytes) {
        const int left = static_cast<int>(kRttMessageBytes - done);
        const int k = sending ? UDT::send(u, msg + done, left, 0) : UDT::recv(u, msg + done, left, 0);
        if (k < 0) {
          if (UDT::getlasterror_code() == CUDTException::ETIMEOUT && !stop && Clock::now() < giveUp) continue;
          return false;
        }
        done += static_cast<std::size_t>(k);
      }
      return true;
    };
    return sendFirst ? all(true) && all(false) : all(false) && all(true);
  }

  static void configure(UDTSOCKET u) {
    linger l{0, 0};
    UDT::setsockopt(u, 0, UDT_LINGER, &l, sizeof l);
    const int timeoutMs = 200;
    UDT::setsockopt(u, 0, UDT_RCVTIMEO, &timeoutMs, sizeof timeoutMs);
    UDT::setsockopt(u, 0, UDT_SNDTIMEO, &timeoutMs, sizeof timeoutMs);
  }

  static bool connectPair(UDTSOCKET& client, UDTSOCKET& server, std::string& error) {
    UDTSOCKET listener = UDT::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopbackAddress(0);
    int len = sizeof a;
    if (UDT::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) == UDT::ERROR ||
        UDT::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) == UDT::ERROR ||
        UDT::listen(listener, 1) == UDT::ERROR) {
      error = std::string("listen failed: ") + UDT::getlasterror_desc();
      UDT::close(listener);
      return false;
    }
    client = UDT::socket(AF_INET, SOCK_STREAM, 0);
    if (UDT::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a) == UDT::ERROR) {
      error = std::string("connect failed: ") + UDT::getlasterror_desc();
      UDT::close(client);
      UDT::close(listener);
      return false;
    }
    sockaddr_in peer{};
    int plen = sizeof peer;
    server = UDT::accept(listener, reinterpret_cast<sockaddr*>(&peer), &plen);
    UDT::close(listener);
    if (server == UDT::INVALID_SOCK) {
      error = "accept failed";
      UDT::close(client);
      return false;
    }
    configure(client);
    configure(server);
    return true;
  }
};

}  // namespace

std::unique_ptr<BenchPeer> makeUdtPeer() { return std::make_unique<UdtPeer>(); }

}  // namespace bench
