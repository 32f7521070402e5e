#include "client/protocol/ScriptedDiz.h"

#include "common/records/RecordAssembler.h"
#include "support/TestSupport.h"
#include "transport/CZqNetwork.h"
#include "transport/CZqNetwork_U.h"

// The scripted DIZ binds fixed ports: each test process takes a network
// namespace of its own before any thread starts, so that cases run at once
// never meet (without root they share the machine's, as before).
[[maybe_unused]] static const bool g_ownNetwork = testsupport::enterOwnNetworkNamespace();

namespace scripted {

Record Verdict(uint8_t verdict, std::string_view token, bool p2pVideo, const std::string& text) {
  ControlPacketEx p(ControlType::LoginRequest);
  SetNameUtf8(p.address, text);
  p.verdict = verdict;
  p.isP2PVideo = p2pVideo ? 1 : 0;
  p.isP2PAudio = 1;
  if (!token.empty()) SetSessionToken(p, token);
  return Image(p);
}

Record StoredRoom(int room) {
  ControlPacket p(ControlType::UserRoomInfo);
  p.room = static_cast<uint8_t>(room);
  return Image(p);
}

Record Slave(int number, const std::string& address, const std::string& text) {
  ControlPacketEx p(ControlType::SlaveDiz);
  p.control.value = number;
  SetNameUtf8(p.control.nameA, address);
  SetNameUtf8(p.address, text);
  return Image(p);
}

Record Room(int id, const std::string& name, const std::string& access, uint8_t online, int max,
            bool locked) {
  RoomListEntry e;
  e.roomId = id;
  e.roomName = CZqKernel_String::UTF82Ansi(name);
  e.postUsername = "adm";
  e.isPW = access;
  e.onlineCount = online;
  e.limitVideo = 512;
  e.limitFile = 128;
  e.networkType = 2;
  e.locked = locked;
  e.attendNum = max;
  return Image(MakeRoomListEntry(e));
}

Record RoomListEnd() {
  ControlPacketEx p(ControlType::RoomList);
  p.control.p41 = 1;
  return Image(p);
}

Record Answer(ControlType type, uint8_t p41) {
  ControlPacket p(type);
  p.p41 = p41;
  return Image(p);
}

ScriptedDiz::ScriptedDiz(const std::string& address, uint16_t port)
    : m_net(std::make_unique<CZqNetwork_U>()) {
  sockaddr_in local{};
  CZqNetwork::IPPort2Addr(address.c_str(), port, &local);
  if (m_net->Init(&local)) {
    sockaddr_in bound{};
    m_net->LocalAddr(&bound);
    m_port = ntohs(bound.sin_port);
  }
  m_net->Listen(1);
  m_thread = std::thread([this] { Run(); });
}

ScriptedDiz::~ScriptedDiz() { Stop(); }

void ScriptedDiz::Stop() {
  m_stop.Set();
  if (m_thread.joinable()) m_thread.join();
  m_net->Quit();
}

void ScriptedDiz::SetScript(std::vector<Record> replies) {
  std::lock_guard guard(m_lock);
  m_script = std::move(replies);
}

bool ScriptedDiz::Send(const Record& r) {
  CZqNetwork_U_Socket* s;
  {
    std::lock_guard guard(m_lock);
    s = m_socket;
    if (!s) return false;
    s->AddRef();
  }
  const bool ok = s->Send(reinterpret_cast<const char*>(r.data()), static_cast<uint32_t>(r.size()), 1) != 0;
  s->Release();
  return ok;
}

bool ScriptedDiz::WaitAccepted(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(m_lock);
  return m_cond.wait_for(lock, timeout, [&] { return m_accepted.load() >= count; });
}

bool ScriptedDiz::Connected() const {
  std::lock_guard guard(m_lock);
  return m_socket && m_socket->State() == CZqNetwork_U_Socket::STATE_ESTABLISHED;
}

void ScriptedDiz::SetListening(bool on) { m_net->Listen(on ? 1 : 0); }

void ScriptedDiz::CloseConnection() {
  std::lock_guard guard(m_lock);
  if (m_socket) m_net->Close(m_socket);
  m_socket = nullptr;
}

std::optional<sockaddr_in> ScriptedDiz::PeerAddress() const {
  std::lock_guard guard(m_lock);
  if (!m_socket) return std::nullopt;
  return m_socket->RemoteAddr();
}

std::vector<Record> ScriptedDiz::Drain() {
  std::lock_guard guard(m_lock);
  std::vector<Record> out(std::make_move_iterator(m_received.begin()),
                          std::make_move_iterator(m_received.end()));
  m_received.clear();
  return out;
}

std::optional<Record> ScriptedDiz::WaitReceived(const std::function<bool(const Record&)>& match,
                                                std::chrono::milliseconds timeout) {
  std::unique_lock lock(m_lock);
  std::optional<Record> found;
  m_cond.wait_for(lock, timeout, [&] {
    for (auto it = m_received.begin(); it != m_received.end(); ++it)
      if (match(*it)) {
        found = std::move(*it);
        m_received.erase(it);
        return true;
      }
    return false;
  });
  return found;
}

void ScriptedDiz::Run() {
  RecordAssembler assembler(4'000'000, 1);
  CZqNetwork_U_Stuff batch;
  while (!m_stop.WaitFor(std::chrono::milliseconds(2))) {
    uint32_t n = 0;
    CZqNetwork_U_Socket** accepted = m_net->Accepts(n);
    for (uint32_t i = 0; i < n; ++i) {
      if (m_closeAtOnce) {
        m_net->Close(accepted[i]);
        continue;
      }
      {
        std::lock_guard guard(m_lock);
        if (m_socket) m_net->Close(m_socket);
        m_socket = accepted[i];
        ++m_accepted;
      }
      m_cond.notify_all();
    }
    CZqNetwork_U_Socket* s;
    {
      std::lock_guard guard(m_lock);
      s = m_socket;
      if (s) s->AddRef();  // a close on another thread cannot free it under Recv
    }
    struct Ref {
      CZqNetwork_U_Socket* s;
      ~Ref() {
        if (s) s->Release();
      }
    } ref{s};
    // What arrived before a close is read as well.
    if (!s || !m_reading.load()) continue;
    s->Recv(&batch, 0);
    uint32_t count = 0;
    CZqNetwork_U_Dg** dgs = batch.Dgs(count);
    for (uint32_t i = 0; i < count; ++i) {
      if (!assembler.Add(dgs[i]->m_nLen, dgs[i]->Payload(), dgs[i]->Last() == 1)) continue;
      Record r(assembler.data(), assembler.data() + assembler.size());
      std::vector<Record> replies;
      {
        std::lock_guard guard(m_lock);
        if (r.size() == 76 && (r[1] == 56 || r[1] == 57)) replies = m_script;
        m_received.push_back(std::move(r));
      }
      m_cond.notify_all();
      if (replies.empty()) continue;
      if (m_closeAfterScript && m_stop.WaitFor(*m_closeAfterScript)) break;
      for (const Record& reply : replies)
        s->Send(reinterpret_cast<const char*>(reply.data()), reply.size(), 1);
      if (m_closeAfterScript) {
        testsupport::waitUntil(
            [&] { return s->Acknowledged() || s->State() == CZqNetwork_U_Socket::STATE_CLOSED; },
            std::chrono::milliseconds(5000));
        CloseConnection();
      }
    }
  }
  std::lock_guard guard(m_lock);
  if (m_socket) m_net->Close(m_socket);
  m_socket = nullptr;
}

}  // namespace scripted
