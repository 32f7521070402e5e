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

// A data record: the header, then `size` bytes made from `seq`, with `seq`
// at 4, or for audio, whose records carry their sender's number at 4 (the
// server writes it), in the first payload bytes at 40 (`size` >= 4).
inline std::vector<uint8_t> DataRecord(MediaKind kind, const std::string& name, int32_t seq, size_t size) {
  std::vector<uint8_t> r = MediaRecord(MediaOp::Data, kind, name);
  uint32_t x = static_cast<uint32_t>(seq) * 2654435761u + static_cast<uint32_t>(kind);
  for (size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    r.push_back(static_cast<uint8_t>(x >> 16));
  }
  std::memcpy(r.data() + (kind == MediaKind::Audio ? 40 : 4), &seq, sizeof seq);
  return r;
}

// The record with `number` at 4, as the server forwards an audio record of
// the user of that number.
inline std::vector<uint8_t> WithNumber(std::vector<uint8_t> r, int32_t number) {
  std::memcpy(r.data() + 4, &number, sizeof number);
  return r;
}
inline int32_t NumberOf(const Record& r) {
  int32_t n = 0;
  std::memcpy(&n, r.data() + 4, sizeof n);
  return n;
}

inline bool IsData(const Record& r, MediaKind kind) {
  return r.size() >= 40 && r[0] == MediaOp::Data && r[1] == static_cast<uint8_t>(kind);
}
inline int32_t SeqOf(const Record& r) {
  int32_t s = 0;
  const bool audio = r.size() >= 44 && r[1] == static_cast<uint8_t>(MediaKind::Audio);
  std::memcpy(&s, r.data() + (audio ? 40 : 4), sizeof s);
  return s;
}

// A hello: the 40-byte head naming the user, then the session token.
inline std::vector<uint8_t> HelloRecord(MediaKind kind, const std::string& name, const std::string& token) {
  MediaHeader h(MediaOp::Hello, kind);
  SetName(h.nameA, name);
  std::vector<uint8_t> r(sizeof h + token.size());
  std::memcpy(r.data(), &h, sizeof h);
  if (!token.empty()) std::memcpy(r.data() + sizeof h, token.data(), token.size());
  return r;
}

// A media connection of `name` that has sent its hello with `token`.
inline std::unique_ptr<ProtocolClient> MediaConnection(const std::string& name, const std::string& token,
                                                       uint16_t port, MediaKind kind,
                                                       const std::string& host = "127.0.0.1") {
  auto c = std::make_unique<ProtocolClient>();
  if (!c->Connect(host, port)) return nullptr;
  auto hello = HelloRecord(kind, name, token);
  c->Send(hello.data(), hello.size());
  return c;
}

}  // namespace relaytest
