// A test peer of the server's second channel: one transport connection to
// TCPPort carrying the channel's byte stream. It sends records whole, cut
// at any places (each piece its own transport message) or as raw bytes,
// reads what arrives through the server's own stream reader, keeps the
// records in order and waits for them with deadlines. It answers liveness
// checks unless told not to.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "diz/relay/TcpChannelRecords.h"
#include "support/TransportConnection.h"
#include "support/WaitQueue.h"

namespace testclient {

using namespace std::chrono_literals;
using tcpchannel::TcpType;

struct TcpRecord {
  uint8_t type = 0;
  std::vector<uint8_t> body;
  TcpType Type() const { return static_cast<TcpType>(type); }
  std::string NameAt(size_t offset) const { return tcpchannel::NameAt(body.data(), body.size(), offset); }
  int32_t IntAt(size_t offset) const {
    return body.size() >= offset + 4 ? tcpchannel::GetI32(body.data() + offset) : 0;
  }
};

class TcpChannelClient {
 public:
  bool Connect(uint16_t port, const std::string& host = "127.0.0.1",
               std::chrono::milliseconds timeout = 5000ms);
  // The same from the local address `ip` (TransportConnection::BindLocal).
  bool ConnectFrom(const std::string& ip, uint16_t port, const std::string& host = "127.0.0.1",
                   std::chrono::milliseconds timeout = 5000ms) {
    return m_connection.BindLocal(ip) && Connect(port, host, timeout);
  }
  void Close();
  bool IsOpen() const;
  bool WaitClosed(std::chrono::milliseconds timeout);
  // Waits until the server has acknowledged everything sent (a Close drops
  // what still waits).
  bool WaitAcknowledged(std::chrono::milliseconds timeout = 5000ms);

  // One whole record in one transport message.
  bool Send(TcpType type, const std::vector<uint8_t>& body = {});
  bool Send(TcpType type, const void* body, size_t size);
  // Bytes of the stream as they are, in one transport message.
  bool SendRaw(const std::vector<uint8_t>& bytes);
  // The bytes cut before each of `cuts` (ascending offsets), each piece its
  // own transport message.
  bool SendCut(const std::vector<uint8_t>& bytes, const std::vector<size_t>& cuts);
  // Stops or resumes answering liveness checks (a peer that froze).
  void AnswerAlive(bool on);
  // Stops or resumes taking what arrives (the connection's window then
  // closes), as a frozen peer does.
  void PauseReading(bool paused);

  std::optional<TcpRecord> WaitFor(const std::function<bool(const TcpRecord&)>& match,
                                   std::chrono::milliseconds timeout = 5000ms);
  std::optional<TcpRecord> WaitType(TcpType type, std::chrono::milliseconds timeout = 5000ms);
  std::vector<TcpRecord> Drain();
  // Waits `quiet` and returns the records of `type` that came meanwhile.
  std::vector<TcpRecord> Collect(TcpType type, std::chrono::milliseconds quiet);

  // Record 15; then a record 72, so the server knows this peer answers
  // liveness checks. The first answer: 47 or the room list's end (17 with
  // byte 102 = 1) when accepted, else 27, 28 or 33.
  std::optional<TcpRecord> Login(const std::string& name, const std::string& password, bool chairman = false,
                                 std::chrono::milliseconds timeout = 5000ms);
  // Record 18; waits for the member list's end. The members' names, or
  // nullopt when none came (a refused entry).
  std::optional<std::vector<std::string>> EnterRoom(int32_t roomId,
                                                    std::chrono::milliseconds timeout = 3000ms);

  // Records 15 as the channel's login takes them.
  static std::vector<uint8_t> LoginBody(const std::string& name, const std::string& password, bool chairman);

 private:
  testsupport::WaitQueue<TcpRecord> m_records;
  std::atomic<bool> m_answerAlive{true};
  TransportConnection m_connection;  // its reading thread fills m_records
};

// The gbk form of a UTF-8 text, for names on the wire.
std::string Gbk(const std::string& utf8);

}  // namespace testclient
