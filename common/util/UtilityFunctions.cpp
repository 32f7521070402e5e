#include "common/util/UtilityFunctions.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstring>
#include <ctime>
#include <memory>

#include "common/util/ProgramFolder.h"

std::string GetModuleDirectory() {
  std::string dir = ProgramFolder::ExecutableDirectory();
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

namespace {
std::string formatNow(const char* pattern) {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  char text[32];
  std::strftime(text, sizeof text, pattern, &t);
  return text;
}
}  // namespace

std::string FormatNowTime() { return formatNow("%H:%M:%S"); }
std::string FormatNowDateTime() { return formatNow("%Y-%m-%d %H:%M:%S"); }

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name[0] == '.' || name.find("..") != std::string_view::npos) return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == ':' || c == '\0') return false;
  return true;
}

std::string ChooseLocalIPv4(const std::vector<InterfaceAddress>& interfaces) {
  for (const InterfaceAddress& a : interfaces) {
    if (!a.up || a.loopback) continue;
    const std::string text = IPv4Text(a.address);
    if (!text.empty()) return text;
  }
  return {};
}

std::vector<InterfaceAddress> LocalIPv4Interfaces() {
  std::vector<InterfaceAddress> interfaces;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return interfaces;
  std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(list, &freeifaddrs);
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    InterfaceAddress a;
    a.up = (i->ifa_flags & IFF_UP) != 0;
    a.loopback = (i->ifa_flags & IFF_LOOPBACK) != 0;
    a.address = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
    interfaces.push_back(a);
  }
  return interfaces;
}

std::string IPv4Text(uint32_t address) {
  in_addr addr{};
  addr.s_addr = htonl(address);
  char text[INET_ADDRSTRLEN] = {};
  return inet_ntop(AF_INET, &addr, text, sizeof text) ? text : "";
}

void GetLocalIPAddress(char* buffer) {
  if (!buffer) return;
  std::string text = ChooseLocalIPv4(LocalIPv4Interfaces());
  if (text.empty() || text.size() > 15) return;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
}
