// Fuzz entry of the update list's parser: whatever the bytes, a list it
// accepts names only plain, distinct local names that are not the key.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

#include "common/update/UpdateList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  UpdateList list;
  std::string error;
  if (!list.Parse(text, "DIZ", 127, &error)) {
    if (error.empty() || !list.Files().empty()) std::abort();
    return 0;
  }
  std::set<std::string> names;
  for (const UpdateFile& f : list.Files()) {
    if (!UpdateList::IsPlainName(f.name) || f.name == UpdateList::kKeyFileName ||
        !names.insert(f.name).second || f.path.size() > UpdateList::kPathBytes)
      std::abort();
  }
  return 0;
}
