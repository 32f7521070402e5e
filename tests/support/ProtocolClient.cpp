#include "support/ProtocolClient.h"

#include <cstring>

#include "common/records/RecordAssembler.h"
#include "support/TestSupport.h"
#include "transport/CZqNetwork.h"
#include "transport/CZqNetwork_U.h"
#include "transport/CZqNetwork_U_Socket.h"
#include "transport/CZqNetwork_U_Stuff.h"

namespace testclient {

std::string TextOf(const Record& r) {
  if (r.size() <= 76) return {};
  const char* p = reinterpret_cast<const char*>(r.data() + 76);
  return std::string(p, ::strnlen(p, r.size() - 76));
}

ProtocolClient::ProtocolClient() : m_net(std::make_unique<CZqNetwork_U>()) {
  CZqNetwork::Init();
  sockaddr_in local{};
  CZqNetwork::IPPort2Addr(nullptr, 0, &local);
  m_net->Init(&local);
}

ProtocolClient::~ProtocolClient() {
  Close();
  m_net->Quit();
  if (m_thread.joinable()) m_thread.join();
  CZqNetwork::Quit();
}

bool ProtocolClient::Connect(const std::string& host, uint16_t port, std::chrono::milliseconds timeout) {
  sockaddr_in remote{};
  CZqNetwork::IPPort2Addr(host.c_str(), port, &remote);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    CZqNetwork_U_Socket* s = m_net->Connect(&remote, nullptr, 0, 0, 1);
    if (s && s->State() == CZqNetwork_U_Socket::STATE_ESTABLISHED) {
      m_socket = s;
      s->AddRef();  // the receive thread's own, given back when it ends
      m_thread = std::thread([this, s] { receiveThread(s); });
      return true;
    }
    if (s) m_net->Close(s);
    std::this_thread::sleep_for(50ms);  // the server may still be binding its ports
  }
  return false;
}

void ProtocolClient::Close() {
  PauseReading(false);
  if (m_socket) m_net->Close(m_socket);
  if (m_thread.joinable()) m_thread.join();
  m_socket = nullptr;
}

void ProtocolClient::PauseReading(bool paused) {
  std::lock_guard lock(m_lock);
  m_paused = paused;
  m_cond.notify_all();
}

bool ProtocolClient::IsOpen() const {
  return m_socket && m_socket->State() == CZqNetwork_U_Socket::STATE_ESTABLISHED;
}

bool ProtocolClient::WaitAcknowledged(std::chrono::milliseconds timeout) {
  return m_socket && testsupport::waitUntil([this] { return m_socket->Acknowledged(); }, timeout);
}

bool ProtocolClient::WaitClosed(std::chrono::milliseconds timeout) {
  std::unique_lock lock(m_lock);
  return m_cond.wait_for(lock, timeout, [this] { return m_closed; });
}

bool ProtocolClient::Send(const void* data, size_t size) {
  return m_socket && m_socket->Send(static_cast<const char*>(data), static_cast<uint32_t>(size), 1) != 0;
}

void ProtocolClient::receiveThread(CZqNetwork_U_Socket* socket) {
  CZqNetwork_U_Stuff batch;
  RecordAssembler assembler(RecordAssembler::kServerMaxRecord, RecordAssembler::kServerMinRecord);
  for (;;) {
    {
      std::unique_lock lock(m_lock);
      m_cond.wait(lock, [this] { return !m_paused; });
    }
    // What arrived before the close comes with it: the last batch is read
    // first (a server's refusal is often its last record).
    const bool open = socket->Recv(&batch, 1) != 0;
    uint32_t count = 0;
    CZqNetwork_U_Dg** dgs = batch.Dgs(count);
    for (uint32_t i = 0; i < count; ++i) {
      if (!assembler.Add(dgs[i]->m_nLen, dgs[i]->Payload(), dgs[i]->Last() == 1)) continue;
      std::lock_guard lock(m_lock);
      m_queue.emplace_back(assembler.data(), assembler.data() + assembler.size());
      m_cond.notify_all();
    }
    if (!open) break;
  }
  batch.Free();
  socket->Release();
  std::lock_guard lock(m_lock);
  m_closed = true;
  m_cond.notify_all();
}

std::optional<Record> ProtocolClient::WaitFor(const std::function<bool(const Record&)>& match,
                                              std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock lock(m_lock);
  for (;;) {
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
      if (match(*it)) {
        Record r = std::move(*it);
        m_queue.erase(it);
        return r;
      }
    }
    if (m_cond.wait_until(lock, deadline) == std::cv_status::timeout) {
      for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
        if (match(*it)) {
          Record r = std::move(*it);
          m_queue.erase(it);
          return r;
        }
      }
      return std::nullopt;
    }
  }
}

std::optional<Record> ProtocolClient::WaitType(ControlType type, std::chrono::milliseconds timeout) {
  return WaitFor([type](const Record& r) { return TypeOf(r) == static_cast<uint8_t>(type); }, timeout);
}

std::optional<Record> ProtocolClient::Next(std::chrono::milliseconds timeout) {
  return WaitFor([](const Record&) { return true; }, timeout);
}

std::vector<Record> ProtocolClient::Drain() {
  std::lock_guard lock(m_lock);
  std::vector<Record> out(m_queue.begin(), m_queue.end());
  m_queue.clear();
  return out;
}

bool ProtocolClient::NothingWithin(std::chrono::milliseconds quiet) {
  std::unique_lock lock(m_lock);
  size_t before = m_queue.size();
  m_cond.wait_for(lock, quiet, [&] { return m_queue.size() != before; });
  return m_queue.size() == before;
}

LoginResult ProtocolClient::Login(const std::string& name, const std::string& password, int role,
                                  ControlType type, std::chrono::milliseconds timeout) {
  LoginResult result;
  ControlPacket p(type);
  SetName(p.nameA, name);
  SetName(p.nameB, password);
  p.p41 = static_cast<uint8_t>(role);
  if (!SendRecord(p)) return result;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!result.roomListEnded) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left <= 0ms) break;
    auto r = Next(left);
    if (!r) break;
    result.records.push_back(*r);
    const uint8_t t = TypeOf(*r);
    if (t == static_cast<uint8_t>(ControlType::LoginRequest)) {
      auto v = As<ControlPacketEx>(*r);
      result.answered = true;
      result.verdict = v.verdict;
      result.token = GetSessionToken(v);
      result.passwordCheck = v.control.p40 != 0;
      if (v.verdict != LoginVerdict::Accepted) break;
    } else if (t == static_cast<uint8_t>(ControlType::RoomList) && result.answered) {
      auto e = As<ControlPacketEx>(*r);
      if (e.control.p41 != 0)
        result.roomListEnded = true;
      else
        result.rooms.push_back(ReadRoomListEntry(e));
    }
  }
  return result;
}

std::optional<AdmissionCode> ProtocolClient::RequestAdmission(const std::string& roomText,
                                                              const std::string& password,
                                                              std::chrono::milliseconds timeout) {
  if (!SendRecord(MakeRoomJoin(roomText, password))) return std::nullopt;
  auto r = WaitFor([](const Record& rec) { return TypeOf(rec) == 105 && rec.size() == 76; }, timeout);
  if (!r) return std::nullopt;
  return static_cast<AdmissionCode>((*r)[41]);
}

bool ProtocolClient::JoinRoom(const std::string& roomText) { return SendRecord(MakeRoomJoin(roomText)); }

bool ProtocolClient::Register(const std::string& name, const std::string& token) {
  return SendRecord(MakeControlRegister(name, token));
}

Member JoinAsMember(const std::string& name, const std::string& password, const std::string& roomText,
                    int role, const std::string& roomPassword) {
  Member m;
  ProtocolClient login;
  if (!login.Connect()) return m;
  m.login = login.Login(name, password, role);
  if (m.login.verdict != LoginVerdict::Accepted) return m;
  m.admission = login.RequestAdmission(roomText, roomPassword);
  if (m.admission != AdmissionCode::Admitted) return m;
  auto control = std::make_unique<ProtocolClient>();
  if (!control->Connect()) return m;
  control->JoinRoom(roomText);
  control->Register(name, m.login.token);
  login.Close();
  m.control = std::move(control);
  return m;
}

}  // namespace testclient
