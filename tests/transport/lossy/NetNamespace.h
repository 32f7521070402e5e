// Moves the calling thread into a network namespace of its own, with its
// loopback up, so a test can bind any port and drop datagrams with
// nftables without touching the machine's network. Threads and sockets the
// thread creates afterwards live in that namespace; the previous namespace
// is restored when the object goes. Needs CAP_SYS_ADMIN (root in CI).
#pragma once

#include <memory>
#include <string>

namespace lossy {

class NetNamespace {
 public:
  // Null with `whyNot` set when the namespace cannot be made (no privilege).
  static std::unique_ptr<NetNamespace> enter(std::string& whyNot);
  ~NetNamespace();
  NetNamespace(const NetNamespace&) = delete;
  NetNamespace& operator=(const NetNamespace&) = delete;

  // Drops `percent` of the UDP datagrams arriving in this namespace (both
  // directions of a loopback flow pass the input hook). 0 removes the rule.
  bool dropUdpPercent(int percent, std::string& error);

 private:
  explicit NetNamespace(int previous) : m_previous(previous) {}
  int m_previous;  // descriptor of the namespace to return to
};

}  // namespace lossy
