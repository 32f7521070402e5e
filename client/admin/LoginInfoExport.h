// The spreadsheet of the login records page: sheet "登录信息", the header
// in row 1 and the shown records in rows 2 to n + 1, every cell text.
#pragma once

#include <string>
#include <vector>

#include "common/xmldocs/CConferenceManagerDoc.h"

namespace admin {

// The file the save box offers.
inline constexpr const char* kLoginInfoFile = "LoginInfo.xlsx";
inline constexpr const char* kExportFailed = "生成Excel失败";

// Writes the first `shown` records (those beyond the list are skipped) to
// `path`; empty on success, else the message to show.
std::string ExportLoginInfos(const std::vector<LoginInfoRecord>& records, size_t shown,
                             const std::string& path);

}  // namespace admin
