// The connections the file jobs send on, given to them so that tests can
// stand in for the DIZ: the file connection of the share (uploads) and the
// direct connection to a peer (peer-to-peer files). Called on the job's
// thread.
#pragma once

#include <cstdint>
#include <span>
#include <stop_token>

class FileLink {
 public:
  virtual ~FileLink() = default;
  // Whether the connection exists now.
  virtual bool Exists() const = 0;
  // One record, paced as the waiting send paces: it waits while the
  // connection's queue is full, which is the only pacing of a transfer,
  // and gives up at once when `stop` is asked. A record of no more than
  // a head goes at once. False when there is no connection, it closed, or
  // the stop came first.
  virtual bool Send(std::span<const uint8_t> record, std::stop_token stop) = 0;
  // Closes the connection (the peer's; the share's stays).
  virtual void Close() {}
};
