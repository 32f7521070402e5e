#include "client/signin/SignInExport.h"

#include "client/signin/CExcelExport.h"

namespace signin {

std::string ExportHistory(const std::vector<CSignRecord>& history, const std::string& roomName,
                          const std::string& path) {
  CExcelExport excel;
  if (!excel.Create()) return kExportFailed;
  excel.AddSheet("签到记录");
  excel.SetAlignment(ExcelAlignment(ExcelAlignment::kCentre, ExcelAlignment::kTop));
  CNumberFormat format;
  excel.SetNumberFormat(format.Text());
  const char* header[] = {"签到时间", "签到人数", "会议名称", "签到内容", "签到人员"};
  for (int c = 0; c < 5; ++c) excel.SetCellText(1, c + 1, header[c]);
  int row = 2;
  for (const CSignRecord& r : history) {
    excel.SetCellText(row, 1, r.signTime);
    excel.SetCellText(row, 2, std::to_string(r.count));
    excel.SetCellText(row, 3, roomName);
    excel.SetCellText(row, 4, r.content);
    excel.SetCellText(row, 5, r.userNames);
    ++row;
  }
  if (!excel.SaveAs(path)) return std::string(kExportFailed) + "：" + excel.Error();
  return {};
}

}  // namespace signin
