// Static helpers of the transport: library start and end, IPv4 socket
// addresses and the connection-table key.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>
#include <vector>

class CZqNetwork {
 public:
  CZqNetwork() = delete;

  // Starts the socket library for this process; 1 on success. Each call is
  // balanced by one Quit. (POSIX sockets need no start: this only counts.)
  static int Init();
  static void Quit();
  // Family AF_INET, the address from dotted text (null: any address; text
  // that is not a dotted IPv4 address: 255.255.255.255), the port in network
  // order. The rest of `out` is left as it is. Returns 1 when the text was a
  // dotted address or null, 0 when it fell back to 255.255.255.255.
  static int IPPort2Addr(const char* ip, unsigned short port, sockaddr_in* out);
  // The connection-table key: address (network order) in the high 32 bits,
  // port (network order) in the low 16 bits.
  static uint64_t Addr2Int64(const sockaddr_in* addr);
  // When `s` is a socket: shut both directions down, close it, set `s` to
  // the invalid value.
  static void CloseSocket(unsigned& s);
  // Empties `list`, then fills it with the dotted IPv4 texts of `name`: the
  // name itself when it is a dotted address, else every address it resolves
  // to; a failed lookup leaves it empty.
  static void Resolve(const char* name, std::vector<std::string>* list);
  static constexpr unsigned kInvalidSocket = ~0u;
};
