// The server's four listening endpoints as the frame drives them: bound one
// by one at start, one accept pass each every 30 ms, stopped at shut-down.
// The relay builds them over the transport; tests can give a set of their own.
#pragma once

#include <cstdint>

class TcpChannel;

class ListenerSet {
 public:
  enum class Listener { Video, File, Audio, Control };

  virtual ~ListenerSet() = default;
  // Binds the listener on `port` of every local address; false when the
  // port cannot be bound.
  virtual bool Start(Listener which, uint16_t port) = 0;
  // One accept pass on each started listener, in the order video, file,
  // audio, control.
  virtual void AcceptPass() = 0;
  // Stops accepting, closes every connection, waits for every receive
  // thread and frees the players. Safe to call more than once.
  virtual void Stop() = 0;
  // The server's second channel, which the set owns; null without one.
  virtual TcpChannel* Channel() { return nullptr; }
};
