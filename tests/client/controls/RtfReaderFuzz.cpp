// The RTF reader on any input: it never fails to stop, and what it read
// writes out as RTF that reads back to the same document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "client/controls/rtf/RtfCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rtf::Document doc;
  if (!rtf::Read(std::string_view(reinterpret_cast<const char*>(data), size), doc)) return 0;
  const std::string once = rtf::Write(doc);
  rtf::Document again;
  if (!rtf::Read(once, again)) std::abort();
  if (rtf::Write(again) != once) std::abort();
  return 0;
}
