// Outside input of the client's start and login: a launch string from a
// link, Base64 text from Client.ini, and datagram sequences for the record
// assembler (the first byte of each chunk says its length and last flag).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "client/settings/LaunchUrl.h"
#include "common/records/RecordAssembler.h"
#include "common/util/Base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto r = ParseLaunchUrl(text)) (void)r->userName.size();
  (void)PercentDecode(text);
  (void)IsValidUtf8(text);
  bool ok = false;
  (void)base64::Decode(text, &ok);

  RecordAssembler assembler(4096, 76);
  size_t i = 0;
  while (i < size) {
    const uint8_t head = data[i++];
    const size_t n = std::min<size_t>(size - i, (head & 0x7F) * 8u);
    if (assembler.Add(static_cast<uint32_t>(n + 16), data + i, (head & 0x80) != 0)) {
      volatile uint8_t first = assembler.data()[0];
      (void)first;
      if (assembler.size() < 76 || assembler.size() >= 4096) __builtin_trap();
    }
    i += n;
  }
  return 0;
}
