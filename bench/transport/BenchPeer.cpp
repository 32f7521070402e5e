#include "BenchPeer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

namespace bench {

double measureRate(const std::atomic<std::uint64_t>& counter, std::chrono::milliseconds duration) {
  const auto setupEnd = Clock::now() + kSetupTimeout;
  while (counter.load() == 0) {
    if (Clock::now() > setupEnd) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const auto t0 = Clock::now();
  const std::uint64_t c0 = counter.load();
  std::this_thread::sleep_until(t0 + duration);
  const std::uint64_t c1 = counter.load();
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  return static_cast<double>(c1 - c0) / seconds;
}

BulkResult bulkResult(double bytesPerSecond) {
  BulkResult r;
  r.bytesPerSecond = bytesPerSecond;
  r.ok = bytesPerSecond > 0;
  if (!r.ok) r.error = "no data arrived";
  return r;
}

RttResult summarise(std::vector<double>& samplesUs, std::size_t lost) {
  RttResult r;
  r.lost = lost;
  r.samples = samplesUs.size();
  if (samplesUs.empty()) {
    r.error = "no round trip completed";
    return r;
  }
  std::sort(samplesUs.begin(), samplesUs.end());
  auto at = [&](double q) {
    const auto i = static_cast<std::size_t>(std::ceil(q * static_cast<double>(samplesUs.size())));
    return samplesUs[std::min(samplesUs.size() - 1, i == 0 ? 0 : i - 1)];
  };
  r.p50Us = at(0.50);
  r.p99Us = at(0.99);
  r.ok = true;
  return r;
}

PacedSchedule::PacedSchedule(const PacedSpec& spec, std::chrono::milliseconds duration)
    : m_start(Clock::now() + std::chrono::milliseconds(20)),
      m_period(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / spec.perSecond),
      m_count(static_cast<std::size_t>(duration.count() * spec.perSecond / 1000)) {}

void PacedSchedule::waitAndStamp(std::size_t i, char* record) {
  // The stamp is the time the record was due, so that a sender held up
  // (a blocked write) counts against its transport too.
  const Clock::time_point due = m_start + m_period * static_cast<long>(i);
  std::this_thread::sleep_until(due);
  const std::int64_t t = due.time_since_epoch().count();
  const std::uint32_t n = static_cast<std::uint32_t>(i);
  std::memcpy(record, &t, sizeof t);
  std::memcpy(record + sizeof t, &n, sizeof n);
}

double PacedSchedule::delayUs(const char* record, std::size_t length) const {
  if (length < 12) return -1;
  std::int64_t t = 0;
  std::uint32_t n = 0;
  std::memcpy(&t, record, sizeof t);
  std::memcpy(&n, record + sizeof t, sizeof n);
  if (n >= m_count) return -1;
  const Clock::time_point sent{Clock::duration(t)};
  return std::chrono::duration<double, std::micro>(Clock::now() - sent).count();
}

PacedResult summarisePaced(std::vector<double>& delaysUs, std::size_t sent) {
  PacedResult r;
  const RttResult s = summarise(delaysUs, 0);
  r.records = delaysUs.size();
  r.missing = sent > r.records ? sent - r.records : 0;
  if (!s.ok) {
    r.error = "no record arrived";
    return r;
  }
  r.ok = true;
  r.p50Us = s.p50Us;
  r.p99Us = s.p99Us;
  r.maxUs = delaysUs.back();
  return r;
}

}  // namespace bench
