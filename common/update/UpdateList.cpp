#include "common/update/UpdateList.h"

#include <strings.h>
#include <algorithm>
#include <set>

#include "common/update/Sha256.h"
#include "common/util/CIniFile.h"

namespace {

std::optional<std::string> value(std::string_view text, std::string_view section, const std::string& key,
                                 size_t maxBytes) {
  const std::optional<std::string> raw = CIniFile::FindValue(text, section, key);
  if (!raw) return std::nullopt;
  return CIniFile::ShapeValue(*raw, maxBytes);
}

bool parseSize(const std::string& text, uint64_t* size) {
  if (text.empty() || text.size() > 19 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  *size = std::stoull(text);
  return true;
}

}  // namespace

std::string UpdateList::LocalName(std::string_view path) {
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool UpdateList::IsPlainName(std::string_view name) {
  if (name.empty() || name[0] == '.' || name.size() > 255) return false;
  // ASCII only, whatever the locale says of other bytes.
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '+' || c == '-';
  });
}

bool UpdateList::Parse(std::string_view text, std::string_view product, size_t valueBytes,
                       std::string* error) {
  *this = UpdateList();
  auto refuse = [&](const std::string& why) {
    *this = UpdateList();
    *error = why;
    return false;
  };
  m_version = value(text, product, "VERSION", valueBytes).value_or("1.0");
  m_isOpen = value(text, product, "ISOPEN", valueBytes);
  m_delVersion = value(text, product, "DELVERSION", valueBytes);
  std::set<std::string> names;
  for (size_t n = 0;; ++n) {
    const std::string index = std::to_string(n);
    const std::string key = "FILE" + index;
    const std::optional<std::string> path = value(text, product, key, kPathBytes);
    if (!path || path->empty()) break;
    UpdateFile f;
    f.path = *path;
    f.name = LocalName(f.path);
    const std::string subject = "update.txt " + key + " \"" + f.path + "\": ";
    if (!IsPlainName(f.name)) return refuse(subject + "文件名不合法");
    if (strcasecmp(f.name.c_str(), kKeyFileName) == 0) return refuse(subject + "不能替换升级公钥");
    if (!names.insert(f.name).second) return refuse(subject + "文件名重复");
    if (!parseSize(value(text, product, "SIZE" + index, valueBytes).value_or(""), &f.size))
      return refuse(subject + "缺少文件大小 SIZE" + index);
    if (!Sha256::FromHex(value(text, product, "SHA256" + index, valueBytes).value_or(""), &f.sha256))
      return refuse(subject + "缺少校验值 SHA256" + index);
    m_files.push_back(std::move(f));
  }
  return true;
}
