// Media test clients of the relay tests: a member's audio, video and file
// connections, the records a publisher sends, and a subscriber that keeps
// asking until the first record of its publisher arrives.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/records/ControlTypes.h"
#include "common/records/ProtocolRecords.h"
#include "support/ProtocolClient.h"

namespace relaytest {

using testclient::ProtocolClient;
using testclient::Record;

constexpr uint16_t kVideoPort = 7204, kFilePort = 7206, kAudioPort = 7202;

// A 40-byte media record of `kind` with `op` and `name` at 8.
inline std::vector<uint8_t> MediaRecord(uint8_t op, MediaKind kind, const std::string& name) {
  MediaHeader h(op, kind);
  SetName(h.nameA, name);
  std::vector<uint8_t> out(sizeof h);
  std::memcpy(out.data(), &h, sizeof h);
  return out;
}

// A data record: the header with `seq` at 4, then `size` bytes made from it.
inline std::vector<uint8_t> DataRecord(MediaKind kind, const std::string& name, int32_t seq, size_t size) {
  std::vector<uint8_t> r = MediaRecord(MediaOp::Data, kind, name);
  std::memcpy(r.data() + 4, &seq, sizeof seq);
  uint32_t x = static_cast<uint32_t>(seq) * 2654435761u + static_cast<uint32_t>(kind);
  for (size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    r.push_back(static_cast<uint8_t>(x >> 16));
  }
  return r;
}

inline bool IsData(const Record& r, MediaKind kind) {
  return r.size() >= 40 && r[0] == MediaOp::Data && r[1] == static_cast<uint8_t>(kind);
}
inline int32_t SeqOf(const Record& r) {
  int32_t s = 0;
  std::memcpy(&s, r.data() + 4, sizeof s);
  return s;
}

// A media connection of `name` that has sent its hello.
inline std::unique_ptr<ProtocolClient> MediaConnection(const std::string& name, uint16_t port,
                                                       MediaKind kind) {
  auto c = std::make_unique<ProtocolClient>();
  if (!c->Connect("127.0.0.1", port)) return nullptr;
  auto hello = MediaRecord(MediaOp::Hello, kind, name);
  c->Send(hello.data(), hello.size());
  return c;
}

}  // namespace relaytest
