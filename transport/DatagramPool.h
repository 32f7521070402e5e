// The memory of the transport's datagrams (CZqNetwork_U_Dg): a relay queues
// one new datagram per subscriber for every datagram it relays, and the
// receive thread takes a fresh one for every datagram that arrives, so the
// blocks are kept and handed out again instead of going back to the system
// allocator each time. Each thread keeps a few blocks of its own; the rest
// wait in one shared store, moved to and from a thread in groups, so that a
// block taken on one thread (a relay's sender) and given back on another
// (the receive thread, when the subscriber acknowledges it) costs one
// shared lock per group. The shared store is bounded: blocks beyond it go
// back to the system.
#pragma once

#include <cstddef>
#include <cstdint>

namespace wirelay {

class DatagramPool {
 public:
  // The size of the blocks the pool keeps (a datagram's).
  static std::size_t BlockSize();
  // A block of `size` bytes (from the pool when `size` is its block size);
  // null when the system has no memory.
  static void* Take(std::size_t size) noexcept;
  // Gives back a block that Take returned (null does nothing).
  static void Give(void* block, std::size_t size) noexcept;

  struct Counts {
    uint64_t fromSystem = 0;  // blocks the pool ever asked the system for
    uint64_t reused = 0;      // blocks handed out again
  };
  static Counts Totals();
};

}  // namespace wirelay
