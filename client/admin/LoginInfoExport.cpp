#include "client/admin/LoginInfoExport.h"

#include "client/admin/AdminRules.h"
#include "client/signin/CExcelExport.h"

namespace admin {

std::string ExportLoginInfos(const std::vector<LoginInfoRecord>& records, size_t shown,
                             const std::string& path) {
  CExcelExport excel;
  if (!excel.Create()) return kExportFailed;
  excel.AddSheet("登录信息");
  excel.SetAlignment(ExcelAlignment(ExcelAlignment::kCentre, ExcelAlignment::kTop));
  CNumberFormat format;
  excel.SetNumberFormat(format.Text());
  const char* header[] = {"登录ID", "用户名", "会议名称", "登录类型", "时间"};
  for (int c = 0; c < 5; ++c) excel.SetCellText(1, c + 1, header[c]);
  for (size_t k = 0; k < shown && k < records.size(); ++k) {
    const LoginInfoRecord& r = records[k];
    const int row = static_cast<int>(k) + 2;
    excel.SetCellText(row, 1, r.loginInfoID);
    excel.SetCellText(row, 2, r.userName);
    excel.SetCellText(row, 3, r.roomName);
    excel.SetCellText(row, 4, LoginTypeWord(r.type));
    excel.SetCellText(row, 5, r.loginTime);
  }
  if (!excel.SaveAs(path)) return std::string(kExportFailed) + "：" + excel.Error();
  return {};
}

}  // namespace admin
