// Items in the order they arrived from another thread, taken out by the
// test with deadlines.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <vector>

namespace testsupport {

template <class Item>
class WaitQueue {
 public:
  void Push(Item item) {
    std::lock_guard lock(m_lock);
    m_items.push_back(std::move(item));
    m_cond.notify_all();
  }
  // The first item that `match` accepts, taken out of the queue; items
  // before it stay. nullopt at the deadline.
  std::optional<Item> Wait(const std::function<bool(const Item&)>& match,
                           std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock lock(m_lock);
    std::optional<Item> found;
    m_cond.wait_for(lock, timeout, [&] {
      for (auto it = m_items.begin(); it != m_items.end(); ++it)
        if (match(*it)) {
          found = std::move(*it);
          m_items.erase(it);
          return true;
        }
      return false;
    });
    return found;
  }
  // Every item so far, taken out of the queue.
  std::vector<Item> Drain() {
    std::lock_guard lock(m_lock);
    std::vector<Item> out(std::make_move_iterator(m_items.begin()), std::make_move_iterator(m_items.end()));
    m_items.clear();
    return out;
  }
  size_t Size() const {
    std::lock_guard lock(m_lock);
    return m_items.size();
  }
  // Waits `quiet`; true when nothing arrived meanwhile.
  bool NothingWithin(std::chrono::milliseconds quiet) {
    std::unique_lock lock(m_lock);
    const size_t before = m_items.size();
    m_cond.wait_for(lock, quiet, [&] { return m_items.size() != before; });
    return m_items.size() == before;
  }

 private:
  mutable std::mutex m_lock;
  std::condition_variable m_cond;
  std::deque<Item> m_items;
};

}  // namespace testsupport
