// One client connection as the conference state sees it: something records
// can be sent to, that knows the peer's address and whether it is still
// open. The listeners hand out one object per accepted connection, shared
// by every map that refers to it, so a connection collected for a send
// stays valid until the send has returned, even when it ends meanwhile.
//
// A send never waits: it appends the record to the connection's own queue,
// which the transport empties as the peer takes it. So a send made while a
// lock is held costs the holder nothing, whoever the peer is, and records
// queued under one lock keep their order per connection. A peer that stops
// taking its records is stalled once they have waited too long (or too many
// wait): the listener then closes its connection, which ends its session.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class PeerConnection {
 public:
  virtual ~PeerConnection() = default;

  // Queues one whole record and returns at once. False once the connection
  // is closed or stalled (the record is lost).
  virtual bool Send(const void* data, size_t size) = 0;
  virtual bool IsOpen() const = 0;
  // The peer stopped taking its records: nothing more is queued for it and
  // its connection is about to close.
  virtual bool Stalled() const = 0;
  // Asks for the connection to be closed once what was queued has gone out
  // (a refused registration). Records that arrive afterwards are ignored.
  virtual void RequestClose() = 0;
  virtual bool CloseRequested() const = 0;
  // The peer's IPv4 address in host order (127.0.0.1 = 0x7F000001).
  virtual uint32_t RemoteIPv4() const = 0;
  // "a.b.c.d:port", for the log.
  virtual std::string Describe() const = 0;
};

using PeerPtr = std::shared_ptr<PeerConnection>;
