// What the client's movie tests share: a movie link that keeps what is sent
// and runs window tasks when asked, and the stand-in libraries' call lines.
#pragma once

#include <dlfcn.h>

#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "client/movies/MovieLink.h"
#include "common/records/ProtocolRecords.h"

namespace movietest {

class FakeLink : public movies::MovieLink {
 public:
  bool connected = true, chairman = true;
  std::string own = "alice";
  int room = 3;
  // Called with each record sent (on the sender's thread), when set.
  std::function<void(const std::vector<uint8_t>&)> onSend;

  bool SendOnFile(std::span<const uint8_t> record) override {
    if (!connected) return false;
    std::vector<uint8_t> copy(record.begin(), record.end());
    if (onSend) onSend(copy);
    std::lock_guard<std::mutex> g(m_lock);
    m_sent.push_back(std::move(copy));
    return true;
  }
  bool HasFileConnection() override { return connected; }
  std::string OwnName() override { return own; }
  int Room() override { return room; }
  bool IsChairman() override { return chairman; }
  void RunOnWindow(std::function<void()> task) override {
    std::lock_guard<std::mutex> g(m_lock);
    m_tasks.push_back(std::move(task));
  }
  // Runs the window tasks posted so far.
  void RunTasks() {
    std::deque<std::function<void()>> tasks;
    {
      std::lock_guard<std::mutex> g(m_lock);
      tasks.swap(m_tasks);
    }
    for (auto& t : tasks) t();
  }
  std::vector<std::vector<uint8_t>> Sent() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_sent;
  }
  // The records of operation `op` sent so far.
  std::vector<std::vector<uint8_t>> SentOp(uint8_t op) {
    std::vector<std::vector<uint8_t>> out;
    for (auto& r : Sent())
      if (r.size() >= 2 && r[0] == op && r[1] == 75) out.push_back(r);
    return out;
  }
  void Clear() {
    std::lock_guard<std::mutex> g(m_lock);
    m_sent.clear();
  }

 private:
  std::mutex m_lock;
  std::vector<std::vector<uint8_t>> m_sent;
  std::deque<std::function<void()>> m_tasks;
};

// The lines a stand-in library wrote since the last call.
inline std::vector<std::string> TakeCalls(const char* library) {
  void* h = dlopen(library, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (!h) return {};
  auto take = reinterpret_cast<int (*)(char*, int)>(dlsym(h, "StandIn_Take"));
  std::vector<std::string> lines;
  if (take) {
    std::vector<char> text(1 << 16);
    take(text.data(), static_cast<int>(text.size()));
    std::istringstream in(text.data());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  dlclose(h);
  return lines;
}

inline void SetPushState(const char* library, int closed, int record, int mp3, int duration = 0,
                         int current = 0) {
  void* h = dlopen(library, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (!h) return;
  if (auto set = reinterpret_cast<void (*)(int, int, int, int, int)>(dlsym(h, "StandIn_Set")))
    set(closed, record, mp3, duration, current);
  dlclose(h);
}

inline std::string NameAt(const std::vector<uint8_t>& r, size_t offset) {
  if (r.size() < offset + 30) return {};
  return std::string(reinterpret_cast<const char*>(r.data() + offset),
                     ::strnlen(reinterpret_cast<const char*>(r.data() + offset), 30));
}
inline int32_t IntAt(const std::vector<uint8_t>& r, size_t offset) {
  int32_t v = 0;
  if (r.size() >= offset + 4) std::memcpy(&v, r.data() + offset, 4);
  return v;
}

}  // namespace movietest
