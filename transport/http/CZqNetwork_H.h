// Asynchronous HTTP GET client: one I/O thread of its own runs the requests
// of every CZqNetwork_H_Node bound to it. The caller polls each node's state.
#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class CZqNetwork_H_Node;
class HttpExchange;

class CZqNetwork_H {
 public:
  CZqNetwork_H();
  // Quit, then the I/O context goes once no node uses it any more.
  virtual ~CZqNetwork_H();
  CZqNetwork_H(const CZqNetwork_H&) = delete;
  CZqNetwork_H& operator=(const CZqNetwork_H&) = delete;

  // Starts the I/O thread; 1 when it runs (also when it already ran).
  int Init();
  // Starts the node's request; the node is running, then done or failed.
  // Without a running I/O thread, or with a host or path that cannot be
  // sent, the node fails at once.
  void Request(CZqNetwork_H_Node* node);
  // Fails every running request, lets the I/O thread finish and waits for it.
  void Quit();

  boost::asio::io_context& Context() { return *m_io; }

 private:
  friend class CZqNetwork_H_Node;
  static void Thread(CZqNetwork_H* self);
  void Thread_Process();
  std::shared_ptr<boost::asio::io_context> IoContext() const { return m_io; }

  // Shared with the nodes' exchanges, whose sockets must not outlive it.
  std::shared_ptr<boost::asio::io_context> m_io;
  std::mutex m_lock;  // guards everything below
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> m_work;
  std::thread m_thread;
  bool m_running = false;
  // Requests started since the I/O thread began, so that Quit can end them.
  std::vector<std::weak_ptr<HttpExchange>> m_exchanges;
};
