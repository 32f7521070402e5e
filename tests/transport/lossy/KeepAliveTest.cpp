// Keep-alives: an idle connection sends one each way every half second; a
// connection that carries data and acknowledgements sends none, and stays
// open; once the traffic stops they come back.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "UdpRelay.h"
#include "WirelayPair.h"
#include "support/TestSupport.h"
#include "transport/CZqNetwork_U_Dg.h"
#include "transport/CZqNetwork_U_Stuff.h"
#include "transport/SpinWait.h"

namespace lossy {
namespace {

using namespace std::chrono_literals;

constexpr unsigned kWindowType = 4;

struct WindowCounts {
  std::mutex lock;
  std::uint64_t toServer = 0, toClient = 0;
  void take(std::uint64_t& s, std::uint64_t& c) {
    std::lock_guard<std::mutex> g(lock);
    s = toServer;
    c = toClient;
    toServer = toClient = 0;
  }
};

TEST(KeepAlive, OnlyWhereNothingElseSpeaksForTheConnection) {
  std::string why;
  WirelayPair pair;
  ASSERT_TRUE(pair.start(why)) << why;
  UdpRelay relay(pair.serverPort(), 3);
  ASSERT_TRUE(relay.ok());
  WindowCounts windows;
  relay.setHook([&](Direction d, const UdpRelay::Datagram& dg) {
    WireHeader h;
    if (readHeader(dg, h) && h.type() == kWindowType) {
      std::lock_guard<std::mutex> g(windows.lock);
      ++(d == Direction::ToServer ? windows.toServer : windows.toClient);
    }
    return false;
  });
  ASSERT_TRUE(pair.connect(relay.port(), 20s, why)) << why;
  std::uint64_t toServer = 0, toClient = 0;

  // Idle: keep-alives both ways (2 a second each).
  std::this_thread::sleep_for(300ms);  // past the connect's own window datagrams
  windows.take(toServer, toClient);
  std::this_thread::sleep_for(2s);
  windows.take(toServer, toClient);
  EXPECT_GE(toServer, 3u);
  EXPECT_GE(toClient, 3u);

  // The server sends a record every 40 ms (a camera's pace); the client
  // acknowledges them. Neither side's keep-alive has anything to add. (The
  // records are small enough that the client's reading never calls for a
  // window update, which is a window datagram too.)
  std::atomic<bool> stop{false};
  std::atomic<int> received{0};
  std::thread reader([&] {
    CZqNetwork_U_Stuff batch;
    while (!stop && pair.client()->Recv(&batch, 100ms) == 1) {
      CZqNetwork_U_Dg** dgs = nullptr;
      const std::uint32_t n = batch.Dgs(dgs);
      for (std::uint32_t i = 0; i < n; ++i) received += dgs[i]->Last() == 1 ? 1 : 0;
      batch.Free();
    }
  });
  const std::string record(400, 'r');
  constexpr int kRecords = 75;  // 3 s
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kRecords; ++i) {
    std::this_thread::sleep_until(t0 + i * 40ms);
    if (pair.server()->Send(record.data(), static_cast<uint32_t>(record.size()), 0) != 1) {
      ADD_FAILURE() << "record " << i << " was refused";  // the reader is still joined below
      break;
    }
    if (i == 12) windows.take(toServer, toClient);  // counted from the flow's first half second on
  }
  windows.take(toServer, toClient);
  EXPECT_LE(toServer, 1u);
  EXPECT_LE(toClient, 1u);
  testsupport::waitUntil([&] { return received.load() >= kRecords; }, 5s);
  stop = true;
  reader.join();
  EXPECT_EQ(received.load(), kRecords);
  EXPECT_EQ(pair.client()->State(), CZqNetwork_U_Socket::STATE_ESTABLISHED);
  EXPECT_EQ(pair.server()->State(), CZqNetwork_U_Socket::STATE_ESTABLISHED);

  // Idle again: the keep-alives come back.
  std::this_thread::sleep_for(600ms);
  windows.take(toServer, toClient);
  std::this_thread::sleep_for(2s);
  windows.take(toServer, toClient);
  EXPECT_GE(toServer, 3u);
  EXPECT_GE(toClient, 3u);
  relay.setHook(nullptr);
}

// The rule itself, on both ends of a connection (the server's end accepted
// it and its peer has proven its address; the client's end connected).
// After a window too small to send into, every keep-alive goes out for two
// seconds: the datagram that opened the window again may have been lost,
// and the keep-alive repeats it.
TEST(KeepAlive, LeftOutOnlyWhereItWouldRepeatWhatThePeerHeard) {
  std::string why;
  WirelayPair pair;
  ASSERT_TRUE(pair.start(why)) << why;
  ASSERT_TRUE(pair.connect(pair.serverPort(), 20s, why)) << why;
  ASSERT_TRUE(testsupport::waitUntil([&] { return pair.server()->PeerProven(); }, 5s));
  struct Case {
    const char* name;
    int64_t toldAgoMs, dataAgoMs, narrowAgoMs;  // -1: never
    bool serverSkips, clientSkips;
  };
  const Case cases[] = {
      {"nothing sent", -1, -1, -1, false, false},
      {"an ack 100 ms ago", 100, -1, -1, true, true},
      {"an ack 600 ms ago", 600, -1, -1, false, false},
      {"data 100 ms ago", -1, 100, -1, true, false},
      {"data 600 ms ago", -1, 600, -1, false, false},
      {"an ack and data, but a narrow window 1 s ago", 100, 100, 1000, false, false},
      {"an ack and data, a narrow window 3 s ago", 100, 100, 3000, true, true},
  };
  for (const Case& c : cases) {
    for (CZqNetwork_U_Socket* s : {pair.server(), pair.client()}) {
      const uint64_t now = wirelay::NowUs() + 10'000'000;  // clear of the connection's own datagrams
      const auto at = [now](int64_t agoMs) {
        return agoMs < 0 ? 0 : now - static_cast<uint64_t>(agoMs) * 1000;
      };
      s->m_nToldUs = at(c.toldAgoMs);
      s->m_nDataSentUs = at(c.dataAgoMs);
      s->m_nNarrowToldUs = at(c.narrowAgoMs);
      const bool server = s == pair.server();
      EXPECT_EQ(s->KeepAliveNeedless(now), server ? c.serverSkips : c.clientSkips)
          << c.name << (server ? " (server)" : " (client)");
    }
  }
}

}  // namespace
}  // namespace lossy
