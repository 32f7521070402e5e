// The report list of the administration pages: centred columns of the
// given widths (at 96 DPI, scaled to the screen; 0 hides one), whole rows
// selected, grid lines, no row numbers, cells not editable, the pages'
// "Arial" font of height 14 scaled the same way; optionally a check box in
// the first column of each row.
#pragma once

#include <QStringList>
#include <QTableWidget>
#include <vector>

#include "ui/admin/ScreenDpi.h"

namespace adminui {

struct Column {
  const char* heading;
  int width;
};

class ReportList : public QTableWidget {
 public:
  ReportList(const std::vector<Column>& columns, ScreenDpi dpi, bool checkBoxes = false,
             bool severalRows = false, bool scaleWidths = true);
  void SetRow(int row, const QStringList& texts);
  void AppendRow(const QStringList& texts) { InsertRow(rowCount(), texts); }
  void InsertRow(int row, const QStringList& texts);
  // Removes the row and selects (and focuses) the one above it, if any.
  void RemoveRowSelectingAbove(int row);
  // The first selected row, -1 when none.
  int FirstSelectedRow() const;
  bool IsChecked(int row) const;
  void SetChecked(int row, bool on);
  void SetAllChecked(bool on);
  QString Text(int row, int column) const;

 private:
  bool m_checkBoxes;
};

}  // namespace adminui
