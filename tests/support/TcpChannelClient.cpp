#include "support/TcpChannelClient.h"

#include <cstring>
#include <thread>

#include "diz/relay/TcpStreamReader.h"
#include "kernel/CZqKernel_String.h"
#include "transport/CZqNetwork_U_Dg.h"

namespace testclient {

using namespace tcpchannel;

std::string Gbk(const std::string& utf8) { return CZqKernel_String::UTF82Ansi(utf8); }

bool TcpChannelClient::Connect(uint16_t port, const std::string& host, std::chrono::milliseconds timeout) {
  const TcpStreamReader::Handler keep = [this](uint8_t type, const uint8_t* body, size_t size) {
    m_records.Push(TcpRecord{type, std::vector<uint8_t>(body, body + size)});
    if (type == static_cast<uint8_t>(TcpType::Alive) && m_answerAlive) {
      const auto r = MakeSignal(TcpType::Alive);
      m_connection.Send(r.data(), r.size(), false);
    }
    return true;
  };
  return m_connection.Connect(
      host, port, timeout, [keep, reader = TcpStreamReader()](const CZqNetwork_U_Dg& dg) mutable {
        if (dg.m_nLen > CZqNetwork_U_Dg::kHeaderLen)
          reader.Feed(reinterpret_cast<const uint8_t*>(dg.Payload()), dg.PayloadLen(), keep);
      });
}

void TcpChannelClient::PauseReading(bool paused) { m_connection.PauseReading(paused); }

void TcpChannelClient::Close() { m_connection.Close(); }

bool TcpChannelClient::IsOpen() const { return m_connection.IsOpen(); }

bool TcpChannelClient::WaitAcknowledged(std::chrono::milliseconds timeout) {
  return m_connection.WaitAcknowledged(timeout);
}

bool TcpChannelClient::WaitClosed(std::chrono::milliseconds timeout) {
  return m_connection.WaitClosed(timeout);
}

bool TcpChannelClient::Send(TcpType type, const void* body, size_t size) {
  return SendRaw(MakeRecord(type, body, size));
}

bool TcpChannelClient::Send(TcpType type, const std::vector<uint8_t>& body) {
  return Send(type, body.data(), body.size());
}

bool TcpChannelClient::SendRaw(const std::vector<uint8_t>& bytes) {
  return !bytes.empty() && m_connection.Send(bytes.data(), bytes.size());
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

void TcpChannelClient::AnswerAlive(bool on) { m_answerAlive = on; }

std::optional<TcpRecord> TcpChannelClient::WaitFor(const std::function<bool(const TcpRecord&)>& match,
                                                   std::chrono::milliseconds timeout) {
  return m_records.Wait(match, timeout);
}

std::optional<TcpRecord> TcpChannelClient::WaitType(TcpType type, std::chrono::milliseconds timeout) {
  return WaitFor([type](const TcpRecord& r) { return r.Type() == type; }, timeout);
}

std::vector<TcpRecord> TcpChannelClient::Drain() { return m_records.Drain(); }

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
