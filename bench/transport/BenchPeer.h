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

// A paced stream: `perSecond` records of `recordBytes` each, sent on a
// fixed schedule, as a conference sends audio or video.
struct PacedSpec {
  const char* name;
  std::size_t recordBytes;
  int perSecond;
};

// One-way delay of each record, sender's stamp to the moment the receiver
// has it whole (both ends in this process, so one clock serves).
struct PacedResult {
  bool ok = false;
  double p50Us = 0;
  double p99Us = 0;
  double maxUs = 0;
  std::size_t records = 0;
  std::size_t missing = 0;  // sent but not received by the end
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
  // A paced stream for `duration`; peers without one say so in the error.
  virtual PacedResult paced(const PacedSpec& spec, std::chrono::milliseconds duration) {
    (void)spec;
    (void)duration;
    PacedResult r;
    r.error = "no paced stream";
    return r;
  }
};

constexpr PacedSpec kAudioLike{"audio", 200, 50};
constexpr PacedSpec kVideoLike{"video", 5000, 25};
// How long the receiver may still take for the last records of a stream.
constexpr std::chrono::seconds kPacedDrain{5};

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

// The send schedule of a paced stream and the records' stamps: a record
// starts with the send time (steady clock, ns) and its number.
class PacedSchedule {
 public:
  PacedSchedule(const PacedSpec& spec, std::chrono::milliseconds duration);
  std::size_t count() const { return m_count; }
  // Sleeps until record i is due, then writes its stamp (the due time)
  // into `record`.
  void waitAndStamp(std::size_t i, char* record);
  // The delay of a record received now, in microseconds; records with a
  // number outside the stream are not counted (-1).
  double delayUs(const char* record, std::size_t length) const;

 private:
  Clock::time_point m_start;
  Clock::duration m_period;
  std::size_t m_count;
};

// Percentiles and maximum of the delays (microseconds); sorts them.
PacedResult summarisePaced(std::vector<double>& delaysUs, std::size_t sent);

// Microseconds since `start`.
inline double elapsedUs(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

std::unique_ptr<BenchPeer> makeTcpPeer();
std::unique_ptr<BenchPeer> makeUdpPeer();
std::unique_ptr<BenchPeer> makeEnetPeer();  // null when built without ENet
std::unique_ptr<BenchPeer> makeUdtPeer();   // null when built without UDT
// Null when built without Wirelay; `plain`: both ends with the plain timing.
std::unique_ptr<BenchPeer> makeWirelayPeer(bool plain);

}  // namespace bench
