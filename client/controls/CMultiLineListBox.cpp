#include "client/controls/CMultiLineListBox.h"

#include <QPainter>
#include <QResizeEvent>
#include <QStyledItemDelegate>

namespace {

constexpr int kColourRole = Qt::UserRole + 1;
constexpr int kTextFlags = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;

// Draws an item as the list box draws it: its colour, or the highlight
// colours when selected, and the text wrapped at the item's width.
class WrappingDelegate : public QStyledItemDelegate {
 public:
  explicit WrappingDelegate(QListWidget* list) : QStyledItemDelegate(list), m_list(list) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& palette = option.palette;
    const QColor background =
        selected ? palette.color(QPalette::Highlight) : index.data(kColourRole).value<QColor>();
    painter->save();
    painter->fillRect(option.rect, background.isValid() ? background : palette.color(QPalette::Base));
    painter->setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(option.font);
    painter->drawText(option.rect, kTextFlags, index.data(Qt::DisplayRole).toString());
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int width = std::max(1, m_list->viewport()->width());
    const QRect needed = option.fontMetrics.boundingRect(QRect(0, 0, width, 1 << 20), kTextFlags,
                                                         index.data(Qt::DisplayRole).toString());
    return QSize(width, std::max(needed.height(), option.fontMetrics.height()));
  }

 private:
  QListWidget* m_list;
};

}  // namespace

CMultiLineListBox::CMultiLineListBox(QWidget* parent) : QListWidget(parent) {
  setItemDelegate(new WrappingDelegate(this));
  setWordWrap(true);
  setUniformItemSizes(false);
  setResizeMode(QListView::Adjust);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSortingEnabled(false);
}

void CMultiLineListBox::InsertItem(const QString& text, const QColor& colour, int index) {
  auto* item = new QListWidgetItem(text);
  item->setData(kColourRole, colour);
  insertItem(index < 0 || index > count() ? count() : index, item);
}

QColor CMultiLineListBox::ItemColour(int index) const {
  const QListWidgetItem* it = item(index);
  return it ? it->data(kColourRole).value<QColor>() : QColor();
}

int CMultiLineListBox::MeasureItem(int index) const {
  const QListWidgetItem* it = item(index);
  if (!it) return 0;
  QStyleOptionViewItem option;
  option.initFrom(this);
  option.font = font();
  option.fontMetrics = fontMetrics();
  return itemDelegate()->sizeHint(option, indexFromItem(it)).height();
}

void CMultiLineListBox::resizeEvent(QResizeEvent* event) {
  QListWidget::resizeEvent(event);
  // The heights follow the width.
  doItemsLayout();
}
