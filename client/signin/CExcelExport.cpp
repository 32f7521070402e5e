#include "client/signin/CExcelExport.h"

#include <cstdio>

namespace {

using W = office::SpreadsheetWriter;

W::Horizontal horizontalOf(int16_t h) {
  switch (h) {
    case ExcelAlignment::kCentre:
      return W::Horizontal::Centre;
    case -4131:
      return W::Horizontal::Left;
    case -4152:
      return W::Horizontal::Right;
    default:
      return W::Horizontal::General;
  }
}

W::Vertical verticalOf(int16_t v) {
  switch (v) {
    case ExcelAlignment::kTop:
      return W::Vertical::Top;
    case ExcelAlignment::kCentre:
      return W::Vertical::Centre;
    default:
      return W::Vertical::Bottom;
  }
}

}  // namespace

void CExcelExport::AddSheet(const std::string& name) {
  if (!m_writer.AddSheet(name)) m_writer.AddSheet("Sheet" + std::to_string(1));
}

void CExcelExport::SetAlignment(ExcelAlignment alignment) {
  W::CellFormat f = m_writer.Format();
  f.horizontal = horizontalOf(alignment.Horizontal());
  f.vertical = verticalOf(alignment.Vertical());
  m_writer.SetFormat(f);
}

void CExcelExport::SetNumberFormat(const std::string& format) {
  W::CellFormat f = m_writer.Format();
  f.text = format == "@";
  m_writer.SetFormat(f);
}

bool CExcelExport::SetCellText(int32_t row, int32_t column, const std::string& text) {
  if (row >= 1 && column >= 1 &&
      m_writer.SetCellText(static_cast<uint32_t>(row), static_cast<uint32_t>(column), text))
    return true;
  char message[256];
  std::snprintf(message, sizeof message, "由于(%d,%d)已经超过了(%d,%d)的范围,所以在(%d,%d)设置失败!", row,
                column, static_cast<int>(W::kMaxRows), static_cast<int>(W::kMaxColumns), row, column);
  m_error = message;
  return false;
}

bool CExcelExport::SaveAs(const std::string& path) {
  std::string why;
  if (!m_writer.SaveAs(path, &why)) {
    m_error = why;
    return false;
  }
  m_fileName = path;
  return true;
}
