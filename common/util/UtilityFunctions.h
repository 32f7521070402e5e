// Small helpers the client's settings, start-up and main frame share with
// the server: the executable's folder, the time of day as text and the
// computer's own IPv4 address. They report failure by their result and may
// be called from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The folder of the running executable with a trailing '/' (read-only
// resources lie there; writable files go to ProgramFolder::Home()).
std::string GetModuleDirectory();

// The local time as "HH:MM:SS" (24-hour clock, two digits each).
std::string FormatNowTime();
// The local date and time as "YYYY-MM-DD HH:MM:SS".
std::string FormatNowDateTime();

// A file name from the wire that may name a file inside one folder: not
// empty, no separator ('/', '\\', ':'), no zero, no "..", no leading dot.
bool IsPlainFileName(std::string_view name);

// Writes the dotted text of the computer's first IPv4 address (at most 15
// characters and a NUL) into `buffer`, which holds 32 bytes. The address is
// that of the first interface that is up and is not the loopback; without
// one the buffer stays as it was.
void GetLocalIPAddress(char* buffer);

// One IPv4 address of a network interface, as the system lists them.
struct InterfaceAddress {
  bool up = false;
  bool loopback = false;
  std::uint32_t address = 0;  // host byte order
};

// The dotted text of the address GetLocalIPAddress takes from `interfaces`
// (in the system's order); empty when there is none.
std::string ChooseLocalIPv4(const std::vector<InterfaceAddress>& interfaces);

// The IPv4 addresses of the computer's interfaces, in the system's order.
std::vector<InterfaceAddress> LocalIPv4Interfaces();
// The dotted text of an address (host byte order).
std::string IPv4Text(std::uint32_t address);
