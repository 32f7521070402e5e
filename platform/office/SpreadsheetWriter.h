// A spreadsheet file written in one go: one or more named sheets of text
// cells, held in memory until SaveAs writes the workbook (.xlsx, through
// libxlsxwriter). The file appears whole or not at all: the workbook is
// written to a temporary file in the target's folder and renamed over the
// target. Cells count from 1, as the sheets show them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace office {

class SpreadsheetWriter {
 public:
  static constexpr uint32_t kMaxRows = 1'048'576;
  static constexpr uint32_t kMaxColumns = 16'384;

  enum class Horizontal { General, Left, Centre, Right };
  enum class Vertical { Top, Centre, Bottom };
  // How the cells of a sheet are shown; a change applies to every cell of
  // the current sheet, also to those written before it.
  struct CellFormat {
    Horizontal horizontal = Horizontal::General;
    Vertical vertical = Vertical::Bottom;
    bool text = false;  // the "@" number format: cells are text
  };

  // A new sheet becomes current; false (nothing added) for a name the
  // format refuses: empty, longer than 31 characters, holding one of
  // []:*?/\ or already used.
  bool AddSheet(const std::string& name);
  // The current sheet's format; without a sheet nothing changes.
  void SetFormat(const CellFormat& format);
  CellFormat Format() const;
  // Stores the text (UTF-8) in the current sheet; false without a sheet or
  // for a row or column outside 1..kMaxRows, 1..kMaxColumns. A second text
  // for a cell replaces the first.
  bool SetCellText(uint32_t row, uint32_t column, const std::string& text);

  // Writes the workbook to `path`, replacing a file of that name; false with
  // the reason in `error` when the folder cannot be written (the target is
  // left as it was).
  bool SaveAs(const std::string& path, std::string* error) const;

 private:
  struct Sheet {
    std::string name;
    CellFormat format;
    std::map<std::pair<uint32_t, uint32_t>, std::string> cells;  // (row, column) from 0
  };
  std::vector<Sheet> m_sheets;
};

}  // namespace office
