// A file connection that keeps what is sent on it: each record's head and
// the size and a checksum of its data, so that transfers of gigabytes are
// checked without keeping them. A hook runs before each record is taken
// (on the sender's thread), where a test cancels, stops or refuses.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

#include "client/files/FileLink.h"
#include "common/records/ProtocolRecords.h"

struct SentRecord {
  FilePacket head;
  size_t dataSize = 0;
  uint64_t dataSum = 0;       // the sum of the data bytes
  std::vector<uint8_t> tail;  // the last few data bytes
};

class FakeFileLink : public FileLink {
 public:
  bool exists = true;
  // Before record `index` (0 = the first) is taken; false refuses it.
  std::function<bool(size_t index)> beforeSend;

  bool Exists() const override { return exists; }
  bool Send(std::span<const uint8_t> record, std::stop_token) override {
    size_t index;
    {
      std::lock_guard<std::mutex> g(m_lock);
      index = m_records.size() + m_refused;
    }
    if (beforeSend && !beforeSend(index)) {
      std::lock_guard<std::mutex> g(m_lock);
      ++m_refused;
      return false;
    }
    SentRecord r;
    if (record.size() < sizeof(FilePacket)) return false;
    std::memcpy(&r.head, record.data(), sizeof r.head);
    const auto data = record.subspan(sizeof(FilePacket));
    r.dataSize = data.size();
    for (uint8_t b : data) r.dataSum += b;
    r.tail.assign(data.end() - static_cast<std::ptrdiff_t>(std::min<size_t>(data.size(), 16)), data.end());
    std::lock_guard<std::mutex> g(m_lock);
    m_records.push_back(std::move(r));
    return true;
  }
  void Close() override {
    std::lock_guard<std::mutex> g(m_lock);
    ++m_closes;
  }

  std::vector<SentRecord> Records() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_records;
  }
  int Closes() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_closes;
  }

 private:
  mutable std::mutex m_lock;
  std::vector<SentRecord> m_records;
  size_t m_refused = 0;
  int m_closes = 0;
};
