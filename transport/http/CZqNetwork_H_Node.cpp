#include "transport/http/CZqNetwork_H_Node.h"

#include <boost/asio/post.hpp>

#include "transport/http/CZqNetwork_H.h"
#include "transport/http/HttpExchange.h"
#include "transport/http/HttpUrl.h"

CZqNetwork_H_Node::CZqNetwork_H_Node(CZqNetwork_H* client)
    : m_client(client), m_exchange(std::make_shared<HttpExchange>(client->IoContext())) {}

CZqNetwork_H_Node::~CZqNetwork_H_Node() { Cancel(); }

CZqNetwork_H_Node::STATE CZqNetwork_H_Node::State() {
  uint32_t s = m_exchange->m_state.load();
  while ((s == STATE_DONE || s == STATE_FAILED) &&
         !m_exchange->m_state.compare_exchange_weak(s, STATE_IDLE)) {
  }
  return static_cast<STATE>(s);
}

void CZqNetwork_H_Node::SetState(STATE state) { m_exchange->SetState(state); }

bool CZqNetwork_H_Node::WaitFor(std::chrono::milliseconds timeout) {
  return m_exchange->WaitWhileRunning(timeout);
}

uint32_t CZqNetwork_H_Node::Code() const { return m_exchange->m_code.load(); }

boost::asio::streambuf* CZqNetwork_H_Node::Response() { return &m_exchange->m_response; }

std::string CZqNetwork_H_Node::Error() const { return m_exchange->Error(); }

uint64_t CZqNetwork_H_Node::Received() const { return m_exchange->m_received.load(); }

int64_t CZqNetwork_H_Node::Announced() const { return m_exchange->m_announced.load(); }

void CZqNetwork_H_Node::Cancel() {
  if (m_exchange->m_state.load() != STATE_RUNNING) return;
  // Asio objects belong to the I/O thread: the close happens there.
  boost::asio::post(m_client->Context(), [exchange = m_exchange] { exchange->Abort("cancelled"); });
}

bool CZqNetwork_H_Node::SetUrl(const std::string& url) {
  HttpUrl parsed;
  if (!HttpUrl::Parse(url, parsed)) return false;
  m_host = parsed.host;
  m_port = parsed.port;
  m_path = parsed.path;
  return true;
}
