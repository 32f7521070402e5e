// A connection that records what the server sends it, for tests that drive
// the frame directly.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "diz/conference/PeerConnection.h"

namespace testclient {

class FakePeer : public PeerConnection {
 public:
  explicit FakePeer(uint32_t address = 0x7F000001) : m_address(address) {}
  bool Send(const void* data, size_t size) override {
    std::lock_guard lock(m_lock);
    auto p = static_cast<const uint8_t*>(data);
    m_sent.emplace_back(p, p + size);
    return true;
  }
  bool IsOpen() const override { return true; }
  bool Stalled() const override { return false; }
  void RequestClose() override { m_close = true; }
  bool CloseRequested() const override { return m_close; }
  uint32_t RemoteIPv4() const override { return m_address; }
  std::string Describe() const override { return "127.0.0.1:1"; }
  std::vector<std::vector<uint8_t>> Take() {
    std::lock_guard lock(m_lock);
    auto out = std::move(m_sent);
    m_sent.clear();
    return out;
  }

 private:
  std::mutex m_lock;
  std::vector<std::vector<uint8_t>> m_sent;
  bool m_close = false;
  uint32_t m_address;
};

}  // namespace testclient
