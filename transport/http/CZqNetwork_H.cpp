#include "transport/http/CZqNetwork_H.h"

#include <boost/asio/post.hpp>

#include <algorithm>

#include "transport/http/CZqNetwork_H_Node.h"
#include "transport/http/HttpExchange.h"
#include "transport/http/HttpUrl.h"

CZqNetwork_H::CZqNetwork_H() : m_io(std::make_shared<boost::asio::io_context>(1)) {}

CZqNetwork_H::~CZqNetwork_H() { Quit(); }

int CZqNetwork_H::Init() {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_running) return 1;
  if (m_thread.joinable()) m_thread.join();
  m_io->restart();
  m_work.emplace(boost::asio::make_work_guard(*m_io));
  try {
    m_thread = std::thread(&CZqNetwork_H::Thread, this);
  } catch (const std::system_error&) {
    m_work.reset();
    return 0;
  }
  m_running = true;
  return 1;
}

void CZqNetwork_H::Thread(CZqNetwork_H* self) { self->Thread_Process(); }

void CZqNetwork_H::Thread_Process() {
  for (;;) {
    try {
      m_io->run();
      return;
    } catch (const std::exception&) {
      // A handler ran out of memory; keep serving the others.
    }
  }
}

void CZqNetwork_H::Request(CZqNetwork_H_Node* node) {
  if (!node) return;
  const std::shared_ptr<HttpExchange>& exchange = node->m_exchange;
  if (!exchange->MarkRunning()) return;  // already running

  HttpExchange::Job job;
  job.host = node->m_host;
  job.service = node->m_port ? std::to_string(node->m_port) : "http";
  job.path = node->m_path.empty() ? "/" : node->m_path;
  job.connectTimeoutMs = node->m_connectTimeoutMs;
  job.timeoutMs = node->m_timeoutMs;
  job.idleTimeoutMs = node->m_idleTimeoutMs;
  job.maxBodyBytes = node->m_maxBodyBytes;
  job.sink = node->m_sink;
  // Host and path go into the request as they are: nothing in them may
  // start a new line or header.
  if (job.host.empty() || !HttpUrl::IsSafeText(job.host) || !HttpUrl::IsSafeText(job.path)) {
    exchange->FailNow("bad host or path");
    return;
  }

  std::lock_guard<std::mutex> lock(m_lock);
  if (!m_running) {
    exchange->FailNow("client not running");
    return;
  }
  std::erase_if(m_exchanges, [](const std::weak_ptr<HttpExchange>& w) { return w.expired(); });
  if (std::none_of(m_exchanges.begin(), m_exchanges.end(),
                   [&](const std::weak_ptr<HttpExchange>& w) { return w.lock() == exchange; }))
    m_exchanges.push_back(exchange);
  boost::asio::post(*m_io, [exchange, job] { exchange->Start(job); });
}

void CZqNetwork_H::Quit() {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_running) {
      m_running = false;
      // Every running request fails now; with its sockets closed and timers
      // cancelled the I/O thread runs out of work and ends.
      for (const auto& weak : m_exchanges) {
        if (auto exchange = weak.lock())
          boost::asio::post(*m_io, [exchange] { exchange->Abort("client stopped"); });
      }
      m_exchanges.clear();
      m_work.reset();
    }
  }
  if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
}
