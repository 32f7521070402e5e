#include "support/ProtocolClient.h"

#include <cstring>

#include "common/records/RecordAssembler.h"
#include "kernel/CZqKernel_String.h"
#include "transport/CZqNetwork_U_Dg.h"

namespace testclient {

std::string TextOf(const Record& r) {
  if (r.size() <= 76) return {};
  const char* p = reinterpret_cast<const char*>(r.data() + 76);
  return std::string(p, ::strnlen(p, r.size() - 76));
}

bool ProtocolClient::Connect(const std::string& host, uint16_t port, std::chrono::milliseconds timeout) {
  return m_connection.Connect(
      host, port, timeout,
      [this,
       assembler = RecordAssembler(RecordAssembler::kServerMaxRecord, RecordAssembler::kServerMinRecord)](
          const CZqNetwork_U_Dg& dg) mutable {
        if (assembler.Add(dg.m_nLen, dg.Payload(), dg.Last() == 1))
          m_records.Push(Record(assembler.data(), assembler.data() + assembler.size()));
      });
}

void ProtocolClient::Close() { m_connection.Close(); }

void ProtocolClient::PauseReading(bool paused) { m_connection.PauseReading(paused); }

bool ProtocolClient::IsOpen() const { return m_connection.IsOpen(); }

bool ProtocolClient::WaitAcknowledged(std::chrono::milliseconds timeout) {
  return m_connection.WaitAcknowledged(timeout);
}

bool ProtocolClient::WaitClosed(std::chrono::milliseconds timeout) {
  return m_connection.WaitClosed(timeout);
}

bool ProtocolClient::Send(const void* data, size_t size) { return m_connection.Send(data, size); }

std::optional<Record> ProtocolClient::WaitFor(const std::function<bool(const Record&)>& match,
                                              std::chrono::milliseconds timeout) {
  return m_records.Wait(match, timeout);
}

std::optional<Record> ProtocolClient::WaitType(ControlType type, std::chrono::milliseconds timeout) {
  return WaitFor([type](const Record& r) { return TypeOf(r) == static_cast<uint8_t>(type); }, timeout);
}

std::optional<Record> ProtocolClient::Next(std::chrono::milliseconds timeout) {
  return WaitFor([](const Record&) { return true; }, timeout);
}

std::vector<Record> ProtocolClient::Drain() { return m_records.Drain(); }

bool ProtocolClient::NothingWithin(std::chrono::milliseconds quiet) { return m_records.NothingWithin(quiet); }

LoginResult ProtocolClient::Login(const std::string& name, const std::string& password, int role,
                                  ControlType type, std::chrono::milliseconds timeout) {
  LoginResult result;
  ControlPacket p(type);
  SetNameUtf8(p.nameA, name);
  SetNameUtf8(p.nameB, password);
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
  if (!SendRecord(MakeRoomJoin(roomText, CZqKernel_String::UTF82Ansi(password)))) return std::nullopt;
  auto r = WaitFor([](const Record& rec) { return TypeOf(rec) == 105 && rec.size() == 76; }, timeout);
  if (!r) return std::nullopt;
  return static_cast<AdmissionCode>((*r)[41]);
}

bool ProtocolClient::JoinRoom(const std::string& roomText) { return SendRecord(MakeRoomJoin(roomText)); }

bool ProtocolClient::Register(const std::string& name, const std::string& token) {
  return SendRecord(MakeControlRegister(CZqKernel_String::UTF82Ansi(name), token));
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
