// Connection life cycle and lossless delivery of the transport, two
// endpoints in one process on loopback.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <thread>

#include "TransportFixture.h"
#include "support/TestSupport.h"
#include "sys/Tick.h"
#include "transport/CZqNetwork_U_Burst.h"

using namespace wirelaytest;
using namespace std::chrono_literals;
using testsupport::waitUntil;

namespace {

constexpr auto kClosed = CZqNetwork_U_Socket::STATE_CLOSED;
constexpr auto kEstablished = CZqNetwork_U_Socket::STATE_ESTABLISHED;

TEST(TransportConnect, PayloadsUpTo1008BytesReachThePeer) {
  for (size_t len : {size_t{0}, size_t{1}, size_t{1008}}) {
    SCOPED_TRACE(len);
    Pair p;
    const std::string payload = Pattern(len, 7);
    ASSERT_TRUE(p.Open(payload));
    EXPECT_EQ(p.s->State(), kEstablished);
    uint32_t n = 99;
    const char* got = p.s->RData(n);
    ASSERT_EQ(n, len);
    if (len) {
      EXPECT_EQ(std::string(got, n), payload);
    }
    // The server sees the client's own address; the ids differ in bit 30.
    sockaddr_in local{};
    ASSERT_TRUE(p.client->LocalAddr(&local));
    EXPECT_EQ(PortOf(*p.s->RAddr()), PortOf(local));
    EXPECT_EQ(p.s->ID(), CZqNetwork_U::SwapID(p.c->ID()));
    EXPECT_NE(p.c->ID() & 0x80000000u, 0u);
    // Nothing new on a second call.
    uint32_t again = 7;
    p.server->Accepts(again);
    EXPECT_EQ(again, 0u);
  }
}

TEST(TransportConnect, RefusesOversizedPayloadAndAutomaticLookingFixedId) {
  wirelaytest::EndpointUnderTest net;
  sockaddr_in any = Loopback(0);
  ASSERT_EQ(net.Init(&any), 1);
  sockaddr_in to = Loopback(9);
  const std::string big(1009, 'x');
  EXPECT_EQ(net.Connect(&to, big.data(), 1009, 0, 0), nullptr);
  EXPECT_EQ(net.Connect(&to, nullptr, 0, 0x80000001u, 0), nullptr);
  net.Quit();
  net.Quit();  // twice is harmless
  wirelaytest::EndpointUnderTest never;
  never.Quit();  // never started
}

TEST(TransportConnect, FixedIdConnectionStartsConnectingAndOpensOnFirstDatagram) {
  Pair p;
  ASSERT_TRUE(p.Open("", 0x1234));
  EXPECT_EQ(p.c->ID(), 0x1234u);
  EXPECT_EQ(p.s->ID(), 0x40001234u);
  // The accepting side waits for the first datagram of the connection.
  EXPECT_TRUE(waitUntil([&] { return p.s->State() == kEstablished; }, 3s));
  ASSERT_EQ(p.c->Send("hi", 2, 0), 1);
  auto msgs = ReceiveMessages(p.s, 1, 5s);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].bytes, "hi");
}

TEST(TransportConnect, ListeningSwitchedOnLaterAcceptsTheNextResentConnectOnce) {
  wirelaytest::EndpointUnderTest client, server;
  sockaddr_in any = Loopback(0);
  ASSERT_EQ(server.Init(&any), 1);
  ASSERT_EQ(client.Init(&any), 1);
  sockaddr_in bound{};
  ASSERT_TRUE(server.LocalAddr(&bound));
  sockaddr_in to = Loopback(PortOf(bound));
  CZqNetwork_U_Socket* c = client.Connect(&to, "x", 1, 0, 0);
  ASSERT_NE(c, nullptr);
  uint32_t n = 0;
  EXPECT_FALSE(waitUntil([&] { return server.Accepts(n), n > 0; }, 1200ms));
  EXPECT_EQ(c->State(), CZqNetwork_U_Socket::STATE_CONNECTING);
  server.Listen(1);
  CZqNetwork_U_Socket* s = nullptr;
  ASSERT_TRUE(waitUntil(
      [&] {
        CZqNetwork_U_Socket** got = server.Accepts(n);
        if (n) s = got[0];
        return s != nullptr;
      },
      3s));
  EXPECT_EQ(n, 1u);
  EXPECT_TRUE(waitUntil([&] { return c->State() == kEstablished; }, 2s));
  // Later resends (none are due once established) open nothing more.
  EXPECT_FALSE(waitUntil([&] { return server.Accepts(n), n > 0; }, 1200ms));
  client.Close(c);
  server.Close(s);
}

// Connect with wait 1 to a port where a plain socket swallows everything:
// ten connect datagrams about a second apart, then state 0 after about 10 s.
TEST(TransportConnect, GivesUpAfterTenConnectDatagramsToASilentPeer) {
  RawPeer hole;
  wirelaytest::EndpointUnderTest net;
  sockaddr_in any = Loopback(0);
  ASSERT_EQ(net.Init(&any), 1);
  std::atomic<int> count{0};
  std::atomic<bool> stop{false};
  std::vector<uint32_t> words;
  std::thread counter([&] {
    std::string d;
    while (!stop) {
      if (hole.Recv(d, 100ms)) {
        if (d.size() >= 16 && (Word(d, 8) >> 29) == 0) {
          words.push_back(Word(d, 0));
          ++count;
        }
      }
    }
  });
  sockaddr_in to = Loopback(hole.Port());
  const auto start = std::chrono::steady_clock::now();
  CZqNetwork_U_Socket* s = net.Connect(&to, "abc", 3, 0, 1);
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->State(), kClosed);
  EXPECT_GT(took, 9.5);
  EXPECT_LT(took, 11.5);
  // Let a late resend show up, should there be one.
  EXPECT_FALSE(waitUntil([&] { return count.load() > 10; }, 1500ms));
  stop = true;
  counter.join();
  EXPECT_EQ(count.load(), 10);
  for (uint32_t w : words) EXPECT_EQ(w, s->ID());
  net.Close(s);
}

TEST(TransportClose, PeerSeesCloseAtOnceAndWaitingRecvReturns) {
  Pair p;
  ASSERT_TRUE(p.Open());
  std::atomic<int> recvResult{-1};
  CZqNetwork_U_Socket* srv = p.s;
  srv->AddRef();  // this thread's own reference for the waiting receiver
  std::thread waiter([&] {
    CZqNetwork_U_Stuff batch;
    int r;
    while ((r = srv->Recv(&batch, 1)) == 1) {
    }
    recvResult = r;
  });
  const auto start = std::chrono::steady_clock::now();
  p.client->Close(p.c);
  p.c = nullptr;
  EXPECT_TRUE(waitUntil([&] { return srv->State() == kClosed; }, 2s));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
  waiter.join();
  EXPECT_EQ(recvResult.load(), 0);
  EXPECT_EQ(srv->Send("x", 1, 0), 0);
  srv->Release();
}

TEST(TransportClose, CloseFromAnotherThreadEndsABlockedSend) {
  Pair p;
  ASSERT_TRUE(p.Open());
  // The server never reads: the client's Send with wait blocks on the window.
  const std::string big = Pattern(300000, 3);
  std::atomic<int> result{-1};
  CZqNetwork_U_Socket* c = p.c;
  c->AddRef();
  std::thread sender([&] { result = c->Send(big.data(), static_cast<uint32_t>(big.size()), 1); });
  EXPECT_FALSE(waitUntil([&] { return result.load() != -1; }, 300ms));
  p.client->Close(p.c);
  p.c = nullptr;
  EXPECT_TRUE(waitUntil([&] { return result.load() != -1; }, 2500ms));
  sender.join();
  EXPECT_EQ(result.load(), 0);
  c->Release();
}

// Small messages leave from their senders' own threads: when the endpoint
// stops under them, every Send returns (0 once its connection is closed),
// and the socket is closed only after the last of those sends.
TEST(TransportClose, QuitWhileThreadsSendEndsEverySend) {
  Pair p;
  ASSERT_TRUE(p.Open());
  CZqNetwork_U_Socket* c = p.c;
  CZqNetwork_U_Socket* srv = p.s;
  c->AddRef();
  srv->AddRef();
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    CZqNetwork_U_Stuff batch;
    while (!stop && srv->Recv(&batch, 100ms) == 1) {
    }
  });
  constexpr int kThreads = 4;
  std::atomic<int> ended{0};
  std::atomic<uint64_t> sent{0};
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t) {
    senders.emplace_back([&] {
      const auto giveUp = std::chrono::steady_clock::now() + 20s;
      while (c->Send("ping", 4, 0) == 1 && std::chrono::steady_clock::now() < giveUp) ++sent;
      ++ended;
    });
  }
  EXPECT_TRUE(waitUntil([&] { return sent.load() >= 2000; }, 10s));
  p.client->Quit();
  p.c = nullptr;  // Quit gave back the user's reference
  EXPECT_TRUE(waitUntil([&] { return ended.load() == kThreads; }, 5s));
  for (auto& t : senders) t.join();
  EXPECT_EQ(c->Send("late", 4, 0), 0);
  stop = true;
  reader.join();
  c->Release();
  srv->Release();
}

TEST(TransportRecv, NoWaitOnIdleConnectionReturnsEmpty) {
  Pair p;
  ASSERT_TRUE(p.Open());
  CZqNetwork_U_Stuff batch;
  EXPECT_EQ(p.s->Recv(&batch, 0), 1);
  EXPECT_EQ(batch.Count(), 0u);
  EXPECT_EQ(batch.Bytes(), 0u);
}

// A receive thread sleeps on its connection and still sees its stop
// request: a timed wait ends empty after its time on an idle connection,
// and as soon as data comes.
TEST(TransportRecv, TimedWaitEndsAfterItsTimeOrWithTheData) {
  Pair p;
  ASSERT_TRUE(p.Open());
  CZqNetwork_U_Stuff batch;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(p.s->Recv(&batch, 50ms), 1);
  EXPECT_EQ(batch.Count(), 0u);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 45ms);
  std::thread sender([&] { p.c->Send("hello", 5, 0); });
  start = std::chrono::steady_clock::now();
  uint32_t bytes = 0;
  while (bytes < 5 && std::chrono::steady_clock::now() - start < 10s) {
    ASSERT_EQ(p.s->Recv(&batch, 10s), 1);
    bytes += batch.Bytes();
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  sender.join();
  EXPECT_EQ(bytes, 5u);
}

// Sizes, datagram counts and last-fragment words; a 0-byte Send sends nothing.
TEST(TransportDelivery, MessagesArriveWholeInOrderWithTheRightDatagramCounts) {
  Pair p;
  ASSERT_TRUE(p.Open());
  const std::vector<size_t> sizes = {1, 1008, 1009, 2016, 2017, 100000, 1000000};
  EXPECT_EQ(p.c->Send("", 0, 1), 1);
  std::thread sender([&] {
    uint32_t seed = 1;
    for (size_t n : sizes) {
      const std::string m = Pattern(n, seed++);
      p.c->Send(m.data(), static_cast<uint32_t>(m.size()), 1);
    }
  });
  auto msgs = ReceiveMessages(p.s, sizes.size(), 30s);
  sender.join();
  ASSERT_EQ(msgs.size(), sizes.size());
  uint32_t seed = 1;
  for (size_t i = 0; i < sizes.size(); ++i) {
    SCOPED_TRACE(sizes[i]);
    EXPECT_EQ(msgs[i].bytes.size(), sizes[i]);
    EXPECT_TRUE(msgs[i].bytes == Pattern(sizes[i], seed++));
    EXPECT_EQ(msgs[i].datagrams, (sizes[i] + 1007) / 1008);
  }
}

TEST(TransportDelivery, DatagramsOfABatchMayBeFreedByTheCallerThenCleared) {
  Pair p;
  ASSERT_TRUE(p.Open());
  const std::string m = Pattern(5000, 9);
  ASSERT_EQ(p.c->Send(m.data(), 5000, 0), 1);
  CZqNetwork_U_Stuff batch;
  std::string got;
  ASSERT_TRUE(waitUntil(
      [&] {
        p.s->Recv(&batch, 0);
        CZqNetwork_U_Dg** dgs = nullptr;
        uint32_t n = batch.Dgs(dgs);
        for (uint32_t i = 0; i < n; ++i) {
          got.append(dgs[i]->Payload(), dgs[i]->PayloadLen());
          delete dgs[i];
        }
        batch.Clear();
        return got.size() >= m.size();
      },
      5s));
  EXPECT_EQ(got, m);
}

TEST(TransportDelivery, DataSentBeforeEstablishmentIsDelivered) {
  wirelaytest::EndpointUnderTest client, server;
  sockaddr_in any = Loopback(0);
  ASSERT_EQ(server.Init(&any), 1);
  ASSERT_EQ(client.Init(&any), 1);
  sockaddr_in bound{};
  ASSERT_TRUE(server.LocalAddr(&bound));
  server.Listen(1);
  sockaddr_in to = Loopback(PortOf(bound));
  CZqNetwork_U_Socket* c = client.Connect(&to, nullptr, 0, 0, 0);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->Send("early", 5, 0), 1);
  CZqNetwork_U_Socket* s = nullptr;
  ASSERT_TRUE(waitUntil(
      [&] {
        uint32_t n = 0;
        CZqNetwork_U_Socket** got = server.Accepts(n);
        if (n) s = got[0];
        return s != nullptr;
      },
      5s));
  auto msgs = ReceiveMessages(s, 1, 5s);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].bytes, "early");
  EXPECT_EQ(c->State(), kEstablished);
  client.Close(c);
  server.Close(s);
}

// Each Send is appended to the queue in one step: messages of several
// sending threads never interleave, and each thread's order is kept.
TEST(TransportDelivery, SeveralSenderThreadsNeverInterleave) {
  Pair p;
  ASSERT_TRUE(p.Open());
  constexpr int kThreads = 4, kEach = 150;
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t) {
    senders.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        size_t n = 8 + static_cast<size_t>((i * 7919 + t * 104729) % 5000);
        std::string m = Pattern(n, static_cast<uint32_t>(t * 100000 + i));
        const uint32_t head[2] = {static_cast<uint32_t>(t), static_cast<uint32_t>(i)};
        std::memcpy(m.data(), head, 8);
        p.c->Send(m.data(), static_cast<uint32_t>(n), 1);
      }
    });
  }
  auto msgs = ReceiveMessages(p.s, kThreads * kEach, 30s);
  for (auto& t : senders) t.join();
  ASSERT_EQ(msgs.size(), static_cast<size_t>(kThreads * kEach));
  std::map<uint32_t, uint32_t> next;
  for (const Message& m : msgs) {
    ASSERT_GE(m.bytes.size(), 8u);
    const uint32_t t = Word(m.bytes, 0), i = Word(m.bytes, 4);
    ASSERT_LT(t, static_cast<uint32_t>(kThreads));
    EXPECT_EQ(i, next[t]++);
    const size_t n = 8 + static_cast<size_t>((i * 7919 + t * 104729) % 5000);
    ASSERT_EQ(m.bytes.size(), n);
    EXPECT_EQ(m.bytes.substr(8), Pattern(n, t * 100000 + i).substr(8));
  }
}

// A relay's fan-out: what one thread sends to many connections inside a
// burst waits for the burst's end and then leaves for all of them; a sender
// that must wait for its data to drain is not held up by the burst.
TEST(TransportDelivery, SendsInsideABurstLeaveWhenItEnds) {
  constexpr int kConnections = 5;
  std::vector<std::unique_ptr<Pair>> pairs;
  for (int i = 0; i < kConnections; ++i) {
    pairs.push_back(std::make_unique<Pair>());
    ASSERT_TRUE(pairs.back()->Open());
  }
  const std::string record = Pattern(5000, 7);
  {
    CZqNetwork_U_Burst burst;
    for (auto& p : pairs) ASSERT_EQ(p->s->Send(record.data(), static_cast<uint32_t>(record.size()), 0), 1);
    for (auto& p : pairs) EXPECT_TRUE(ReceiveMessages(p->c, 1, 50ms).empty());
    // More than the send limit with wait: goes out at once and returns.
    const std::string big = Pattern(100000, 8);
    ASSERT_EQ(pairs[0]->s->Send(big.data(), static_cast<uint32_t>(big.size()), 1), 1);
  }
  for (size_t i = 0; i < pairs.size(); ++i) {
    auto msgs = ReceiveMessages(pairs[i]->c, i == 0 ? 2 : 1, 5s);
    ASSERT_EQ(msgs.size(), i == 0 ? 2u : 1u) << "connection " << i;
    EXPECT_EQ(msgs[0].bytes, record);
  }
}

// A receiver that never reads: 63 full datagrams (63 x 1024 wire bytes) fill
// its window and the sender keeps the rest queued; once it reads, everything
// arrives.
TEST(TransportFlow, ReceiverThatNeverReadsStallsTheSenderAtTheWindow) {
  Pair p;
  ASSERT_TRUE(p.Open());
  constexpr uint32_t kMessages = 200;
  const std::string m = Pattern(1008, 5);
  for (uint32_t i = 0; i < kMessages; ++i) ASSERT_EQ(p.c->Send(m.data(), 1008, 0), 1);
  auto queued = [&] {
    std::lock_guard<std::mutex> lock(p.c->m_SendLock);
    return p.c->m_SendQueue.Count();
  };
  EXPECT_TRUE(waitUntil([&] { return queued() == kMessages - 63; }, 5s)) << queued();
  // It stays there across keep-alives.
  EXPECT_FALSE(waitUntil([&] { return queued() != kMessages - 63; }, 1200ms));
  EXPECT_EQ(p.s->m_nHeld.load(), 63u * 1024u);
  {
    std::lock_guard<std::mutex> lock(p.c->m_SendLock);
    ASSERT_NE(p.c->m_SendQueue.First(), nullptr);
    // The programs compare the queue time with the same tick.
    const uint32_t age = sys::TickCount32() - p.c->m_SendQueue.First()->m_nTick;
    EXPECT_GE(age, 1000u);
    EXPECT_LT(age, 60000u);
  }
  auto msgs = ReceiveMessages(p.s, kMessages, 20s);
  ASSERT_EQ(msgs.size(), kMessages);
  for (const Message& g : msgs) EXPECT_TRUE(g.bytes == m);
  EXPECT_TRUE(waitUntil([&] { return queued() == 0; }, 2s));
}

TEST(TransportFlow, SendWithWaitReturnsOnlyOnceTheExcessIsAcknowledged) {
  Pair p;
  ASSERT_TRUE(p.Open());
  std::atomic<bool> reading{true};
  std::thread reader([&] {
    CZqNetwork_U_Stuff batch;
    while (reading && p.s->Recv(&batch, 0)) std::this_thread::yield();
  });
  const std::string m = Pattern(100000, 4);
  ASSERT_EQ(p.c->Send(m.data(), 100000, 1), 1);
  {
    std::lock_guard<std::mutex> lock(p.c->m_Flux.m_Lock);
    // 101,600 wire bytes were queued; at most the limit may remain.
    EXPECT_LE(p.c->m_Flux.m_nQueued, 0xffffu);
  }
  reading = false;
  reader.join();
}

}  // namespace
