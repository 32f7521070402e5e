// A test client of the server's control protocol over the transport: it
// connects one connection (control port by default), keeps every record
// that arrives in order, and waits for records with a deadline. On top of
// it: log in, ask for admission to a room, join and register. Names and
// passwords are given in UTF-8 and go out in the wire's code page (GBK), as
// the client sends them.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/records/ProtocolRecords.h"
#include "support/TransportConnection.h"
#include "support/WaitQueue.h"

namespace testclient {

using Record = std::vector<uint8_t>;
using namespace std::chrono_literals;

inline uint8_t TypeOf(const Record& r) { return r.size() > 1 ? r[1] : 0; }
// The record as a struct image (bytes past its end read as zero).
template <class T>
T As(const Record& r) {
  T out;
  std::memset(static_cast<void*>(&out), 0, sizeof out);
  std::memcpy(static_cast<void*>(&out), r.data(), r.size() < sizeof out ? r.size() : sizeof out);
  return out;
}
// The text at 76 of a 106/107/108 record.
std::string TextOf(const Record& r);

struct LoginResult {
  bool answered = false;  // a type-56 verdict came
  uint8_t verdict = 0;
  std::string token;
  bool passwordCheck = false;   // byte 40 of the verdict
  std::vector<Record> records;  // everything received, in order, up to the room list's end
  std::vector<RoomListEntry> rooms;
  bool roomListEnded = false;
};

class ProtocolClient {
 public:
  // Connects to host:port; true once established.
  bool Connect(const std::string& host = "127.0.0.1", uint16_t port = 7210,
               std::chrono::milliseconds timeout = 5000ms);
  void Close();
  // The connection is established (not closed by either side).
  bool IsOpen() const;
  // Waits until the server has closed the connection.
  bool WaitClosed(std::chrono::milliseconds timeout);
  // Waits until the server has acknowledged everything sent (a Close drops
  // what still waits).
  bool WaitAcknowledged(std::chrono::milliseconds timeout = 5000ms);

  bool Send(const void* data, size_t size);
  // Stops taking records from the connection (its window then closes), as a
  // client whose reading stopped; false resumes.
  void PauseReading(bool paused);
  template <class T>
  bool SendRecord(const T& record) {
    return Send(&record, sizeof record);
  }

  // The first received record that `match` accepts, taken out of the
  // queue; records before it stay. nullopt at the deadline.
  std::optional<Record> WaitFor(const std::function<bool(const Record&)>& match,
                                std::chrono::milliseconds timeout = 5000ms);
  std::optional<Record> WaitType(ControlType type, std::chrono::milliseconds timeout = 5000ms);
  // The next record in order.
  std::optional<Record> Next(std::chrono::milliseconds timeout = 5000ms);
  // Every record received so far, taken out of the queue.
  std::vector<Record> Drain();
  // Waits `quiet` and returns true when nothing arrived meanwhile (a check
  // that something is not sent; used sparingly).
  bool NothingWithin(std::chrono::milliseconds quiet);

  // --- The exchanges
  LoginResult Login(const std::string& name, const std::string& password, int role = 0,
                    ControlType type = ControlType::LoginRequest, std::chrono::milliseconds timeout = 5000ms);
  std::optional<AdmissionCode> RequestAdmission(const std::string& roomText, const std::string& password = {},
                                                std::chrono::milliseconds timeout = 5000ms);
  bool JoinRoom(const std::string& roomText);
  bool Register(const std::string& name, const std::string& token);

 private:
  testsupport::WaitQueue<Record> m_records;
  TransportConnection m_connection;  // its reading thread fills m_records
};

// The full login of a member: login connection, admission, then a
// permanent connection that joins and registers. The login connection is
// closed as the client does once the room is chosen.
struct Member {
  std::unique_ptr<ProtocolClient> control;
  LoginResult login;
  std::optional<AdmissionCode> admission;
};
// nullptr control when the login or the admission failed.
Member JoinAsMember(const std::string& name, const std::string& password, const std::string& roomText,
                    int role = 0, const std::string& roomPassword = {});

}  // namespace testclient
