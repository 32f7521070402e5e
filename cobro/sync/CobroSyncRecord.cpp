#include "cobro/sync/CobroSyncRecord.h"

#include <algorithm>
#include <cstring>

std::vector<uint8_t> CobroSyncRecord::Build() const {
  const std::size_t length = 4 + senderName.size() + 1 + url.size() + 1;
  if (length > kMaxBytes) return {};
  if (senderName.find('\0') != std::string::npos || url.find('\0') != std::string::npos) return {};
  std::vector<uint8_t> bytes(length, 0);
  const auto id = static_cast<uint32_t>(pageId);
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(id >> (8 * i));
  std::memcpy(bytes.data() + 4, senderName.data(), senderName.size());
  std::memcpy(bytes.data() + 5 + senderName.size(), url.data(), url.size());
  return bytes;
}

bool CobroSyncRecord::Parse(std::span<const uint8_t> bytes, CobroSyncRecord* out) {
  if (bytes.size() < kMinBytes || bytes.size() > kMaxBytes) return false;
  const auto end = bytes.end();
  const auto nameEnd = std::find(bytes.begin() + 4, end, uint8_t{0});
  if (nameEnd == end) return false;
  const auto urlEnd = std::find(nameEnd + 1, end, uint8_t{0});
  if (urlEnd == end) return false;
  uint32_t id = 0;
  for (int i = 0; i < 4; ++i) id |= uint32_t{bytes[i]} << (8 * i);
  out->pageId = static_cast<int32_t>(id);
  out->senderName.assign(bytes.begin() + 4, nameEnd);
  out->url.assign(nameEnd + 1, urlEnd);
  return true;
}

bool CobroUrlAllowed(std::string_view url) {
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  std::string scheme(url.substr(0, colon));
  for (char& c : scheme) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  if (scheme != "http" && scheme != "https") return false;
  // An authority must follow, and nothing that a browser would strip or
  // read differently may hide in the text.
  if (url.substr(colon + 1, 2) != "//") return false;
  return std::none_of(url.begin(), url.end(),
                      [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F || c == '\\'; });
}
