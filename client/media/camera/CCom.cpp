#include "client/media/camera/CCom.h"

#include <strings.h>
#include <charconv>

namespace {

// The rate of "baud,n,8,1" (letters in either case, no spaces); 0 when the
// text says anything else.
int RateOf(const std::string& settings) {
  const size_t comma = settings.find(',');
  if (comma == std::string::npos || strcasecmp(settings.c_str() + comma, ",n,8,1") != 0) return 0;
  int baud = 0;
  const char* end = settings.data() + comma;
  const auto [ptr, ec] = std::from_chars(settings.data(), end, baud);
  return ec == std::errc() && ptr == end ? baud : 0;
}

}  // namespace

bool CCom::Open(int port, const std::string& settings) {
  m_port.Close();
  const int baud = RateOf(settings);
  return baud > 0 && m_port.Open(serial::PortPath(port), baud);
}

bool CCom::Close() { return m_port.Close(); }

bool CCom::Write(std::span<const uint8_t> bytes) { return m_port.Write(bytes); }

long CCom::Read(std::span<uint8_t> buffer) { return m_port.Read(buffer); }

bool CCom::IsOpen() const { return m_port.IsOpen(); }
