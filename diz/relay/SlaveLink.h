// A slave server's link to its master: a connection to the master's video
// port that registers this server (kind 1, operation 5: its name at 8, the
// shared secret at 76, its text at 234) and stays open, so the master
// offers this server to its users and forwards their pair notices here.
// A link that ends is made again after kRetryMs.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "common/util/CLogFile.h"
#include "sys/Mutex.h"
#include "sys/WorkerThread.h"
#include "transport/CZqNetwork_U.h"

class SlaveLink {
 public:
  static constexpr uint16_t kMasterPort = 7204;
  static constexpr uint32_t kRetryMs = 2000;

  // `master` is an IPv4 address, optionally with ":port".
  SlaveLink(std::string master, std::string name, std::string text, std::string secret, CLogFile& log);
  ~SlaveLink();
  SlaveLink(const SlaveLink&) = delete;
  SlaveLink& operator=(const SlaveLink&) = delete;

  // False when the master's address is no address.
  bool Start();
  void Stop();

  // The registration record (356 bytes).
  static std::vector<uint8_t> Registration(const std::string& name, const std::string& text,
                                           const std::string& secret);

 private:
  void run(sys::WorkerThread& self, sockaddr_in remote);

  std::string m_master, m_name, m_text, m_secret;
  CLogFile& m_log;
  CZqNetwork_U m_net;
  sys::WorkerThread m_thread;
  sys::Mutex m_closeLock;  // Stop's end of the endpoint and the thread's close of its connection
  bool m_stopping GUARDED_BY(m_closeLock) = false;
  std::atomic<bool> m_quit{false};
};
