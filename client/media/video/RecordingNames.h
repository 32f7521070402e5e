// The recordings' file names: the own recordings' name from the room, the
// user and the start time, the name parts made plain so that a room or user
// name cannot lead out of the folder, the folder joined to the name, the
// length limit, and the temporary name a recording is written under until
// its trailer is written.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace recording {

enum class OwnKind { Local, Screen };

// Paths of this many bytes or more are refused (the temporary name
// included).
constexpr size_t kMaxPathBytes = 1024;
// The remote recording's proposed name; its extension picks the container.
constexpr const char* kRemoteRecordingName = "MyRemoteRecord.wmv";
constexpr const char* kTemporarySuffix = ".part";

// Separators, control characters and leading dots become "_"; an empty
// part stays empty.
std::string PlainNamePart(std::string_view part);
// room + "(本地音视频)" or "(屏幕录像)" + "(" + user + ")" + "%Y%m%d%H%M%S"
// of `local` + ".mp4", room and user made plain.
std::string OwnRecordingName(OwnKind kind, std::string_view room, std::string_view user,
                             const std::tm& local);
// The folder (with or without its trailing separator; a backslash stored by
// older settings counts as one) joined to the name.
std::string JoinFolder(std::string_view folder, std::string_view name);
// The name written while the recording runs, beside the final one.
std::string TemporaryPath(const std::string& finalPath);
// True when the path and its temporary name fit the limit.
bool PathFits(const std::string& finalPath);

}  // namespace recording
