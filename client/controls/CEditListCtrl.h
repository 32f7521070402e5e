// A report list whose sub-item cells are chosen with a click and edited in
// place with a second click on the same cell (never the first column's):
// the first click selects the cell, a click on another cell moves the
// selection, Enter keeps the edited text and Escape the old one. Only the
// chosen cell is drawn highlighted.
#pragma once

#include <QTableWidget>

class CEditListCtrl : public QTableWidget {
 public:
  explicit CEditListCtrl(QWidget* parent = nullptr);

  // Columns and rows as a report list builds them.
  int InsertColumn(int column, const QString& title, int width);
  int InsertItem(int row, const QString& text);
  void SetItemText(int row, int column, const QString& text);
  QString GetItemText(int row, int column) const;

  int SelectedRow() const { return m_selectedRow; }
  int SelectedColumn() const { return m_selectedColumn; }
  bool CellSelected() const { return m_cellSelected; }
  bool Clicked() const { return m_clicked; }
  bool Editing() const { return state() == QAbstractItemView::EditingState; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

 private:
  void clearCellSelection();

  int m_selectedRow = -1;
  int m_selectedColumn = -1;
  bool m_cellSelected = false;
  bool m_clicked = false;
};
