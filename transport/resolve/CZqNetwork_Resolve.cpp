#include "transport/resolve/CZqNetwork_Resolve.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <memory>

CZqNetwork_Resolve::CZqNetwork_Resolve(const char* name) { Lookup(name, &m_IPs); }

void CZqNetwork_Resolve::Pop() {
  if (!m_IPs.empty()) m_IPs.erase(m_IPs.begin());
}

void CZqNetwork_Resolve::Lookup(const char* name, std::vector<std::string>* list) {
  if (!list) return;
  list->clear();
  if (!name || !*name) return;
  // Only the strict four-part form counts as an address; anything else
  // (also "127.1") is a name for the resolver.
  in_addr addr{};
  if (inet_pton(AF_INET, name, &addr) == 1) {
    list->emplace_back(name);
    return;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;  // one entry per address
  addrinfo* found = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &found) != 0 || !found) return;
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, &freeaddrinfo);
  for (const addrinfo* ai = found; ai; ai = ai->ai_next) {
    if (ai->ai_family != AF_INET || ai->ai_addrlen < sizeof(sockaddr_in)) continue;
    const auto* sin = reinterpret_cast<const sockaddr_in*>(ai->ai_addr);
    const auto* b = reinterpret_cast<const unsigned char*>(&sin->sin_addr.s_addr);  // network order
    const std::string text = std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) +
                             "." + std::to_string(b[3]);
    if (std::find(list->begin(), list->end(), text) == list->end()) list->push_back(text);
  }
}
