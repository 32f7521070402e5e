#include "client/controls/CEditListCtrl.h"

#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Each cell: its text 6 pixels in, on one line, centred in height, cut with
// an ellipsis; the chosen cell with a focus frame 10 pixels wider than its
// text, filled with the highlight while the cell is selected. The editor
// starts 4 pixels in and keeps its place.
class CellDelegate : public QStyledItemDelegate {
 public:
  explicit CellDelegate(CEditListCtrl* list) : QStyledItemDelegate(list), m_list(list) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QPalette& palette = option.palette;
    const QString text = index.data(Qt::DisplayRole).toString();
    const QRect cell = option.rect;
    painter->save();
    painter->fillRect(cell, palette.color(QPalette::Base));
    const bool chosen = m_list->SelectedRow() == index.row() && m_list->SelectedColumn() == index.column();
    const bool editing = chosen && m_list->Editing();
    bool highlighted = false;
    if (chosen && m_list->Clicked() && !editing) {
      const int textWidth = text.isEmpty() ? 41 : option.fontMetrics.horizontalAdvance(text);
      QRect frame(cell.left() + 4, cell.top(), std::min(textWidth + 10, cell.width() - 4), cell.height());
      if (m_list->CellSelected()) {
        painter->fillRect(frame, palette.color(QPalette::Highlight));
        highlighted = true;
      }
      QStyleOptionFocusRect focus;
      focus.rect = frame;
      focus.palette = palette;
      m_list->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, m_list);
    }
    painter->setPen(palette.color(highlighted ? QPalette::HighlightedText : QPalette::Text));
    const QRect textRect = cell.adjusted(6, 0, 0, 0);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      option.fontMetrics.elidedText(text, Qt::ElideRight, textRect.width()));
    painter->restore();
  }

  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex&) const override {
    editor->setGeometry(option.rect.adjusted(4, 0, 0, 0));
  }

 private:
  CEditListCtrl* m_list;
};

}  // namespace

CEditListCtrl::CEditListCtrl(QWidget* parent) : QTableWidget(parent) {
  setItemDelegate(new CellDelegate(this));
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  verticalHeader()->hide();
  setShowGrid(false);
  setMouseTracking(false);
}

int CEditListCtrl::InsertColumn(int column, const QString& title, int width) {
  column = std::clamp(column, 0, columnCount());
  insertColumn(column);
  setHorizontalHeaderItem(column, new QTableWidgetItem(title));
  setColumnWidth(column, width);
  return column;
}

int CEditListCtrl::InsertItem(int row, const QString& text) {
  row = std::clamp(row, 0, rowCount());
  insertRow(row);
  SetItemText(row, 0, text);
  return row;
}

void CEditListCtrl::SetItemText(int row, int column, const QString& text) {
  if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return;
  if (QTableWidgetItem* it = item(row, column))
    it->setText(text);
  else
    setItem(row, column, new QTableWidgetItem(text));
}

QString CEditListCtrl::GetItemText(int row, int column) const {
  const QTableWidgetItem* it = item(row, column);
  return it ? it->text() : QString();
}

void CEditListCtrl::mousePressEvent(QMouseEvent* event) {
  m_clicked = true;
  const QModelIndex hit = indexAt(event->position().toPoint());
  if (hit.isValid()) {
    QTableWidget::mousePressEvent(event);
    if (m_cellSelected && hit.row() == m_selectedRow && hit.column() == m_selectedColumn &&
        hit.column() != 0) {
      if (!item(hit.row(), hit.column())) setItem(hit.row(), hit.column(), new QTableWidgetItem);
      edit(hit);
    } else {
      m_selectedRow = hit.row();
      m_selectedColumn = hit.column();
      m_cellSelected = true;
    }
  } else {
    if (!Editing()) m_cellSelected = false;
    QTableWidget::mousePressEvent(event);
  }
  viewport()->update();
}

void CEditListCtrl::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  QTableWidget::closeEditor(editor, hint);
  if (!rect().contains(mapFromGlobal(QCursor::pos()))) clearCellSelection();
  viewport()->update();
}

void CEditListCtrl::focusOutEvent(QFocusEvent* event) {
  QTableWidget::focusOutEvent(event);
  // Into a window of this program, with the pointer elsewhere: the cell is
  // no longer chosen. The list's own editor takes the focus too.
  QWidget* to = QApplication::focusWidget();
  const bool ownEditor = to && isAncestorOf(to);
  if (to && !ownEditor && !rect().contains(mapFromGlobal(QCursor::pos()))) {
    clearCellSelection();
    viewport()->update();
  }
}

void CEditListCtrl::clearCellSelection() {
  m_selectedRow = m_selectedColumn = -1;
  m_cellSelected = m_clicked = false;
}
