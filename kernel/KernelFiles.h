// Whole-file reading and replacing for the library's own files (crash
// dumps, desktop bindings): a file is read only up to a size limit and
// replaced only whole, through a temporary name in the same folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace corelay {

bool readWholeFile(const std::filesystem::path& p, std::string& out, std::uintmax_t maxBytes = 16u << 20);
// Writes `text` to "<p>.tmp" and renames it over `p`, creating the folder.
bool replaceFile(const std::filesystem::path& p, const std::string& text);

}  // namespace corelay
