#include "transport/CZqNetwork.h"

#include "transport/resolve/CZqNetwork_Resolve.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

namespace {
std::atomic<int> g_initCount{0};
}

int CZqNetwork::Init() {
  g_initCount.fetch_add(1);
  return 1;
}

void CZqNetwork::Quit() {
  int n = g_initCount.load();
  while (n > 0 && !g_initCount.compare_exchange_weak(n, n - 1)) {
  }
}

int CZqNetwork::IPPort2Addr(const char* ip, unsigned short port, sockaddr_in* out) {
  if (out == nullptr) return 0;
  out->sin_family = AF_INET;
  out->sin_port = htons(port);
  if (ip == nullptr) {
    out->sin_addr.s_addr = htonl(INADDR_ANY);
    return 1;
  }
  in_addr a{};
  if (inet_pton(AF_INET, ip, &a) == 1) {
    out->sin_addr = a;
    return 1;
  }
  // Not a dotted address: the broadcast address, as callers of old expect;
  // the 0 result lets a caller notice (names are resolved with Resolve).
  out->sin_addr.s_addr = INADDR_NONE;
  return 0;
}

uint64_t CZqNetwork::Addr2Int64(const sockaddr_in* addr) {
  return (static_cast<uint64_t>(addr->sin_addr.s_addr) << 32) | static_cast<uint64_t>(addr->sin_port);
}

void CZqNetwork::Resolve(const char* name, std::vector<std::string>* list) {
  CZqNetwork_Resolve::Lookup(name, list);
}

void CZqNetwork::CloseSocket(unsigned& s) {
  if (s != kInvalidSocket) {
    ::shutdown(static_cast<int>(s), SHUT_RDWR);
    ::close(static_cast<int>(s));
    s = kInvalidSocket;
  }
}
