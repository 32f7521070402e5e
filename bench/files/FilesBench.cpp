// Files: the throughput of one file uploaded into the room's share through
// the DIZ, downloaded from it, and sent peer to peer, by tandora-probe on
// two hosts (network namespaces joined by a veth pair, the DIZ on host A),
// beside a plain TCP copy of the same file by socat between the same two
// namespaces: on the veth link, then with loss dropped by nftables on the
// input hook of both namespaces. MB/s per case and the ratio to socat,
// medians of the runs.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support/BuildPath.h"
#include "support/HttpTestServer.h"
#include "support/MeetingHosts.h"
#include "support/TestSupport.h"

using namespace meetinghosts;
using Clock = std::chrono::steady_clock;

namespace {

struct Options {
  uint64_t bytes = 256ull << 20;
  int runs = 3;
  std::vector<int> losses = {0, 2, 5};
};

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

double median(std::vector<double> v) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void randomFile(const fs::path& p, uint64_t size) {
  std::ofstream out(p, std::ios::binary);
  std::mt19937_64 rng(42);
  std::vector<uint64_t> block(1 << 17);
  for (uint64_t done = 0; done < size;) {
    for (auto& w : block) w = rng();
    const uint64_t n = std::min<uint64_t>(size - done, block.size() * 8);
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
    done += n;
  }
}

// A probe whose commands go through a FIFO and whose output is a file.
struct ProbeProcess {
  Child child;
  fs::path out, fifo;
  int input = -1;
  bool Start(const std::vector<std::string>& args, pid_t netns, const fs::path& dir, const std::string& tag) {
    out = dir / (tag + "-out.txt");
    fifo = dir / (tag + ".fifo");
    ::mkfifo(fifo.c_str(), 0600);
    std::string command = "exec";
    for (const std::string& a : args) command += " '" + a + "'";
    command += " < '" + fifo.string() + "'";
    if (!child.Start({"/bin/sh", "-c", command}, netns, {}, out)) return false;
    input = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);  // waits for the shell to open it
    return input >= 0;
  }
  ~ProbeProcess() {
    if (input >= 0) ::close(input);
  }
  size_t Size() const { return testsupport::readFile(out).size(); }
  void Write(const std::string& line) const {
    const std::string l = line + "\n";
    if (::write(input, l.data(), l.size()) < 0) std::perror("files_bench: probe input");
  }
  // The first line after `from` bytes of output that starts with `prefix`.
  std::optional<std::string> Wait(const std::string& prefix, size_t from,
                                  std::chrono::seconds timeout) const {
    std::optional<std::string> found;
    testsupport::waitUntil(
        [&] {
          const std::string text = testsupport::readFile(out);
          for (size_t pos = from; pos < text.size();) {
            const size_t end = text.find('\n', pos);
            if (end == std::string::npos) return false;
            if (text.compare(pos, prefix.size(), prefix) == 0) {
              found = text.substr(pos, end - pos);
              return true;
            }
            pos = end + 1;
          }
          return false;
        },
        timeout, std::chrono::milliseconds(5));
    return found;
  }
};

// Loss on the input hook of this namespace and host B's (0: none).
bool SetLoss(pid_t hostB, int loss, const fs::path& dir) {
  const fs::path rules = dir / "loss.nft";
  testsupport::writeFile(
      rules,
      "table inet filesloss {\n chain in {\n  type filter hook input priority 0; policy accept;\n"
      "  meta l4proto { tcp, udp } numgen random mod 100 < " +
          std::to_string(loss) + " drop\n }\n}\n");
  for (const std::string& prefix : {std::string(), "nsenter -t " + std::to_string(hostB) + " -n "}) {
    std::system((prefix + "nft delete table inet filesloss 2>/dev/null").c_str());
    if (loss > 0 && std::system((prefix + "nft -f " + rules.string()).c_str()) != 0) return false;
  }
  return true;
}

double SocatCopy(pid_t hostB, const fs::path& file, const fs::path& target) {
  fs::remove(target);
  Child receiver;
  receiver.Start({"socat", "-u", "TCP-LISTEN:7399,reuseaddr", "CREATE:" + target.string()}, hostB, {});
  // The listener is up once a connect would reach it; socat's retry covers the gap.
  const auto start = Clock::now();
  Child sender;
  sender.Start(
      {"socat", "-u", "OPEN:" + file.string(), "TCP:" + kClientAddress + ":7399,retry=200,interval=0.01"}, -1,
      {});
  if (!sender.Stop(0, std::chrono::minutes(10)) && sender.Running()) return NAN;
  testsupport::waitUntil([&] { return !receiver.Running(); }, std::chrono::minutes(10),
                         std::chrono::milliseconds(2));
  const double s = seconds(start);
  return fs::exists(target) && fs::file_size(target) == fs::file_size(file) ? s : NAN;
}

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--smoke")
      o.bytes = 16ull << 20, o.runs = 1, o.losses = {0};
    else if (a == "--mb" && i + 1 < argc)
      o.bytes = std::max(1ll, std::atoll(argv[++i])) << 20;
    else if (a == "--runs" && i + 1 < argc)
      o.runs = std::max(1, std::atoi(argv[++i]));
    else if (a == "--loss" && i + 1 < argc) {
      o.losses.clear();
      for (std::string s = argv[++i]; !s.empty();) {
        const size_t comma = s.find(',');
        o.losses.push_back(std::atoi(s.substr(0, comma).c_str()));
        s = comma == std::string::npos ? "" : s.substr(comma + 1);
      }
    }
  }
  if (::geteuid() != 0 || !testclient::EnterOwnNetworkNamespace()) {
    std::fputs("files_bench: needs a network namespace of its own (run as root)\n", stderr);
    return 1;
  }
  testsupport::TempDir work;
  TwoHosts hosts;
  if (const std::string why = hosts.Start(work.path()); !why.empty()) {
    std::fprintf(stderr, "files_bench: %s\n", why.c_str());
    return 1;
  }
  const fs::path file = work / "big.bin", down = work / "down", p2p = work / "p2p";
  fs::create_directories(down);
  fs::create_directories(p2p);
  randomFile(file, o.bytes);
  const std::string probe = PROBE_PATH;
  ProbeProcess bob, alice;
  if (!bob.Start({probe, "--server", kServerAddress, "--user", "bob", "--password", "bob-pw", "--room", "1",
                  "--accept-files", "--save-folder", p2p.string(), "--download-folder", down.string()},
                 hosts.holder.Pid(), work.path(), "bob") ||
      !alice.Start({probe, "--server", "127.0.0.1", "--user", "alice", "--password", "alice-pw", "--room",
                    "1", "--chairman"},
                   -1, work.path(), "alice") ||
      !bob.Wait("step 3", 0, std::chrono::seconds(60)) ||
      !alice.Wait("step 3", 0, std::chrono::seconds(60))) {
    std::fprintf(stderr, "files_bench: the probes did not join\n%s\n%s\n",
                 testsupport::readFile(bob.out).c_str(), testsupport::readFile(alice.out).c_str());
    return 1;
  }
  const double mb = static_cast<double>(o.bytes) / 1e6;
  const fs::path onServer = hosts.server / kRoom / "big.bin";
  std::printf("files: %llu MiB (%.0f MB), median of %d, over a veth pair between two namespaces\n",
              static_cast<unsigned long long>(o.bytes >> 20), mb, o.runs);
  std::printf("%-6s %-10s %9s %9s\n", "loss", "case", "MB/s", "x socat");
  for (int loss : o.losses) {
    if (!SetLoss(hosts.holder.Pid(), loss, work.path())) {
      std::fprintf(stderr, "files_bench: nftables failed\n");
      return 1;
    }
    std::vector<double> up, dl, peer, plain;
    for (int run = 0; run < o.runs; ++run) {
      // Upload (host B to the DIZ on A).
      size_t from = bob.Size();
      auto start = Clock::now();
      bob.Write("upload " + file.string());
      if (bob.Wait("upload done", from, std::chrono::minutes(15)) &&
          testsupport::waitUntil([&] { return fs::exists(onServer) && fs::file_size(onServer) == o.bytes; },
                                 std::chrono::minutes(5), std::chrono::milliseconds(2)))
        up.push_back(mb / seconds(start));
      // Download (the DIZ on A to host B).
      fs::remove(down / "big.bin");
      from = bob.Size();
      start = Clock::now();
      bob.Write("download big.bin");
      if (bob.Wait("system 文件已下载：big.bin", from, std::chrono::minutes(15)))
        dl.push_back(mb / seconds(start));
      // Peer to peer (alice on A to bob on B): the probe's own time to the
      // last chunk sent, without the wait before the close.
      for (const auto& e : fs::directory_iterator(p2p)) fs::remove(e.path());
      from = alice.Size();
      const size_t bobFrom = bob.Size();
      alice.Write("p2p bob " + file.string());
      if (const auto line = alice.Wait("p2p done", from, std::chrono::minutes(15))) {
        bob.Wait("system 文件已接收：big.bin", bobFrom, std::chrono::minutes(2));
        unsigned long long bytes = 0, ms = 0;
        if (std::sscanf(line->c_str(), "p2p done %llu %llu", &bytes, &ms) == 2 && ms > 0)
          peer.push_back(mb / (static_cast<double>(ms) / 1000.0));
      }
      const double s = SocatCopy(hosts.holder.Pid(), file, work / "socat.out");
      if (s == s) plain.push_back(mb / s);
    }
    const double base = median(plain);
    auto row = [&](const char* name, const std::vector<double>& v) {
      const double m = median(v);
      std::printf("%-6s %-10s %9.1f %9.2f%s\n", (std::to_string(loss) + "%").c_str(), name, m, m / base,
                  v.size() < static_cast<size_t>(o.runs) ? "  (some runs failed)" : "");
    };
    row("upload", up);
    row("download", dl);
    row("p2p", peer);
    row("socat", plain);
    std::fflush(stdout);
  }
  SetLoss(hosts.holder.Pid(), 0, work.path());
  bob.Write("quit");
  alice.Write("quit");
  bob.child.Stop();
  alice.child.Stop();
  for (const std::string& problem : hosts.Stop()) std::fprintf(stderr, "files_bench: %s\n", problem.c_str());
  return 0;
}
