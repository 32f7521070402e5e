// Whole-file reads and replacements for the small files the programs keep
// (settings, autostart entries). A replacement is written to a temporary
// file in the same folder, flushed to disk and renamed over the old file, so
// a reader or a crash sees either the old file or the new one, never a part.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace atomicfile {

// Reads the whole file into `bytes`. Returns 0, ENOENT when it does not
// exist (or is not a regular file), EFBIG when it is larger than `maxBytes`,
// or another errno value.
int ReadWhole(const std::string& path, std::string& bytes, std::size_t maxBytes);

// Replaces (or creates) `path` with `bytes`. A file that exists keeps its
// permission bits; a symbolic link stays a link and its target is replaced.
// Returns 0 or the errno value of the step that failed; on failure the old
// file is untouched and no temporary file is left behind.
int Replace(const std::string& path, std::string_view bytes);

}  // namespace atomicfile
