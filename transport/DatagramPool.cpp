#include "transport/DatagramPool.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "transport/CZqNetwork_U_Dg.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define WIRELAY_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define WIRELAY_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define WIRELAY_POISON(p, n) ((void)(p), (void)(n))
#define WIRELAY_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace wirelay {
namespace {

constexpr std::size_t kBlock = sizeof(CZqNetwork_U_Dg);
// Blocks a thread keeps, and how many move between it and the shared store
// at once.
constexpr int kThreadBlocks = 128;
constexpr int kGroup = 64;
// Blocks the shared store keeps at most (about 17 MB).
constexpr std::size_t kSharedBlocks = 16384;

std::atomic<uint64_t> g_fromSystem{0};
std::atomic<uint64_t> g_reused{0};

struct Shared {
  std::mutex lock;
  std::vector<void*> blocks;
};

// Never destroyed: threads give their blocks back to it until the very end.
Shared& SharedStore() {
  static Shared* s = [] {
    auto* p = new Shared;
    p->blocks.reserve(kSharedBlocks);
    return p;
  }();
  return *s;
}

// A thread's own blocks. Plain data, so that it can still be used (as
// empty) after the thread's Flush below has run at its exit.
struct Local {
  void* blocks[kThreadBlocks];
  int count;
  bool watched;  // the thread's Flush is armed
  bool gone;     // the thread is ending: no more keeping
};
thread_local Local t_local{};

void Release(void* p) {
  WIRELAY_UNPOISON(p, kBlock);
  std::free(p);
}

// Moves the thread's blocks to the shared store when the thread ends.
struct Flush {
  // Touching it arms its destructor for the thread.
  void Arm() { armed = true; }
  bool armed = false;
  ~Flush() {
    Local& l = t_local;
    l.gone = true;
    Shared& s = SharedStore();
    std::lock_guard<std::mutex> lock(s.lock);
    while (l.count > 0) {
      void* p = l.blocks[--l.count];
      if (s.blocks.size() < kSharedBlocks)
        s.blocks.push_back(p);
      else
        Release(p);
    }
  }
};
thread_local Flush t_flush;

// The thread's blocks, with its Flush armed before the first is kept.
Local& Mine() {
  Local& l = t_local;
  if (!l.watched) {
    l.watched = true;
    t_flush.Arm();
  }
  return l;
}

}  // namespace

std::size_t DatagramPool::BlockSize() { return kBlock; }

void* DatagramPool::Take(std::size_t size) noexcept {
  if (size != kBlock) return std::malloc(size);
  Local& l = Mine();
  if (l.count == 0 && !l.gone) {
    Shared& s = SharedStore();
    std::lock_guard<std::mutex> lock(s.lock);
    while (l.count < kGroup && !s.blocks.empty()) {
      l.blocks[l.count++] = s.blocks.back();
      s.blocks.pop_back();
    }
  }
  if (l.count > 0) {
    void* p = l.blocks[--l.count];
    WIRELAY_UNPOISON(p, kBlock);
    g_reused.fetch_add(1, std::memory_order_relaxed);
    return p;
  }
  void* p = std::malloc(kBlock);
  if (p != nullptr) g_fromSystem.fetch_add(1, std::memory_order_relaxed);
  return p;
}

void DatagramPool::Give(void* block, std::size_t size) noexcept {
  if (block == nullptr) return;
  if (size != kBlock) {
    std::free(block);
    return;
  }
  WIRELAY_POISON(block, kBlock);
  Local& l = Mine();
  if (l.gone) {
    Release(block);
    return;
  }
  if (l.count == kThreadBlocks) {
    Shared& s = SharedStore();
    std::lock_guard<std::mutex> lock(s.lock);
    while (l.count > kThreadBlocks - kGroup) {
      void* p = l.blocks[--l.count];
      if (s.blocks.size() < kSharedBlocks)
        s.blocks.push_back(p);
      else
        Release(p);
    }
  }
  l.blocks[l.count++] = block;
}

DatagramPool::Counts DatagramPool::Totals() {
  Counts c;
  c.fromSystem = g_fromSystem.load(std::memory_order_relaxed);
  c.reused = g_reused.load(std::memory_order_relaxed);
  return c;
}

}  // namespace wirelay
