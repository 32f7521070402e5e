// A scripted server port on the real transport, for the client's login
// phase and for each channel of the client core: it listens on a loopback
// port (its own, or one the test names), accepts the client's connection
// (a newer one replaces it), keeps every record the client sends, answers
// a login request with the records a test gives it, and can close the
// connection or stop reading from it.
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

#include <netinet/in.h>

#include <atomic>
#include <string>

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
// A login verdict; `text` (UTF-8) goes at 234, where a refusal may carry its own text.
Record Verdict(uint8_t verdict, std::string_view token = {}, bool p2pVideo = false,
               const std::string& text = {});
Record StoredRoom(int room);
Record Slave(int number, const std::string& address, const std::string& text);
Record Room(int id, const std::string& name, const std::string& access = "0", uint8_t online = 0, int max = 0,
            bool locked = false);
Record RoomListEnd();
Record Answer(ControlType type, uint8_t p41);

class ScriptedDiz {
 public:
  // On `address`, port `port` (0: one the system chooses). Bound() is
  // false when the port could not be had.
  explicit ScriptedDiz(const std::string& address = "127.0.0.1", uint16_t port = 0);
  ~ScriptedDiz();
  // Ends the port's thread and endpoint (the destructor's work, which
  // callers may run side by side for several ports).
  void Stop();
  bool Bound() const { return m_port != 0; }
  uint16_t Port() const { return m_port; }

  // Sent in order once a login request arrives.
  void SetScript(std::vector<Record> replies);
  // Closes every connection as soon as it is accepted.
  void SetCloseAtOnce(bool on) { m_closeAtOnce = on; }
  // Holds the script's replies for `hold`, then sends them and closes the
  // connection right behind them.
  void SetCloseAfterScript(std::chrono::milliseconds hold) { m_closeAfterScript = hold; }
  // Sends on the current connection (waiting while its window is full).
  bool Send(const Record& r);
  // Connections accepted so far.
  size_t Accepted() const { return m_accepted.load(); }
  // Waits until `count` connections were accepted.
  bool WaitAccepted(size_t count, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) const;
  // The current connection is established.
  bool Connected() const;
  // While off, connect requests go unanswered (the client keeps trying).
  void SetListening(bool on);
  // Closes the current connection (the client sees it closed at once).
  void CloseConnection();
  // While off, nothing is read from the connection: its receive window
  // fills and the client's sends stall.
  void SetReading(bool on) { m_reading = on; }
  // The client's address as this port sees it.
  std::optional<sockaddr_in> PeerAddress() const;
  // Every record received so far, taken out.
  std::vector<Record> Drain();
  // The first record of the client that `match` accepts (taken out).
  std::optional<Record> WaitReceived(const std::function<bool(const Record&)>& match,
                                     std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

 private:
  void Run();

  std::unique_ptr<CZqNetwork_U> m_net;
  uint16_t m_port = 0;
  bool m_closeAtOnce = false;
  std::optional<std::chrono::milliseconds> m_closeAfterScript;
  std::atomic<size_t> m_accepted{0};
  std::atomic<bool> m_reading{true};
  sys::Event m_stop{sys::Event::Reset::Manual};
  mutable std::mutex m_lock;
  mutable std::condition_variable m_cond;
  std::vector<Record> m_script;
  std::deque<Record> m_received;
  CZqNetwork_U_Socket* m_socket = nullptr;
  std::thread m_thread;
};

}  // namespace scripted
