// The datagram pool: blocks are reused on their thread and across threads
// (a relay takes them on its sending thread, the receive thread gives them
// back), and a record relayed to many connections through pooled blocks
// arrives intact at each.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "TransportFixture.h"
#include "support/TestSupport.h"
#include "transport/CZqNetwork_U_Burst.h"
#include "transport/DatagramPool.h"

using namespace wirelaytest;
using namespace std::chrono_literals;

namespace {

TEST(DatagramPool, BlocksAreReusedOnTheirThreadAndAcrossThreads) {
  // The same thread gets back the block it gave, without the system.
  CZqNetwork_U_Dg* first = NewDg();
  ASSERT_NE(first, nullptr);
  void* const block = first;
  delete first;
  const auto before = wirelay::DatagramPool::Totals();
  CZqNetwork_U_Dg* again = NewDg();
  EXPECT_EQ(static_cast<void*>(again), block);
  EXPECT_EQ(again->m_nLen, CZqNetwork_U_Dg::kHeaderLen);  // a new datagram all the same
  EXPECT_EQ(again->m_nRetry, 0u);
  delete again;
  EXPECT_EQ(wirelay::DatagramPool::Totals().fromSystem, before.fromSystem);

  // Taken here, given back on another thread that then ends: taken again
  // here, they all come from the pool.
  constexpr int kBlocks = 2000;
  std::vector<CZqNetwork_U_Dg*> dgs;
  for (int i = 0; i < kBlocks; ++i) dgs.push_back(NewDg());
  std::thread([&] {
    for (CZqNetwork_U_Dg* d : dgs) delete d;
  }).join();
  const auto mid = wirelay::DatagramPool::Totals();
  for (int i = 0; i < kBlocks; ++i) dgs[i] = NewDg();
  const auto after = wirelay::DatagramPool::Totals();
  EXPECT_EQ(after.fromSystem, mid.fromSystem);
  EXPECT_GE(after.reused - mid.reused, static_cast<uint64_t>(kBlocks));
  for (CZqNetwork_U_Dg* d : dgs) delete d;
}

TEST(DatagramPool, ARecordSentToManyConnectionsArrivesIntactAtEach) {
  constexpr int kSubscribers = 16;
  constexpr int kRecords = 200;
  constexpr size_t kRecordBytes = 5000;  // five datagrams
  EndpointUnderTest server, client;
  sockaddr_in any = Loopback(0);
  ASSERT_EQ(server.Init(&any), 1);
  ASSERT_EQ(client.Init(&any), 1);
  server.Listen(1);
  sockaddr_in bound{};
  ASSERT_TRUE(server.LocalAddr(&bound));
  const sockaddr_in to = Loopback(PortOf(bound));
  std::vector<CZqNetwork_U_Socket*> subs, relayed;
  for (int i = 0; i < kSubscribers; ++i) {
    CZqNetwork_U_Socket* s = client.Connect(&to, nullptr, 0, 0, 1);
    ASSERT_NE(s, nullptr);
    subs.push_back(s);
  }
  ASSERT_TRUE(testsupport::waitUntil(
      [&] {
        uint32_t n = 0;
        CZqNetwork_U_Socket** a = server.Accepts(n);
        relayed.insert(relayed.end(), a, a + n);
        return relayed.size() >= static_cast<size_t>(kSubscribers);
      },
      10s));

  std::vector<std::vector<Message>> got(kSubscribers);
  std::vector<std::thread> readers;
  for (int i = 0; i < kSubscribers; ++i)
    readers.emplace_back([&, i] { got[i] = ReceiveMessages(subs[i], kRecords, 60s); });

  const auto before = wirelay::DatagramPool::Totals();
  bool sent = true;
  for (int r = 0; r < kRecords && sent; ++r) {
    const std::string record = Pattern(kRecordBytes, static_cast<uint32_t>(r + 1));
    {
      CZqNetwork_U_Burst burst;
      for (CZqNetwork_U_Socket* s : relayed) sent = s->Send(record.data(), kRecordBytes, 0) == 1 && sent;
    }
    // Paced as a relay is: a few records in flight, not the whole stream.
    if (r % 8 == 7) {
      sent = testsupport::waitUntil(
                 [&] {
                   for (CZqNetwork_U_Socket* s : relayed)
                     if (!s->Acknowledged()) return false;
                   return true;
                 },
                 20s) &&
             sent;
    }
  }
  EXPECT_TRUE(sent);
  for (std::thread& t : readers) t.join();
  const auto after = wirelay::DatagramPool::Totals();

  for (int i = 0; i < kSubscribers; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(got[i].size(), static_cast<size_t>(kRecords));
    for (int r = 0; r < kRecords; ++r) {
      ASSERT_EQ(got[i][r].bytes, Pattern(kRecordBytes, static_cast<uint32_t>(r + 1))) << "record " << r;
      EXPECT_EQ(got[i][r].datagrams, 5u);
    }
  }
  // Each record took five datagrams per subscriber to send and five more to
  // receive; the blocks came back and were used again, so the system was
  // asked for only about what was in flight at once.
  const uint64_t used = 2ull * kSubscribers * kRecords * 5;
  EXPECT_LT(after.fromSystem - before.fromSystem, used / 4)
      << after.fromSystem - before.fromSystem << " of " << used << " from the system";
  EXPECT_GT(after.reused - before.reused, used / 2);
  for (CZqNetwork_U_Socket* s : subs) client.Close(s);
  for (CZqNetwork_U_Socket* s : relayed) server.Close(s);
}

}  // namespace
