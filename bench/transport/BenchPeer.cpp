#include "BenchPeer.h"

#include <algorithm>
#include <cmath>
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

}  // namespace bench
