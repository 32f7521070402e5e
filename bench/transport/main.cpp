// transport_bench: runs the chosen peers side by side on the link this
// process finds itself on (loopback, or a lossy namespace set up by the
// run script) and prints one line per peer: bulk throughput and the p50/p99
// round trip of 64-byte messages, each the median of several runs, with the
// ratios to TCP and to raw UDP. With --paced it runs the paced streams
// instead (audio-like and video-like, at once on two connections) and prints
// the one-way delay of their records: p50, p99 and maximum, medians of the runs.
//   transport_bench [--peers tcp,udp,enet,udt,wirelay,wirelay-plain] [--seconds S] [--runs N]
//                   [--condition TEXT] [--header] [--paced]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <thread>

#include "BenchPeer.h"

namespace {

struct Options {
  std::vector<std::string> peers{"tcp", "udp", "enet", "udt", "wirelay", "wirelay-plain"};
  double seconds = 10;
  int runs = 3;
  std::string condition = "loopback";
  bool header = false;
  bool paced = false;
};

struct Figures {
  bool built = false;
  double bulk = 0;          // bytes per second, median
  double p50 = 0, p99 = 0;  // microseconds, medians
  std::size_t lost = 0;
  std::string error;
};

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::unique_ptr<bench::BenchPeer> makePeer(const std::string& name) {
  if (name == "tcp") return bench::makeTcpPeer();
  if (name == "udp") return bench::makeUdpPeer();
  if (name == "enet") return bench::makeEnetPeer();
  if (name == "udt") return bench::makeUdtPeer();
  if (name == "wirelay") return bench::makeWirelayPeer(false);
  if (name == "wirelay-plain") return bench::makeWirelayPeer(true);
  return nullptr;
}

Figures measure(const std::string& name, const Options& o) {
  Figures f;
  auto peer = makePeer(name);
  if (!peer) {
    f.error = "not built";
    return f;
  }
  f.built = true;
  const auto duration = std::chrono::milliseconds(static_cast<long>(o.seconds * 1000));
  std::vector<double> bulk, p50, p99;
  for (int i = 0; i < o.runs; ++i) {
    const bench::BulkResult b = peer->bulk(duration);
    if (b.ok)
      bulk.push_back(b.bytesPerSecond);
    else
      f.error = b.error;
    const bench::RttResult r = peer->roundTrip(duration);
    if (r.ok) {
      p50.push_back(r.p50Us);
      p99.push_back(r.p99Us);
      f.lost += r.lost;
    } else {
      f.error = r.error;
    }
    std::fprintf(stderr, "  %s run %d: %.1f MB/s, p50 %.0f us, p99 %.0f us\n", name.c_str(), i + 1,
                 b.bytesPerSecond / 1e6, r.p50Us, r.p99Us);
  }
  f.bulk = median(bulk);
  f.p50 = median(p50);
  f.p99 = median(p99);
  return f;
}

struct PacedFigures {
  double p50 = 0, p99 = 0, max = 0;  // microseconds, medians of the runs
  std::size_t missing = 0;
  std::string error;
};

// Both streams at once, each on a connection (and peer object) of its own.
std::map<std::string, PacedFigures> measurePaced(const std::string& name, const Options& o) {
  const bench::PacedSpec specs[] = {bench::kAudioLike, bench::kVideoLike};
  std::map<std::string, PacedFigures> out;
  std::map<std::string, std::vector<double>> p50, p99, max;
  const auto duration = std::chrono::milliseconds(static_cast<long>(o.seconds * 1000));
  for (int i = 0; i < o.runs; ++i) {
    bench::PacedResult got[2];
    std::thread streams[2];
    for (int k = 0; k < 2; ++k) {
      streams[k] = std::thread([&, k] {
        auto peer = makePeer(name);
        if (peer)
          got[k] = peer->paced(specs[k], duration);
        else
          got[k].error = "not built";
      });
    }
    for (auto& t : streams) t.join();
    for (int k = 0; k < 2; ++k) {
      PacedFigures& f = out[specs[k].name];
      const bench::PacedResult& r = got[k];
      if (!r.ok) {
        f.error = r.error;
        continue;
      }
      p50[specs[k].name].push_back(r.p50Us);
      p99[specs[k].name].push_back(r.p99Us);
      max[specs[k].name].push_back(r.maxUs);
      f.missing += r.missing;
      std::fprintf(stderr, "  %s %s run %d: p50 %.2f ms, p99 %.2f ms, max %.2f ms, %zu records\n",
                   name.c_str(), specs[k].name, i + 1, r.p50Us / 1e3, r.p99Us / 1e3, r.maxUs / 1e3,
                   r.records);
    }
  }
  for (auto& [stream, f] : out) {
    f.p50 = median(p50[stream]);
    f.p99 = median(p99[stream]);
    f.max = median(max[stream]);
  }
  return out;
}

int runPaced(const Options& o) {
  if (o.header)
    std::printf("%-10s %-7s %-13s %9s %9s %9s  %s\n", "condition", "stream", "peer", "p50 ms", "p99 ms",
                "max ms", "note");
  std::map<std::string, std::map<std::string, PacedFigures>> all;
  for (const auto& p : o.peers) {
    std::fprintf(stderr, "%s: %s paced\n", o.condition.c_str(), p.c_str());
    all[p] = measurePaced(p, o);
  }
  for (const char* stream : {bench::kAudioLike.name, bench::kVideoLike.name}) {
    for (const auto& p : o.peers) {
      PacedFigures& f = all[p][stream];
      std::string note = f.error;
      if (f.missing) note += (note.empty() ? "" : "; ") + std::to_string(f.missing) + " records missing";
      std::printf("%-10s %-7s %-13s %9.2f %9.2f %9.2f  %s\n", o.condition.c_str(), stream, p.c_str(),
                  f.p50 / 1e3, f.p99 / 1e3, f.max / 1e3, note.c_str());
    }
  }
  std::fflush(stdout);
  return 0;
}

std::string ratio(double a, double b) {
  if (a <= 0 || b <= 0) return "    -";
  char s[32];
  std::snprintf(s, sizeof s, "%5.2f", a / b);
  return s;
}

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--peers" && hasValue) {
      o.peers.clear();
      std::stringstream ss(argv[++i]);
      for (std::string p; std::getline(ss, p, ',');)
        if (!p.empty()) o.peers.push_back(p);
    } else if (a == "--seconds" && hasValue) {
      o.seconds = std::atof(argv[++i]);
    } else if (a == "--runs" && hasValue) {
      o.runs = std::atoi(argv[++i]);
    } else if (a == "--condition" && hasValue) {
      o.condition = argv[++i];
    } else if (a == "--header") {
      o.header = true;
    } else if (a == "--paced") {
      o.paced = true;
    } else {
      return false;
    }
  }
  return o.seconds > 0 && o.runs > 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) {
    std::fprintf(
        stderr,
        "usage: transport_bench [--peers tcp,udp,enet,udt,wirelay,wirelay-plain] [--seconds S] [--runs N] "
        "[--condition TEXT] [--header] [--paced]\n");
    return 2;
  }
  if (o.paced) return runPaced(o);
  std::map<std::string, Figures> all;
  for (const auto& p : o.peers) {
    std::fprintf(stderr, "%s: %s\n", o.condition.c_str(), p.c_str());
    all[p] = measure(p, o);
  }
  const double tcp = all.count("tcp") ? all["tcp"].bulk : 0;
  const double udp = all.count("udp") ? all["udp"].bulk : 0;
  const double tcpP99 = all.count("tcp") ? all["tcp"].p99 : 0;
  if (o.header)
    std::printf("%-10s %-13s %10s %6s %6s %10s %10s %7s  %s\n", "condition", "peer", "bulk MB/s", "/tcp",
                "/udp", "p50 us", "p99 us", "p99/tcp", "note");
  for (const auto& p : o.peers) {
    const Figures& f = all[p];
    std::string note = f.error;
    if (f.lost) note += (note.empty() ? "" : "; ") + std::to_string(f.lost) + " round trips lost";
    std::printf("%-10s %-13s %10.1f %6s %6s %10.0f %10.0f %7s  %s\n", o.condition.c_str(), p.c_str(),
                f.bulk / 1e6, ratio(f.bulk, tcp).c_str(), ratio(f.bulk, udp).c_str(), f.p50, f.p99,
                ratio(f.p99, tcpP99).c_str(), note.c_str());
  }
  std::fflush(stdout);
  return 0;
}
