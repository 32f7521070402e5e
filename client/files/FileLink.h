// The connections the file jobs send on, given to them so that tests can
// stand in for the DIZ: the file connection of the share (uploads) and the
// direct connection to a peer (peer-to-peer files). Called on the job's
// thread.
#pragma once

#include <cstdint>
#include <span>

class FileLink {
 public:
  virtual ~FileLink() = default;
  // Whether the connection exists now.
  virtual bool Exists() const = 0;
  // One record, by the waiting send: it blocks while the connection's
  // queue is full, which is the only pacing of a transfer. False when
  // there is no connection or it closed.
  virtual bool Send(std::span<const uint8_t> record) = 0;
  // Closes the connection (the peer's; the share's stays).
  virtual void Close() {}
};
