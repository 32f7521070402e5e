// The room's sign-ins as the history page exports them: one sheet
// "签到记录", centred at the top and all text, the header in row 1 and one
// row per sign-in from row 2.
#pragma once

#include <string>
#include <vector>

#include "common/xmldocs/CSignDoc.h"

namespace signin {

constexpr const char* kExportFailed = "生成Excel失败";

// Writes the file; the failure's text for the user, or empty.
std::string ExportHistory(const std::vector<CSignRecord>& history, const std::string& roomName,
                          const std::string& path);

}  // namespace signin
