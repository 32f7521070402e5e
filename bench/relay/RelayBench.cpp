// Load of the server's video relay: one sender of 1 Mbit/s video-like
// records (25 a second, 5,000 bytes) fanned out by a real DIZ to N
// subscribers, next to a plain UDP forwarder of the same records (one
// process, one sendto per receiver) as the machine's limit. For each N:
// server CPU per forwarded Mbit/s, latency sender -> receiver p50/p99,
// the share of records not delivered (skipped), and the ratios to the
// forwarder, whose receivers are read once by a thread each, as the
// server's subscribers are, and once by one thread for all. Runs in a
// network namespace of its own (needs root).
//   relay_bench [--seconds S] [--counts 1,10,50,100,200]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/records/ControlTypes.h"
#include "common/records/ProtocolRecords.h"
#include "support/ProtocolClient.h"
#include "support/RelayClients.h"
#include "support/ServerProcess.h"
#include "support/TestSupport.h"

using namespace testclient;
using namespace std::chrono_literals;

namespace {

constexpr size_t kRecord = 5000;  // 25 a second = 1 Mbit/s
constexpr int kRate = 25;

int64_t nowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

std::vector<uint8_t> videoRecord(const std::string& name, int32_t seq) {
  MediaHeader h(MediaOp::Data, MediaKind::Video);
  SetName(h.nameA, name);
  h.value = seq;
  std::vector<uint8_t> r(kRecord, 0x5a);
  std::memcpy(r.data(), &h, sizeof h);
  const int64_t t = nowNs();
  std::memcpy(r.data() + 40, &t, sizeof t);
  return r;
}

struct Result {
  double cpu = 0;  // seconds in the phase
  double seconds = 0;
  uint64_t sent = 0, delivered = 0;
  std::vector<int64_t> latencyNs;
  double cpuPerMbit() const {
    const double mbit = double(delivered) * kRecord * 8 / 1e6 / seconds;
    return mbit > 0 ? (cpu / seconds * 100) / mbit : 0;  // % of one core per Mbit/s
  }
  double pct(double q) {
    if (latencyNs.empty()) return 0;
    std::sort(latencyNs.begin(), latencyNs.end());
    return double(latencyNs[size_t(q * double(latencyNs.size() - 1))]) / 1e6;
  }
  double skipped(size_t n) const { return sent ? 1.0 - double(delivered) / double(sent * n) : 0; }
};

// --- The server path.
struct Subscriber {
  Member member;
  std::unique_ptr<ProtocolClient> video;
  std::thread reader;
  std::mutex lock;
  std::vector<int64_t> latency;
  std::atomic<bool> counting{false};
};

void readLoop(Subscriber* s, std::atomic<bool>* stop) {
  while (!*stop) {
    auto r = s->video->Next(100ms);
    if (!r || r->size() < 48 || (*r)[0] != MediaOp::Data || (*r)[1] != uint8_t(MediaKind::Video)) continue;
    int64_t t = 0;
    std::memcpy(&t, r->data() + 40, sizeof t);
    int32_t seq = 0;
    std::memcpy(&seq, r->data() + 4, sizeof seq);
    if (seq < 0 || !s->counting) continue;
    std::lock_guard l(s->lock);
    s->latency.push_back(nowNs() - t);
  }
}

sockaddr_in loopback(uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  return a;
}

// A UDP socket bound to a loopback port, with a receive buffer of `buffer` bytes.
int boundSocket(uint16_t port, int buffer, int flags = 0) {
  int fd = socket(AF_INET, SOCK_DGRAM | flags, 0);
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  sockaddr_in a = loopback(port);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  return fd;
}

// --- The plain forwarder: a child process that sends each datagram it
// receives on port 9000 to ports 10000 .. 10000 + n - 1.
pid_t startForwarder(size_t n) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  int big = 8 << 20;
  int fd = boundSocket(9000, big);
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
  std::vector<sockaddr_in> to;
  for (size_t i = 0; i < n; ++i) to.push_back(loopback(uint16_t(10000 + i)));
  std::vector<uint8_t> buf(65536);
  for (;;) {
    ssize_t got = recv(fd, buf.data(), buf.size(), 0);
    if (got <= 0) continue;
    for (auto& d : to) sendto(fd, buf.data(), size_t(got), 0, reinterpret_cast<sockaddr*>(&d), sizeof d);
  }
}

// The forwarder's receivers either share one reader thread (epoll over all
// sockets: the machine's floor) or each have a thread of their own blocked
// in recv, as each of the server's subscribers has. On one machine the
// sender pays, inside its send call, for waking the receiving thread when
// the datagram finds it asleep; with one reader that happens about once a
// record, with a reader per receiver once per receiver and record, as for
// the server's subscribers.
Result runForwarder(size_t n, double seconds, bool readerPerReceiver) {
  std::vector<int> socks;
  for (size_t i = 0; i < n; ++i) {
    int fd = boundSocket(uint16_t(10000 + i), 1 << 20, readerPerReceiver ? 0 : SOCK_NONBLOCK);
    if (readerPerReceiver) {
      timeval tv{0, 50'000};
      setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    socks.push_back(fd);
  }
  pid_t fw = startForwarder(n);
  std::this_thread::sleep_for(200ms);
  Result res;
  std::atomic<bool> stop{false};
  std::mutex resLock;
  auto take = [&](const uint8_t* buf, std::vector<int64_t>& into) {
    int64_t t = 0;
    std::memcpy(&t, buf + 40, sizeof t);
    into.push_back(nowNs() - t);
  };
  std::vector<std::thread> readers;
  int ep = -1;
  if (readerPerReceiver) {
    for (int fd : socks)
      readers.emplace_back([&, fd] {
        std::vector<uint8_t> buf(65536);
        std::vector<int64_t> got;
        while (!stop)
          if (recv(fd, buf.data(), buf.size(), 0) >= 48) take(buf.data(), got);
        std::lock_guard l(resLock);
        res.latencyNs.insert(res.latencyNs.end(), got.begin(), got.end());
      });
  } else {
    ep = epoll_create1(0);
    for (int fd : socks) {
      epoll_event e{};
      e.events = EPOLLIN;
      e.data.fd = fd;
      epoll_ctl(ep, EPOLL_CTL_ADD, fd, &e);
    }
    readers.emplace_back([&] {
      std::vector<uint8_t> buf(65536);
      std::vector<int64_t> got;
      epoll_event events[64];
      while (!stop) {
        int k = epoll_wait(ep, events, 64, 50);
        for (int i = 0; i < k; ++i)
          while (recv(events[i].data.fd, buf.data(), buf.size(), 0) >= 48) take(buf.data(), got);
      }
      std::lock_guard l(resLock);
      res.latencyNs.insert(res.latencyNs.end(), got.begin(), got.end());
    });
  }
  int out = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in dst = loopback(9000);
  const double cpu0 = testsupport::processCpuSeconds(fw);
  const auto t0 = std::chrono::steady_clock::now();
  const int total = int(seconds * kRate);
  for (int i = 0; i < total; ++i) {
    std::this_thread::sleep_until(t0 + std::chrono::microseconds(1'000'000 / kRate) * i);
    auto r = videoRecord("sender", i);
    sendto(out, r.data(), r.size(), 0, reinterpret_cast<sockaddr*>(&dst), sizeof dst);
    ++res.sent;
  }
  std::this_thread::sleep_for(300ms);
  res.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  res.cpu = testsupport::processCpuSeconds(fw) - cpu0;
  stop = true;
  for (auto& t : readers) t.join();
  res.delivered = res.latencyNs.size();
  kill(fw, SIGKILL);
  waitpid(fw, nullptr, 0);
  for (int fd : socks) close(fd);
  close(out);
  if (ep >= 0) close(ep);
  return res;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 5;
  std::vector<size_t> counts = {1, 10, 50, 100, 200};
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--seconds") seconds = std::atof(argv[i + 1]);
    if (a == "--counts") {
      counts.clear();
      std::stringstream in(argv[i + 1]);
      std::string x;
      while (std::getline(in, x, ',')) counts.push_back(std::stoul(x));
    }
  }
  if (!EnterOwnNetworkNamespace()) {
    std::fputs("relay_bench: needs a network namespace of its own (run as root)\n", stderr);
    return 1;
  }
  const size_t most = *std::max_element(counts.begin(), counts.end());
  testsupport::TempDir dir;
  std::vector<TestUser> users = {{"sender", "s"}};
  for (size_t i = 0; i < most; ++i) users.push_back({"v" + std::to_string(i), "p"});
  TestRoom room;
  room.roomId = 1;
  room.name = "Bench";
  std::string error;
  std::fprintf(stderr, "preparing %zu users...\n", users.size());
  if (!MakeTestDatabase(dir.path(), "adminpw", users, {room}, &error)) {
    std::fprintf(stderr, "relay_bench: %s\n", error.c_str());
    return 1;
  }
  WriteSettings(dir.path(), {{"PassWordValidate", "0"}});
  ServerProcess server;
  if (!server.Start(dir.path()) || !server.WaitListening()) {
    std::fputs("relay_bench: the server did not start\n", stderr);
    return 1;
  }
  auto hello = [](const std::string& name, uint8_t op) {
    MediaHeader h(op, MediaKind::Video);
    SetName(h.nameA, name);
    return h;
  };
  Member sender = JoinAsMember("sender", "s", "1");
  if (!sender.control || !sender.control->WaitType(ControlType::AssignUserId)) return 1;
  ProtocolClient senderVideo;
  if (!senderVideo.Connect("127.0.0.1", 7204)) return 1;
  // Hellos carry the session token after their 40-byte head.
  const auto senderHello = relaytest::HelloRecord(MediaKind::Video, "sender", sender.login.token);
  senderVideo.Send(senderHello.data(), senderHello.size());

  std::vector<std::unique_ptr<Subscriber>> subs;
  std::atomic<bool> stop{false};
  std::printf("%5s | %-38s | %-38s | %-17s | %-19s\n", "", "DIZ", "forwarder, a reader per receiver",
              "DIZ / that one", "forwarder, 1 reader");
  std::printf("%5s | %9s %8s %8s %9s | %9s %8s %8s %9s | %8s %8s | %9s %9s\n", "N", "CPU%/Mbit", "p50 ms",
              "p99 ms", "skipped", "CPU%/Mbit", "p50 ms", "p99 ms", "lost", "CPU", "p99", "CPU%/Mbit",
              "DIZ/it");
  for (size_t n : counts) {
    while (subs.size() < n) {
      auto s = std::make_unique<Subscriber>();
      const std::string name = "v" + std::to_string(subs.size());
      s->member = JoinAsMember(name, "p", "1");
      if (!s->member.control || !s->member.control->WaitType(ControlType::AssignUserId)) {
        std::fprintf(stderr, "relay_bench: %s could not join\n", name.c_str());
        return 1;
      }
      s->video = std::make_unique<ProtocolClient>();
      if (!s->video->Connect("127.0.0.1", 7204)) return 1;
      const auto own = relaytest::HelloRecord(MediaKind::Video, name, s->member.login.token);
      s->video->Send(own.data(), own.size());
      s->video->SendRecord(hello("sender", MediaOp::Subscribe));
      s->reader = std::thread(readLoop, s.get(), &stop);
      subs.push_back(std::move(s));
    }
    // Warm-up records until every subscriber has one.
    for (int i = 0; i < 50; ++i) {
      auto r = videoRecord("sender", -1);
      senderVideo.Send(r.data(), r.size());
      std::this_thread::sleep_for(40ms);
    }
    for (auto& s : subs) {
      s->counting = true;
      std::lock_guard l(s->lock);
      s->latency.clear();
    }
    std::fprintf(stderr, "measuring the server with %zu subscribers...\n", n);
    Result diz;
    const double cpu0 = testsupport::processCpuSeconds(server.Pid());
    const auto t0 = std::chrono::steady_clock::now();
    const int total = int(seconds * kRate);
    for (int i = 0; i < total; ++i) {
      std::this_thread::sleep_until(t0 + std::chrono::microseconds(1'000'000 / kRate) * i);
      auto r = videoRecord("sender", i);
      senderVideo.Send(r.data(), r.size());
      ++diz.sent;
    }
    std::this_thread::sleep_for(500ms);
    diz.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    diz.cpu = testsupport::processCpuSeconds(server.Pid()) - cpu0;
    for (auto& s : subs) {
      s->counting = false;
      std::lock_guard l(s->lock);
      diz.delivered += s->latency.size();
      diz.latencyNs.insert(diz.latencyNs.end(), s->latency.begin(), s->latency.end());
    }
    std::fprintf(stderr, "measuring the forwarder with %zu receivers...\n", n);
    Result udp = runForwarder(n, seconds, true);
    Result one = runForwarder(n, seconds, false);
    const double dp99 = diz.pct(0.99), up99 = udp.pct(0.99);
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0; };
    std::printf("%5zu | %9.3f %8.2f %8.2f %8.2f%% | %9.3f %8.2f %8.2f %8.2f%% | %8.1f %8.1f | %9.3f %9.1f\n",
                n, diz.cpuPerMbit(), diz.pct(0.5), dp99, 100 * diz.skipped(n), udp.cpuPerMbit(), udp.pct(0.5),
                up99, 100 * udp.skipped(n), ratio(diz.cpuPerMbit(), udp.cpuPerMbit()), ratio(dp99, up99),
                one.cpuPerMbit(), ratio(diz.cpuPerMbit(), one.cpuPerMbit()));
    std::fflush(stdout);
  }
  stop = true;
  for (auto& s : subs) s->reader.join();
  server.Signal(SIGTERM);
  server.WaitExit(20s);
  std::puts("CPU%/Mbit: percent of one core per Mbit/s delivered; latency: sender to receiver on loopback.");
  return 0;
}
