// One transport under comparison: a bulk transfer and a request/response
// round trip between two endpoints of this process on 127.0.0.1. Whatever
// loss the link has comes from outside (the run script's namespace).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

struct BulkResult {
  bool ok = false;
  double bytesPerSecond = 0;
  std::string error;
};

struct RttResult {
  bool ok = false;
  double p50Us = 0;
  double p99Us = 0;
  std::size_t samples = 0;
  std::size_t lost = 0;  // requests that never came back (raw UDP only)
  std::string error;
};

class BenchPeer {
 public:
  virtual ~BenchPeer() = default;
  virtual std::string name() const = 0;
  // Sends as fast as the transport lets for `duration` once data flows;
  // counts the bytes delivered in order at the receiver.
  virtual BulkResult bulk(std::chrono::milliseconds duration) = 0;
  // 64-byte requests answered by 64-byte responses, one at a time.
  virtual RttResult roundTrip(std::chrono::milliseconds duration) = 0;
};

constexpr std::size_t kRttMessageBytes = 64;
constexpr std::size_t kBulkWriteBytes = 16384;
constexpr std::chrono::seconds kSetupTimeout{15};

// Waits until `counter` moves (data flows), then measures its growth over
// `duration`. Returns bytes per second, 0 when nothing arrived in time.
double measureRate(const std::atomic<std::uint64_t>& counter, std::chrono::milliseconds duration);

// The result of a bulk run that measured `bytesPerSecond`.
BulkResult bulkResult(double bytesPerSecond);

// Percentiles of the samples (microseconds); sorts them.
RttResult summarise(std::vector<double>& samplesUs, std::size_t lost);

// Microseconds since `start`.
inline double elapsedUs(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

std::unique_ptr<BenchPeer> makeTcpPeer();
std::unique_ptr<BenchPeer> makeUdpPeer();
std::unique_ptr<BenchPeer> makeEnetPeer();     // null when built without ENet
std::unique_ptr<BenchPeer> makeUdtPeer();      // null when built without UDT
std::unique_ptr<BenchPeer> makeWirelayPeer();  // null when built without Wirelay

}  // namespace bench
