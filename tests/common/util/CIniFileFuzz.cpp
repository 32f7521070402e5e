// Fuzz entry point of the INI reader and writer: any bytes as a settings
// file. Reads must not fail, and a key written must read back.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/util/CIniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const char* section : {"Client", "DIZ", "", "Version"})
    for (const char* key : {"ip", "username", "fileBandwidth ", ""}) {
      if (auto v = CIniFile::FindValue(text, section, key))
        (void)CIniFile::ShapeValue(*v, CIniFile::kMaxValueBytes);
    }
  (void)CIniFile::SectionNames(text);

  const std::string_view value = "v1";
  const std::string edited = CIniFile::EditText(text, "Client", "username", &value);
  auto back = CIniFile::FindValue(edited, "Client", "username");
  if (!back || *back != value) std::abort();
  const std::string removed = CIniFile::EditText(edited, "Client", "username", nullptr);
  (void)CIniFile::FindValue(removed, "Client", "username");
  return 0;
}
