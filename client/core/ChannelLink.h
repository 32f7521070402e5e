// One channel's transport endpoint and its connections (two at most: the
// screen endpoint also carries a file connection of its own to the
// configured DIZ, the video endpoint the peer-to-peer connection), shared by
// every thread of the client core. The link keeps one transport reference
// per connection; whoever uses a connection takes its own reference under
// the link's lock (a SocketRef), so a close or a reconnect on another
// thread never frees a connection under a sender, and a close ends a send
// or receive that waits on it.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <memory>
#include <string>
#include "sys/Mutex.h"

class CZqNetwork_U;
class CZqNetwork_U_Socket;

// A transport reference to one connection, given back when it goes.
class SocketRef {
 public:
  SocketRef() = default;
  explicit SocketRef(CZqNetwork_U_Socket* referenced) : m_socket(referenced) {}  // takes over one reference
  ~SocketRef();
  SocketRef(SocketRef&& other) noexcept : m_socket(other.m_socket) { other.m_socket = nullptr; }
  SocketRef& operator=(SocketRef&& other) noexcept;
  SocketRef(const SocketRef&) = delete;
  SocketRef& operator=(const SocketRef&) = delete;

  CZqNetwork_U_Socket* get() const { return m_socket; }
  CZqNetwork_U_Socket* operator->() const { return m_socket; }
  explicit operator bool() const { return m_socket != nullptr; }

  // Transport state: 0 closed (also without a connection), 1 connecting, 2 established.
  int State() const;
  // Sends one message; false without a connection or once it is closed.
  bool Send(const void* data, size_t size, bool wait) const;
  // Datagrams queued by Send and not yet transmitted.
  uint32_t QueuedDatagrams() const;

 private:
  CZqNetwork_U_Socket* m_socket = nullptr;
};

class ChannelLink {
 public:
  enum Slot : int { kMain = 0, kSecond = 1 };

  ChannelLink();
  ~ChannelLink();  // shuts the endpoint
  ChannelLink(const ChannelLink&) = delete;
  ChannelLink& operator=(const ChannelLink&) = delete;

  // A fresh endpoint on the any-address and a port the system chooses; the
  // previous one, if any, is shut first. False when it cannot start.
  bool Open();
  bool IsOpen() const;
  // Connects without waiting (the caller watches State); the connection
  // replaces the slot's previous one, which is closed. An empty ref when the
  // endpoint is not open or the transport refuses.
  SocketRef Connect(Slot slot, const sockaddr_in& remote, uint32_t id = 0);
  SocketRef Get(Slot slot = kMain) const;
  // Closes the slot's connection; with `only`, only while it is that one.
  void Close(Slot slot, const CZqNetwork_U_Socket* only = nullptr);
  // Closes every connection and quits the endpoint (joins its threads).
  void Shut();

 private:
  mutable sys::Mutex m_lock;
  std::unique_ptr<CZqNetwork_U> m_net GUARDED_BY(m_lock);
  CZqNetwork_U_Socket* m_sockets[2] GUARDED_BY(m_lock) = {nullptr, nullptr};
};

// A dotted IPv4 text and a port as a socket address; false for a bad text.
bool MakeAddress(const std::string& ip, uint16_t port, sockaddr_in* out);
