// A UDP relay between one client and one server on loopback that can lose,
// delay, duplicate and reorder datagrams in each direction, and inject
// datagrams of the test's own. The client sends to port(); the relay
// forwards from one upstream socket, so the server sees one steady peer
// address. One thread does all the work; impairments are drawn from a
// seeded generator so a failing run can be repeated.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace lossy {

enum class Direction { ToServer = 0, ToClient = 1 };

struct Impairment {
  double lossPercent = 0;
  double duplicatePercent = 0;  // a second copy follows after `duplicateGapMs`
  double reorderPercent = 0;    // held back by `reorderHoldMs`, so later ones overtake
  int delayMs = 0;              // added to every datagram
  int jitterMs = 0;             // plus a random 0..jitterMs each (so some overtake others)
  int duplicateGapMs = 1;
  int reorderHoldMs = 3;
  // A peer whose threads stand still now and then (a busy host): every
  // `stallEveryMs` from the relay's start, for `stallMs`, what comes in
  // this direction waits until the stall ends and then goes on in order.
  int stallEveryMs = 0;
  int stallMs = 0;
};

// The usual impairments in one call.
inline Impairment impairment(double lossPercent, double duplicatePercent, double reorderPercent,
                             int delayMs) {
  Impairment i;
  i.lossPercent = lossPercent;
  i.duplicatePercent = duplicatePercent;
  i.reorderPercent = reorderPercent;
  i.delayMs = delayMs;
  return i;
}

struct RelayCounts {
  std::uint64_t forwarded = 0;
  std::uint64_t dropped = 0;
  std::uint64_t duplicated = 0;
  std::uint64_t reordered = 0;
};

class UdpRelay {
 public:
  using Datagram = std::vector<std::uint8_t>;
  // Called on the relay thread for every datagram before the impairments;
  // returns true to drop it. May also queue extra datagrams with inject().
  using Hook = std::function<bool(Direction, const Datagram&)>;

  UdpRelay(std::uint16_t serverPort, std::uint64_t seed);
  ~UdpRelay();
  UdpRelay(const UdpRelay&) = delete;
  UdpRelay& operator=(const UdpRelay&) = delete;

  bool ok() const { return m_ok; }
  std::uint16_t port() const { return m_frontPort; }  // where the client sends
  void setImpairment(Direction d, const Impairment& imp);
  void setHook(Hook hook);
  // Periodic stalls are timed from the relay's start, or from this call.
  void restartStalls();
  // Sends bytes towards the server (from the upstream socket, so from the
  // client's address as the server knows it) or towards the client (once
  // the client has been seen), after the datagrams already due.
  void inject(Direction d, Datagram bytes);
  bool clientKnown() const { return m_clientKnown; }
  RelayCounts counts(Direction d) const;

 private:
  struct Pending {
    Direction dir;
    Datagram bytes;
  };
  using TimePoint = std::chrono::steady_clock::time_point;

  void run();
  void receive(int fd, Direction dir);
  void schedule(Direction dir, Datagram bytes, TimePoint when);
  void sendDue();
  void transmit(const Pending& p);

  int m_front = -1;     // faces the client
  int m_upstream = -1;  // faces the server
  std::uint16_t m_frontPort = 0;
  sockaddr_in m_server{};
  sockaddr_in m_client{};
  std::atomic<bool> m_clientKnown{false};
  bool m_ok = false;

  mutable std::mutex m_lock;  // guards everything below
  Impairment m_imp[2];
  RelayCounts m_counts[2];
  Hook m_hook;
  std::mt19937_64 m_rng;
  std::multimap<TimePoint, Pending> m_queue;
  TimePoint m_started = std::chrono::steady_clock::now();

  int m_wake[2] = {-1, -1};  // pipe that ends the thread's wait early
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

// Header words of a transport datagram as the relay's hooks read them.
struct WireHeader {
  std::uint32_t id = 0, seq = 0, typeWord = 0, last = 0;
  unsigned type() const { return typeWord >> 29; }
};
bool readHeader(const UdpRelay::Datagram& d, WireHeader& h);
UdpRelay::Datagram makeDatagram(const WireHeader& h, std::size_t totalBytes, std::uint8_t fill);

}  // namespace lossy
