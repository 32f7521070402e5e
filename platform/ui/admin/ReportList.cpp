#include "ui/admin/ReportList.h"

#include <QHeaderView>

namespace adminui {

ReportList::ReportList(const std::vector<Column>& columns, ScreenDpi dpi, bool checkBoxes, bool severalRows,
                       bool scaleWidths)
    : m_checkBoxes(checkBoxes) {
  setColumnCount(static_cast<int>(columns.size()));
  QStringList headings;
  for (const Column& c : columns) headings << QString::fromUtf8(c.heading);
  setHorizontalHeaderLabels(headings);
  for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
    if (columns[i].width == 0)
      setColumnHidden(i, true);
    else
      setColumnWidth(i, scaleWidths ? dpi.Scaled(columns[i].width) : columns[i].width);
  }
  horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  verticalHeader()->hide();
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(severalRows ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(true);
  QFont font("Arial");
  font.setPixelSize(dpi.Scaled(14));
  setFont(font);
}

void ReportList::InsertRow(int row, const QStringList& texts) {
  if (row > rowCount()) row = rowCount();
  insertRow(row);
  SetRow(row, texts);
}

void ReportList::SetRow(int row, const QStringList& texts) {
  for (int c = 0; c < columnCount() && c < texts.size(); ++c) {
    QTableWidgetItem* item = this->item(row, c);
    if (!item) {
      item = new QTableWidgetItem;
      item->setTextAlignment(Qt::AlignCenter);
      if (m_checkBoxes && c == 0) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
      }
      setItem(row, c, item);
    }
    item->setText(texts[c]);
  }
}

void ReportList::RemoveRowSelectingAbove(int row) {
  removeRow(row);
  clearSelection();
  if (row > 0) {
    selectRow(row - 1);
    setCurrentCell(row - 1, currentColumn() < 0 ? 0 : currentColumn());
    setFocus();
  }
}

int ReportList::FirstSelectedRow() const {
  int first = -1;
  // Any selected cell counts (a hidden first column is never selected).
  for (const QModelIndex& index : selectionModel()->selectedIndexes())
    if (first < 0 || index.row() < first) first = index.row();
  return first;
}

bool ReportList::IsChecked(int row) const {
  const QTableWidgetItem* i = item(row, 0);
  return i && i->checkState() == Qt::Checked;
}

void ReportList::SetChecked(int row, bool on) {
  if (QTableWidgetItem* i = item(row, 0)) i->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void ReportList::SetAllChecked(bool on) {
  for (int r = 0; r < rowCount(); ++r) SetChecked(r, on);
}

QString ReportList::Text(int row, int column) const {
  const QTableWidgetItem* i = item(row, column);
  return i ? i->text() : QString();
}

}  // namespace adminui
