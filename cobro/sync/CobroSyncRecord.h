// The record one member's navigation travels in: a little-endian 32-bit page
// id, the sender's name and the page's URL, each text ended by one NUL byte,
// at most 1000 bytes in all. The host's header in front carries its kind and
// the transport its length. Texts are 8-bit (code page 936) as they travel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct CobroSyncRecord {
  static constexpr std::size_t kMaxBytes = 1000;
  // Page id and the two NUL bytes.
  static constexpr std::size_t kMinBytes = 6;

  int32_t pageId = 0;
  std::string senderName;
  std::string url;

  // The record's bytes; empty when it would pass kMaxBytes (a shortened URL
  // would lead elsewhere, so such a navigation is not sent at all), or when a
  // text holds a NUL of its own.
  std::vector<uint8_t> Build() const;
  // False for a record shorter than kMinBytes or longer than kMaxBytes, or
  // whose two NUL bytes do not both lie within it. Bytes behind the URL's
  // NUL are ignored.
  static bool Parse(std::span<const uint8_t> bytes, CobroSyncRecord* out);
};

// Whether a URL from another member may be opened here: only http and https
// (any case), so that nobody in the room can make the others open local
// files, run script in the page or show forged content of their own making.
bool CobroUrlAllowed(std::string_view url);
