#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "kernel/CZqKernel_Double.h"
#include "kernel/CZqKernel_List.h"
#include "kernel/CZqKernel_Memory.h"
#include "kernel/CZqKernel_Vector.h"

namespace {

struct Item : CZqKernel_List_Node<Item> {
  explicit Item(int v = 0) : value(v) {}
  int value;
};

std::vector<int> values(const CZqKernel_List<Item>& list) {
  std::vector<int> out;
  for (Item* p = list.First(); p; p = p->Next()) {
    EXPECT_EQ(p->Owner(), &list);
    out.push_back(p->value);
  }
  // Walking back gives the same nodes.
  std::vector<int> back;
  for (Item* p = list.Last(); p; p = p->Prev()) back.insert(back.begin(), p->value);
  EXPECT_EQ(out, back);
  EXPECT_EQ(out.size(), list.Count());
  return out;
}

}  // namespace

TEST(KernelList, RemoveFromEveryPositionKeepsEndsAndCount) {
  struct Case {
    int remove;
    std::vector<int> left;
  } cases[] = {{0, {1, 2}}, {1, {0, 2}}, {2, {0, 1}}};
  for (const auto& c : cases) {
    Item items[3] = {Item(0), Item(1), Item(2)};
    CZqKernel_List<Item> list;
    for (auto& i : items) list.PushBack(&i);
    EXPECT_TRUE(list.Remove(&items[c.remove]));
    EXPECT_EQ(values(list), c.left);
    EXPECT_EQ(items[c.remove].InList(), 0);
    EXPECT_EQ(items[c.remove].Next(), nullptr);
    EXPECT_FALSE(list.Remove(&items[c.remove]));  // not held any more: nothing changes
    EXPECT_EQ(list.Count(), 2u);
  }
  Item only(7);
  CZqKernel_List<Item> list;
  list.PushBack(&only);
  EXPECT_EQ(only.InList(), 1);
  list.Remove(&only);
  EXPECT_EQ(list.First(), nullptr);
  EXPECT_EQ(list.Last(), nullptr);
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(only.InList(), 0);
}

TEST(KernelList, AppendMovesAllNodesAndANodeIsInOneListOnly) {
  Item items[5] = {Item(0), Item(1), Item(2), Item(3), Item(4)};
  CZqKernel_List<Item> a, b;
  a.PushBack(&items[0]);
  for (int i = 1; i < 4; ++i) b.PushBack(&items[i]);
  a.Append(b);
  EXPECT_EQ(values(a), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(b.Count(), 0u);
  EXPECT_EQ(b.First(), nullptr);
  a.Append(a);  // no effect
  b.Append(a);  // into an empty list
  EXPECT_EQ(values(b), (std::vector<int>{0, 1, 2, 3}));

  // Pushing a node that another list holds moves it.
  a.PushBack(&items[4]);
  a.PushBack(&items[1]);
  EXPECT_EQ(values(a), (std::vector<int>{4, 1}));
  EXPECT_EQ(values(b), (std::vector<int>{0, 2, 3}));
  EXPECT_FALSE(b.Remove(&items[1]));

  // A copy is not in any list, and assignment keeps the target's links.
  Item copy(items[2]);
  EXPECT_EQ(copy.InList(), 0);
  EXPECT_EQ(copy.Next(), nullptr);
  items[3] = copy;
  EXPECT_EQ(values(b), (std::vector<int>{0, 2, 2}));
}

TEST(KernelVector, ReserveGrowsToTwiceTheNeedAndKeepsElements) {
  CZqKernel_Vector<int, 1> v;
  EXPECT_EQ(v.Data(), nullptr);
  EXPECT_TRUE(v.Reserve(1));
  EXPECT_EQ(v.Capacity(), 16u);
  for (int i = 0; i < 16; ++i) v.Data()[i] = i * 3;
  int* before = v.Data();
  EXPECT_TRUE(v.Reserve(16));
  EXPECT_EQ(v.Data(), before);
  EXPECT_TRUE(v.Reserve(17));
  EXPECT_EQ(v.Capacity(), 34u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(v.Data()[i], i * 3);

  CZqKernel_Vector<int, 1> moved(std::move(v));
  EXPECT_EQ(v.Data(), nullptr);
  EXPECT_EQ(moved.Capacity(), 34u);
  int* handedOn = moved.Data();
  moved.Reset();
  EXPECT_EQ(moved.Data(), nullptr);
  std::free(handedOn);
  EXPECT_FALSE(moved.Reserve(UINT32_MAX));  // more than can be had: refused, nothing lost
  EXPECT_EQ(moved.Capacity(), 0u);
}

TEST(KernelDouble, SwapHandsOverBatchesAndReusesTheOldSide) {
  CZqKernel_Double<int, 0> d;
  EXPECT_EQ(d.Wait(0), d.kTimeout);
  d.Push(1);
  d.Push(2);
  EXPECT_EQ(d.Wait(0), d.kData);
  int* batch = nullptr;
  ASSERT_EQ(d.Swap(batch), 2u);
  EXPECT_EQ(batch[0], 1);
  EXPECT_EQ(batch[1], 2);
  EXPECT_EQ(d.Wait(0), d.kTimeout);  // data signal reset by the Swap
  int* empty = nullptr;
  EXPECT_EQ(d.Swap(empty), 0u);
  d.Push(3);  // written into the side first handed out
  int* again = nullptr;
  ASSERT_EQ(d.Swap(again), 1u);
  EXPECT_EQ(again, batch);
  EXPECT_EQ(again[0], 3);

  d.SetClosed();
  EXPECT_EQ(d.Wait(0, false), d.kTimeout);
  EXPECT_EQ(d.Wait(0), d.kClosed);
  d.Push(4);
  EXPECT_EQ(d.Wait(0), d.kData);  // data first
}

TEST(KernelDouble, SeveralProducersLoseNothing) {
  constexpr int kProducers = 4, kEach = 20000;
  CZqKernel_Double<uint32_t, 1> d;
  std::vector<std::thread> producers;
  std::atomic<int> running{kProducers};
  for (int p = 0; p < kProducers; ++p)
    producers.emplace_back([&, p] {
      for (int i = 0; i < kEach; ++i) ASSERT_TRUE(d.Push(static_cast<uint32_t>(p * kEach + i)));
      if (--running == 0) d.SetClosed();
    });
  std::vector<uint32_t> got;
  std::vector<int> lastOf(kProducers, -1);
  for (;;) {
    auto why = d.Wait(10000);
    ASSERT_NE(why, d.kTimeout);
    uint32_t* data = nullptr;
    uint32_t n = d.Swap(data);
    for (uint32_t i = 0; i < n; ++i) {
      int p = static_cast<int>(data[i] / kEach), seq = static_cast<int>(data[i] % kEach);
      EXPECT_GT(seq, lastOf[p]);  // each producer's order is kept
      lastOf[p] = seq;
      got.push_back(data[i]);
    }
    if (why == d.kClosed && n == 0) break;
  }
  for (auto& t : producers) t.join();
  uint32_t* rest = nullptr;
  EXPECT_EQ(d.Swap(rest), 0u);
  ASSERT_EQ(got.size(), static_cast<size_t>(kProducers * kEach));
  std::sort(got.begin(), got.end());
  for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], i);
}

TEST(KernelMemory, OneInstancePerProcess) {
  EXPECT_EQ(&CZqKernel_Memory::Instance(), &CZqKernel_Memory::Instance());
}
