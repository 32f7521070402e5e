// The spreadsheet export of the client's lists: a workbook with a named
// sheet, its alignment and number format, text cells by row and column with
// a range check, saved under the path the user chose. It speaks to nobody:
// what went wrong comes back as the text the caller shows.
#pragma once

#include <cstdint>
#include <string>

#include "office/SpreadsheetWriter.h"

// Low 16 bits the horizontal, high 16 bits the vertical alignment, as the
// spreadsheet constants: 1 general, -4108 centre, -4160 top.
struct ExcelAlignment {
  static constexpr int16_t kGeneral = 1, kCentre = -4108, kTop = -4160;
  uint32_t value =
      static_cast<uint16_t>(kGeneral) | (static_cast<uint32_t>(static_cast<uint16_t>(kCentre)) << 16);

  ExcelAlignment() = default;
  ExcelAlignment(int16_t horizontal, int16_t vertical)
      : value(static_cast<uint16_t>(horizontal) |
              (static_cast<uint32_t>(static_cast<uint16_t>(vertical)) << 16)) {}
  int16_t Horizontal() const { return static_cast<int16_t>(value & 0xFFFF); }
  int16_t Vertical() const { return static_cast<int16_t>(value >> 16); }
};

struct CNumberFormat {
  std::string format = "G/通用格式";
  // The text format "@".
  const std::string& Text() {
    format.assign(1, '@');
    return format;
  }
};

class CExcelExport {
 public:
  // The file is always one this program writes itself: nothing to start,
  // nothing that can be missing.
  bool Create() { return true; }
  void AddSheet(const std::string& name);
  void SetAlignment(ExcelAlignment alignment);
  void SetNumberFormat(const std::string& format);
  // Row and column from 1; outside the sheet (or 0) false, and Error() the
  // message that says where.
  bool SetCellText(int32_t row, int32_t column, const std::string& text);
  // The workbook under `path`, replacing what is there; false with Error()
  // saying why.
  bool SaveAs(const std::string& path);
  const std::string& Error() const { return m_error; }
  const std::string& FileName() const { return m_fileName; }

 private:
  office::SpreadsheetWriter m_writer;
  std::string m_fileName;
  std::string m_error;
};
