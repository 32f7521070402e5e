// A scripted server for the client's login phase on the real transport: it
// listens on a loopback port of its own, accepts the client's connection,
// keeps every record the client sends, and answers the login request with
// the records a test gives it (or closes the connection at once).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "common/records/ProtocolRecords.h"
#include "sys/Event.h"

class CZqNetwork_U;
class CZqNetwork_U_Socket;

namespace scripted {

using Record = std::vector<uint8_t>;

template <class T>
Record Image(const T& r) {
  auto b = Bytes(r);
  return {b.begin(), b.end()};
}
Record Verdict(uint8_t verdict, std::string_view token = {}, bool p2pVideo = false);
Record StoredRoom(int room);
Record Slave(int number, const std::string& address, const std::string& text);
Record Room(int id, const std::string& name, const std::string& access = "0", uint8_t online = 0, int max = 0,
            bool locked = false);
Record RoomListEnd();
Record Answer(ControlType type, uint8_t p41);

class ScriptedDiz {
 public:
  ScriptedDiz();
  ~ScriptedDiz();
  uint16_t Port() const { return m_port; }

  // Sent in order once a login request arrives.
  void SetScript(std::vector<Record> replies);
  // Closes every connection as soon as it is accepted.
  void SetCloseAtOnce(bool on) { m_closeAtOnce = on; }
  bool Send(const Record& r);
  // The first record of the client that `match` accepts (taken out).
  std::optional<Record> WaitReceived(const std::function<bool(const Record&)>& match,
                                     std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

 private:
  void Run();

  std::unique_ptr<CZqNetwork_U> m_net;
  uint16_t m_port = 0;
  bool m_closeAtOnce = false;
  sys::Event m_stop{sys::Event::Reset::Manual};
  std::mutex m_lock;
  std::condition_variable m_cond;
  std::vector<Record> m_script;
  std::deque<Record> m_received;
  CZqNetwork_U_Socket* m_socket = nullptr;
  std::thread m_thread;
};

}  // namespace scripted
