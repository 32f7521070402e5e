// A QTableWidget set up as the dialogs' report lists are: the columns with
// their widths (pixels at 96 dots per inch, scaled to the screen), full-row
// selection, grid lines, no row numbers, cells not editable.
#pragma once

#include <QHeaderView>
#include <QTableWidget>
#include <initializer_list>
#include <utility>

inline void SetUpReportList(QTableWidget& list, std::initializer_list<std::pair<const char*, int>> columns,
                            bool centred = false) {
  list.setColumnCount(static_cast<int>(columns.size()));
  int i = 0;
  for (const auto& [title, width] : columns) {
    auto* header = new QTableWidgetItem(QString::fromUtf8(title));
    if (centred) header->setTextAlignment(Qt::AlignCenter);
    list.setHorizontalHeaderItem(i, header);
    list.setColumnWidth(i, width * list.logicalDpiX() / 96);
    ++i;
  }
  list.setSelectionBehavior(QAbstractItemView::SelectRows);
  list.setSelectionMode(QAbstractItemView::SingleSelection);
  list.setEditTriggers(QAbstractItemView::NoEditTriggers);
  list.setShowGrid(true);
  list.verticalHeader()->setVisible(false);
}

// One row's cells, centred when asked.
inline void SetReportRow(QTableWidget& list, int row, std::initializer_list<QString> cells,
                         bool centred = false) {
  int column = 0;
  for (const QString& text : cells) {
    auto* item = new QTableWidgetItem(text);
    if (centred) item->setTextAlignment(Qt::AlignCenter);
    list.setItem(row, column++, item);
  }
}
