#include "client/media/video/RecordingNames.h"

namespace recording {

std::string PlainNamePart(std::string_view part) {
  std::string out;
  out.reserve(part.size());
  bool leading = true;
  for (const char c : part) {
    const auto u = static_cast<unsigned char>(c);
    const bool bad = c == '/' || c == '\\' || u < 0x20 || u == 0x7f || (leading && c == '.');
    out.push_back(bad ? '_' : c);
    if (c != '.') leading = false;
  }
  return out;
}

std::string OwnRecordingName(OwnKind kind, std::string_view room, std::string_view user,
                             const std::tm& local) {
  char stamp[32] = {};
  std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);
  std::string name = PlainNamePart(room);
  name += kind == OwnKind::Local ? "(本地音视频)" : "(屏幕录像)";
  name += "(" + PlainNamePart(user) + ")";
  name += stamp;
  name += ".mp4";
  return name;
}

std::string JoinFolder(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && path.back() == '\\') path.back() = '/';
  if (!path.empty() && path.back() != '/') path.push_back('/');
  path += name;
  return path;
}

std::string TemporaryPath(const std::string& finalPath) { return finalPath + kTemporarySuffix; }

bool PathFits(const std::string& finalPath) {
  return !finalPath.empty() && TemporaryPath(finalPath).size() < kMaxPathBytes;
}

}  // namespace recording
