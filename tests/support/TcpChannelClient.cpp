#include "support/TcpChannelClient.h"

#include <cstring>

#include "diz/relay/TcpStreamReader.h"
#include "kernel/CZqKernel_String.h"
#include "support/TestSupport.h"
#include "transport/CZqNetwork.h"
#include "transport/CZqNetwork_U.h"
#include "transport/CZqNetwork_U_Socket.h"
#include "transport/CZqNetwork_U_Stuff.h"

namespace testclient {

using namespace tcpchannel;

std::string Gbk(const std::string& utf8) { return CZqKernel_String::UTF82Ansi(utf8); }

TcpChannelClient::TcpChannelClient() : m_net(std::make_unique<CZqNetwork_U>()) {
  CZqNetwork::Init();
  sockaddr_in local{};
  CZqNetwork::IPPort2Addr(nullptr, 0, &local);
  m_net->Init(&local);
}

TcpChannelClient::~TcpChannelClient() {
  Close();
  m_net->Quit();
  if (m_thread.joinable()) m_thread.join();
  CZqNetwork::Quit();
}

bool TcpChannelClient::Connect(uint16_t port, const std::string& host, std::chrono::milliseconds timeout) {
  sockaddr_in remote{};
  CZqNetwork::IPPort2Addr(host.c_str(), port, &remote);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    CZqNetwork_U_Socket* s = m_net->Connect(&remote, nullptr, 0, 0, 1);
    if (s && s->State() == CZqNetwork_U_Socket::STATE_ESTABLISHED) {
      m_socket = s;
      s->AddRef();
      m_thread = std::thread([this, s] { receiveThread(s); });
      return true;
    }
    if (s) m_net->Close(s);
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

void TcpChannelClient::PauseReading(bool paused) {
  std::lock_guard lock(m_lock);
  m_paused = paused;
  m_cond.notify_all();
}

void TcpChannelClient::Close() {
  PauseReading(false);
  if (m_socket) m_net->Close(m_socket);
  if (m_thread.joinable()) m_thread.join();
  m_socket = nullptr;
}

bool TcpChannelClient::IsOpen() const {
  return m_socket && m_socket->State() == CZqNetwork_U_Socket::STATE_ESTABLISHED;
}

bool TcpChannelClient::WaitAcknowledged(std::chrono::milliseconds timeout) {
  return m_socket && testsupport::waitUntil([this] { return m_socket->Acknowledged(); }, timeout);
}

bool TcpChannelClient::WaitClosed(std::chrono::milliseconds timeout) {
  std::unique_lock lock(m_lock);
  return m_cond.wait_for(lock, timeout, [this] { return m_closed; });
}

bool TcpChannelClient::Send(TcpType type, const void* body, size_t size) {
  return SendRaw(MakeRecord(type, body, size));
}

bool TcpChannelClient::Send(TcpType type, const std::vector<uint8_t>& body) {
  return Send(type, body.data(), body.size());
}

bool TcpChannelClient::SendRaw(const std::vector<uint8_t>& bytes) {
  return m_socket && !bytes.empty() &&
         m_socket->Send(reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(bytes.size()),
                        1) != 0;
}

bool TcpChannelClient::SendCut(const std::vector<uint8_t>& bytes, const std::vector<size_t>& cuts) {
  size_t at = 0;
  for (size_t cut : cuts) {
    if (cut <= at || cut >= bytes.size()) continue;
    if (!SendRaw(std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                      bytes.begin() + static_cast<std::ptrdiff_t>(cut))))
      return false;
    at = cut;
  }
  return SendRaw(std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end()));
}

void TcpChannelClient::AnswerAlive(bool on) {
  std::lock_guard lock(m_lock);
  m_answerAlive = on;
}

void TcpChannelClient::receiveThread(CZqNetwork_U_Socket* socket) {
  CZqNetwork_U_Stuff batch;
  TcpStreamReader reader;
  const TcpStreamReader::Handler keep = [&](uint8_t type, const uint8_t* body, size_t size) {
    bool answer = false;
    {
      std::lock_guard lock(m_lock);
      m_queue.push_back(TcpRecord{type, std::vector<uint8_t>(body, body + size)});
      answer = type == static_cast<uint8_t>(TcpType::Alive) && m_answerAlive;
      m_cond.notify_all();
    }
    if (answer) {
      const auto r = MakeSignal(TcpType::Alive);
      socket->Send(reinterpret_cast<const char*>(r.data()), static_cast<uint32_t>(r.size()), 0);
    }
    return true;
  };
  for (;;) {
    {
      std::unique_lock lock(m_lock);
      m_cond.wait(lock, [this] { return !m_paused; });
    }
    if (socket->Recv(&batch, 1) == 0) break;
    uint32_t count = 0;
    CZqNetwork_U_Dg** dgs = batch.Dgs(count);
    for (uint32_t i = 0; i < count; ++i)
      if (dgs[i]->m_nLen > CZqNetwork_U_Dg::kHeaderLen)
        reader.Feed(reinterpret_cast<const uint8_t*>(dgs[i]->Payload()),
                    dgs[i]->m_nLen - CZqNetwork_U_Dg::kHeaderLen, keep);
  }
  batch.Free();
  socket->Release();
  std::lock_guard lock(m_lock);
  m_closed = true;
  m_cond.notify_all();
}

std::optional<TcpRecord> TcpChannelClient::WaitFor(const std::function<bool(const TcpRecord&)>& match,
                                                   std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock lock(m_lock);
  for (;;) {
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it)
      if (match(*it)) {
        TcpRecord r = std::move(*it);
        m_queue.erase(it);
        return r;
      }
    if (m_cond.wait_until(lock, deadline) == std::cv_status::timeout) {
      for (auto it = m_queue.begin(); it != m_queue.end(); ++it)
        if (match(*it)) {
          TcpRecord r = std::move(*it);
          m_queue.erase(it);
          return r;
        }
      return std::nullopt;
    }
  }
}

std::optional<TcpRecord> TcpChannelClient::WaitType(TcpType type, std::chrono::milliseconds timeout) {
  return WaitFor([type](const TcpRecord& r) { return r.Type() == type; }, timeout);
}

std::vector<TcpRecord> TcpChannelClient::Drain() {
  std::lock_guard lock(m_lock);
  std::vector<TcpRecord> out(m_queue.begin(), m_queue.end());
  m_queue.clear();
  return out;
}

std::vector<TcpRecord> TcpChannelClient::Collect(TcpType type, std::chrono::milliseconds quiet) {
  std::this_thread::sleep_for(quiet);
  std::vector<TcpRecord> out;
  for (TcpRecord& r : Drain())
    if (r.Type() == type) out.push_back(std::move(r));
  return out;
}

std::vector<uint8_t> TcpChannelClient::LoginBody(const std::string& name, const std::string& password,
                                                 bool chairman) {
  std::vector<uint8_t> body(chairman ? 61 : 60, 0);
  PutName(body.data(), name);
  PutName(body.data() + 30, password);
  if (chairman) body[60] = '1';
  return body;
}

std::optional<TcpRecord> TcpChannelClient::Login(const std::string& name, const std::string& password,
                                                 bool chairman, std::chrono::milliseconds timeout) {
  if (!Send(TcpType::Login, LoginBody(name, password, chairman))) return std::nullopt;
  Send(TcpType::Alive, std::vector<uint8_t>{0});
  return WaitFor(
      [](const TcpRecord& r) {
        return r.Type() == TcpType::AssignedRoom || r.Type() == TcpType::NameInUse ||
               r.Type() == TcpType::WrongPassword || r.Type() == TcpType::TooManyConnections ||
               (r.Type() == TcpType::RoomEntry && r.body.size() == 104 && r.body[102] == 1);
      },
      timeout);
}

std::optional<std::vector<std::string>> TcpChannelClient::EnterRoom(int32_t roomId,
                                                                    std::chrono::milliseconds timeout) {
  uint8_t body[4];
  PutI32(body, roomId);
  if (!Send(TcpType::EnterRoom, body, sizeof body)) return std::nullopt;
  std::vector<std::string> names;
  for (;;) {
    auto r = WaitType(TcpType::Member, timeout);
    if (!r) return std::nullopt;
    if (r->body.size() >= 35 && r->body[34] == 1) return names;
    names.push_back(r->NameAt(4));
  }
}

}  // namespace testclient
