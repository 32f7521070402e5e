#include "common/update/VersionFiles.h"

#include <locale.h>
#include <stdlib.h>

#include "common/util/CIniFile.h"

VersionFile VersionFiles::Read(const std::string& path, size_t maxBytes) {
  const CIniFile ini(path);
  VersionFile f;
  f.version = ini.ReadString("Version", "version", "1", maxBytes);
  f.produceName = ini.ReadString("Version", "produceName", "", maxBytes);
  f.updateUrl = ini.ReadString("Version", "UpdateUrl", "", maxBytes);
  return f;
}

VersionFiles::Installation VersionFiles::Choose(const std::string& folder, size_t maxBytes) {
  Installation i;
  i.file = Read(folder + "/" + kClientFile, maxBytes);
  i.client = !i.file.produceName.empty();
  if (!i.client) i.file = Read(folder + "/" + kServerFile, maxBytes);
  return i;
}

double VersionFiles::Number(std::string_view text) {
  // strtod_l with a "C" locale object: the user's decimal comma changes
  // nothing, and no global locale is touched.
  static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
  const std::string copy(text);  // strtod needs the terminating NUL
  return c ? strtod_l(copy.c_str(), nullptr, c) : strtod(copy.c_str(), nullptr);
}

bool VersionFiles::IsNewer(std::string_view offered, std::string_view installed) {
  return Number(offered) > Number(installed);
}
