// The export of the sign-in history to a spreadsheet file, read back with
// openpyxl: the header in row 1 and the records from row 2 with Chinese
// text, an empty history, a file replaced whole, cells outside the sheet,
// and folders that cannot be written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "client/signin/CExcelExport.h"
#include "client/signin/SignInExport.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// The cells of the first sheet, one row a line, cells joined by "|"; then
// "ALIGN h v FMT f" of cell A1.
std::string ReadBack(const fs::path& file) {
  const fs::path out = file.string() + ".txt";
  const std::string script =
      "import sys, openpyxl\n"
      "wb = openpyxl.load_workbook(sys.argv[1])\n"
      "ws = wb.worksheets[0]\n"
      "o = open(sys.argv[2], 'w', encoding='utf-8')\n"
      "o.write('SHEET ' + ws.title + '\\n')\n"
      "for row in ws.iter_rows(values_only=True):\n"
      "    o.write('|'.join('' if v is None else str(v) for v in row) + '\\n')\n"
      "a = ws['A1']\n"
      "o.write('ALIGN %s %s FMT %s\\n' % (a.alignment.horizontal, a.alignment.vertical, a.number_format))\n";
  const fs::path py = file.string() + ".py";
  std::ofstream(py) << script;
  // Debian's own interpreter, which has python3-openpyxl.
  const std::string command =
      "/usr/bin/python3 '" + py.string() + "' '" + file.string() + "' '" + out.string() + "'";
  if (std::system(command.c_str()) != 0) return "unreadable";
  return testsupport::readFile(out);
}

std::vector<CSignRecord> History() {
  CSignRecord a;
  a.signTime = "2026-12-17 08:00:00";
  a.count = 2;
  a.content = "晨会签到";
  a.userNames = "alice(主席),bob";
  CSignRecord b;
  b.signTime = "2026-12-16 09:30:00";
  b.count = 1;
  b.userNames = "alice(主席)";
  return {a, b};
}

TEST(SpreadsheetExport, HeaderInRowOneAndTheRecordsFromRowTwo) {
  testsupport::TempDir dir;
  const fs::path file = dir.path() / "SignInfo.xlsx";
  EXPECT_EQ(signin::ExportHistory(History(), "第一会议室", file.string()), "");
  // Nothing but the file itself is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 1);
  EXPECT_EQ(ReadBack(file),
            "SHEET 签到记录\n"
            "签到时间|签到人数|会议名称|签到内容|签到人员\n"
            "2026-12-17 08:00:00|2|第一会议室|晨会签到|alice(主席),bob\n"
            "2026-12-16 09:30:00|1|第一会议室||alice(主席)\n"
            "ALIGN center top FMT @\n");
}

TEST(SpreadsheetExport, AnEmptyHistoryGivesTheHeaderAloneAndAFileIsReplacedWhole) {
  testsupport::TempDir dir;
  const fs::path file = dir.path() / "SignInfo.xlsx";
  std::ofstream(file) << "an older file, not a workbook";
  EXPECT_EQ(signin::ExportHistory({}, "R", file.string()), "");
  EXPECT_EQ(ReadBack(file),
            "SHEET 签到记录\n签到时间|签到人数|会议名称|签到内容|签到人员\nALIGN center top FMT @\n");
}

TEST(SpreadsheetExport, CellsOutsideTheSheetAreRefusedWithWhereAndTheRestIsWritten) {
  testsupport::TempDir dir;
  CExcelExport excel;
  ASSERT_TRUE(excel.Create());
  excel.AddSheet("签到记录");
  EXPECT_FALSE(excel.SetCellText(0, 1, "x"));
  EXPECT_EQ(excel.Error(), "由于(0,1)已经超过了(1048576,16384)的范围,所以在(0,1)设置失败!");
  EXPECT_FALSE(excel.SetCellText(1, 0, "x"));
  EXPECT_FALSE(excel.SetCellText(1048577, 1, "x"));
  EXPECT_FALSE(excel.SetCellText(1, 16385, "x"));
  EXPECT_EQ(excel.Error(), "由于(1,16385)已经超过了(1048576,16384)的范围,所以在(1,16385)设置失败!");
  EXPECT_TRUE(excel.SetCellText(1048576, 16384, "last"));  // the sheet's last cell
  // The refused cells skipped, the others written.
  CExcelExport small;
  small.AddSheet("签到记录");
  EXPECT_FALSE(small.SetCellText(0, 0, "x"));
  EXPECT_TRUE(small.SetCellText(1, 1, "first"));
  EXPECT_TRUE(small.SetCellText(2, 2, "second"));
  const fs::path file = dir.path() / "cells.xlsx";
  ASSERT_TRUE(small.SaveAs(file.string())) << small.Error();
  EXPECT_EQ(small.FileName(), file.string());
  EXPECT_EQ(ReadBack(file), "SHEET 签到记录\nfirst|\n|second\nALIGN None None FMT General\n");
}

TEST(SpreadsheetExport, AFolderThatCannotBeWrittenFailsAndLeavesWhatWasThere) {
  testsupport::TempDir dir;
  // A folder that is a file: no one can write there.
  const fs::path notFolder = dir.path() / "plain";
  std::ofstream(notFolder) << "x";
  std::string failure = signin::ExportHistory(History(), "R", (notFolder / "SignInfo.xlsx").string());
  EXPECT_EQ(failure.rfind("生成Excel失败：", 0), 0u) << failure;
  EXPECT_GT(failure.size(), std::string("生成Excel失败：").size());
  // A read-only folder (for a user the permissions bind).
  if (geteuid() != 0) {
    const fs::path locked = dir.path() / "locked";
    fs::create_directory(locked);
    std::ofstream(locked / "SignInfo.xlsx") << "kept";
    chmod(locked.c_str(), 0555);
    failure = signin::ExportHistory(History(), "R", (locked / "SignInfo.xlsx").string());
    chmod(locked.c_str(), 0755);
    EXPECT_NE(failure, "");
    EXPECT_EQ(testsupport::readFile(locked / "SignInfo.xlsx"), "kept");
  }
  // A folder of the file's name is not replaced.
  fs::create_directory(dir.path() / "SignInfo.xlsx");
  EXPECT_NE(signin::ExportHistory(History(), "R", (dir.path() / "SignInfo.xlsx").string()), "");
  EXPECT_TRUE(fs::is_directory(dir.path() / "SignInfo.xlsx"));
}

}  // namespace
