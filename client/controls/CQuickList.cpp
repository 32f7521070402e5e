#include "client/controls/CQuickList.h"

#include <qdrawutil.h>
#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QToolTip>

// --- The model: rows and columns only; every cell comes from the owner.
class CQuickList::Model : public QAbstractTableModel {
 public:
  explicit Model(CQuickList* list) : QAbstractTableModel(list), m_list(list) {}

  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_rows; }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(m_titles.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    if (role != Qt::DisplayRole && role != Qt::DecorationRole && role != Qt::CheckStateRole) return {};
    const CQuickListItemInfo info = m_list->GetCellInfo(index.row(), index.column());
    if (role == Qt::DisplayRole) return info.text;
    if (role == Qt::CheckStateRole)
      return info.showCheckBox ? QVariant(info.checked ? Qt::Checked : Qt::Unchecked) : QVariant();
    if (info.imageList && info.imageIndex >= 0 && info.imageIndex < static_cast<int>(info.imageList->size()))
      return (*info.imageList)[static_cast<size_t>(info.imageIndex)];
    return {};
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= static_cast<int>(m_titles.size()))
      return {};
    return m_titles[static_cast<size_t>(section)];
  }
  void insertColumn(int column, const QString& title) {
    beginInsertColumns({}, column, column);
    m_titles.insert(m_titles.begin() + column, title);
    endInsertColumns();
  }
  void setRows(int rows) {
    beginResetModel();
    m_rows = std::max(0, rows);
    endResetModel();
  }

 private:
  CQuickList* m_list;
  int m_rows = 0;
  std::vector<QString> m_titles;
};

namespace {

QColor Or(const QColor& c, const QColor& fallback) { return c.isValid() ? c : fallback; }

// The font every cell is drawn in.
QFont CellFont(const QFont& listFont) {
  QFont f(listFont);
  f.setFamily("Arial");
  f.setPixelSize(15);
  f.setWeight(QFont::Normal);
  return f;
}

class Delegate : public QStyledItemDelegate {
 public:
  explicit Delegate(CQuickList* list) : QStyledItemDelegate(list), m_list(list) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const CQuickListItemInfo info = m_list->GetCellInfo(index.row(), index.column());
    const bool focus = m_list->hasFocus();
    const QPalette& pal = option.palette;
    const bool navCell = m_list->ColumnNavigation() && m_list->currentIndex().row() == index.row() &&
                         m_list->GetNavigationColumn() == index.column() && focus;
    const QColor normalBackground = Or(info.backgroundColour, pal.color(QPalette::Base));
    auto background = [&](bool partNoHighlight) {
      if (info.noHighlight || partNoHighlight || !info.selected) return normalBackground;
      if (navCell) return Or(info.currentBackground, pal.color(QPalette::Link));
      if (focus) return Or(info.selectedBackground, pal.color(QPalette::Highlight));
      return Or(info.selectedBackgroundNoFocus, pal.color(QPalette::Button));
    };
    auto textColour = [&](bool overEmptyProgress) {
      if (info.selected && !info.noHighlight && !overEmptyProgress) {
        if (navCell) return Or(info.currentTextColour, pal.color(QPalette::HighlightedText));
        return Or(info.selectedTextColour, pal.color(focus ? QPalette::HighlightedText : QPalette::Text));
      }
      if (info.hot) return Or(info.hotTextColour, pal.color(QPalette::Link));
      return Or(info.textColour, pal.color(QPalette::Text));
    };
    auto fill = [&](const QRect& r, const QColor& c) {
      if (c.alpha() != 0) painter->fillRect(r, c);
    };

    painter->save();
    QFont font = CellFont(m_list->font());
    if (info.bold) font.setWeight(QFont::Bold);
    if (info.italic) font.setItalic(true);
    painter->setFont(font);
    painter->setClipRect(option.rect);
    // Under the parts, what the view may have painted for the row.
    fill(option.rect, normalBackground);

    const QRect check = m_list->PartRect(index.row(), index.column(), CQuickList::Part::CheckBox);
    if (info.showCheckBox && !check.isEmpty()) {
      fill(check, background(info.checkBoxNoHighlight));
      QStyleOptionButton box;
      const int side = std::min(check.height(), check.width()) - 4;
      box.rect = QRect(0, 0, std::max(side, 8), std::max(side, 8));
      box.rect.moveCenter(check.center());
      box.state = QStyle::State_Enabled | (info.checked ? QStyle::State_On : QStyle::State_Off);
      m_list->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, m_list);
    }
    const QRect image = m_list->PartRect(index.row(), index.column(), CQuickList::Part::Image);
    if (!image.isEmpty()) {
      fill(image, background(info.imageNoHighlight));
      const QPixmap& pixmap = (*info.imageList)[static_cast<size_t>(info.imageIndex)];
      QRect at(QPoint(0, 0), pixmap.size() / pixmap.devicePixelRatio());
      at.moveCenter(image.center());
      at.moveLeft(info.centreImage ? at.left() : image.left());
      painter->drawPixmap(at, pixmap);
      if (info.selected && !info.noHighlight && !info.imageNoHighlight && info.blendSelectedImage) {
        QColor blend = background(false);
        blend.setAlpha(128);
        painter->fillRect(at, blend);
      }
    }

    const QRect text = m_list->PartRect(index.row(), index.column(), CQuickList::Part::Text);
    QString shown = info.text;
    const int flags = static_cast<int>(info.alignment) | Qt::TextSingleLine;
    auto elided = [&](const QRect& r) {
      return info.elide ? painter->fontMetrics().elidedText(shown, Qt::ElideRight, r.width()) : shown;
    };
    if (info.progressMax > 0) {
      const QColor bg = background(false);
      fill(text, bg);
      QRect bar = text.adjusted(1, 1, -1, -1);
      if (info.progressEdge) qDrawShadePanel(painter, bar, pal, true, 1);
      QRect inside = info.progressEdge ? bar.adjusted(1, 1, -1, -1) : bar;
      fill(inside, bg);
      const long long value = std::clamp(info.progressValue, 0, info.progressMax);
      QRect filled = inside;
      filled.setWidth(static_cast<int>(inside.width() * value / info.progressMax));
      painter->fillRect(filled, Or(info.progressColour, pal.color(QPalette::Highlight)));
      const QRect textArea = inside.adjusted(2, 0, 0, 0);
      painter->setClipRect(filled.intersected(option.rect));
      painter->setPen(Or(info.progressTextColour, pal.color(QPalette::HighlightedText)));
      painter->drawText(textArea, flags, elided(textArea));
      painter->setClipRegion(QRegion(option.rect).subtracted(filled));
      painter->setPen(textColour(true));
      painter->drawText(textArea, flags, elided(textArea));
    } else {
      const QRect textArea = text.adjusted(2, 0, 0, 0);
      fill(textArea, background(false));
      painter->setPen(textColour(false));
      painter->drawText(textArea, flags, elided(textArea));
    }
    painter->setClipRect(option.rect);
    if (navCell) {
      QStyleOptionFocusRect focusRect;
      focusRect.rect = text;
      focusRect.palette = pal;
      m_list->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focusRect, painter, m_list);
    }
    painter->restore();
  }

  // The list opens its own editor; the view's never.
  QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override {
    return nullptr;
  }

 private:
  CQuickList* m_list;
};

}  // namespace

// --- CQuickEdit

CQuickEdit::CQuickEdit(CQuickList* list, int item, int subItem, const QString& text, bool endOnFocusLoss)
    : QLineEdit(list->viewport()),
      m_list(list),
      m_item(item),
      m_subItem(subItem),
      m_startText(text),
      m_endOnFocusLoss(endOnFocusLoss) {
  setObjectName("1001");
  setFont(CellFont(list->font()));
  setText(text);
  setFrame(true);
  selectAll();
}

void CQuickEdit::End(bool cancel, int key) {
  if (m_ending) return;
  m_ending = true;
  const QString text = this->text();
  hide();
  deleteLater();
  m_list->onEditEnded(m_item, m_subItem, text, cancel, key);
}

bool CQuickEdit::event(QEvent* e) {
  // Enter, Escape and Delete reach the editor, never a dialog's buttons.
  if (e->type() == QEvent::ShortcutOverride) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape || key == Qt::Key_Delete) {
      e->accept();
      return true;
    }
  }
  return QLineEdit::event(e);
}

void CQuickEdit::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      End(false, CQuickList::kKeyEnter);
      return;
    case Qt::Key_Escape:
      End(true, CQuickList::kKeyEscape);
      return;
    default:
      QLineEdit::keyPressEvent(e);
  }
}

void CQuickEdit::focusOutEvent(QFocusEvent* e) {
  QLineEdit::focusOutEvent(e);
  if (m_ending) return;
  if (m_endOnFocusLoss)
    End(false, 0);
  else
    emit m_list->EditorFocusLost();
}

// --- CQuickList

CQuickList::CQuickList(QWidget* parent) : QTableView(parent), m_model(new Model(this)) {
  setModel(m_model);
  setItemDelegate(new Delegate(this));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(false);
  setWordWrap(false);
  setMouseTracking(false);
  verticalHeader()->hide();
  verticalHeader()->setDefaultSectionSize(20);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setMinimumSectionSize(0);
  horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(horizontalHeader(), &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    emit HeaderRightClicked(horizontalHeader()->logicalIndexAt(pos), horizontalHeader()->mapToGlobal(pos));
  });
  m_searchTimer.start();
}

CQuickList::~CQuickList() {
  if (m_editor) delete m_editor.data();
}

int CQuickList::InsertColumn(int column, const QString& title, Qt::Alignment alignment, int width) {
  column = std::clamp(column, 0, ColumnCount());
  m_alignments.insert(m_alignments.begin() + column, alignment);
  m_model->insertColumn(column, title);
  setColumnWidth(column, width);
  return column;
}

int CQuickList::ColumnCount() const { return m_model->columnCount({}); }

void CQuickList::SetItemCount(int count) {
  StopEdit(false);
  const int row = currentIndex().row();
  m_model->setRows(count);
  if (row >= 0 && row < count) setCurrentIndex(m_model->index(row, 0));
}

int CQuickList::ItemCount() const { return m_model->rowCount({}); }

void CQuickList::SetImageList(std::vector<QPixmap> images) {
  m_images = std::move(images);
  viewport()->update();
}

void CQuickList::SetEndEditOnLostFocus(bool on) {
  m_endOnFocusLoss = on;
  if (m_editor) m_editor->SetEndOnFocusLoss(on);
}

void CQuickList::SetEmptyMessage(const QString& text) {
  m_emptyText = text;
  viewport()->update();
}

bool CQuickList::IsItemSelected(int item) const {
  return selectionModel() && selectionModel()->isRowSelected(item, {});
}

CQuickListItemInfo CQuickList::GetCellInfo(int item, int subItem) const {
  CQuickListItemInfo info;
  info.item = item;
  info.subItem = subItem;
  const size_t column = static_cast<size_t>(subItem);
  info.alignment = (column < m_alignments.size() ? m_alignments[column] : Qt::AlignLeft) | Qt::AlignVCenter;
  info.imageList = &m_images;
  info.selected =
      IsItemSelected(item) && (subItem == 0 || m_fullRowSelect) && (hasFocus() || m_showSelectionAlways);
  if (m_provider) m_provider(info);
  if (info.tooltip.size() > 80) info.tooltip.truncate(80);
  return info;
}

QRect CQuickList::PartRect(int item, int subItem, Part part) const {
  const QRect cell = visualRect(m_model->index(item, subItem));
  if (part == Part::Whole || cell.isEmpty()) return cell;
  const CQuickListItemInfo info = GetCellInfo(item, subItem);
  int x = cell.left();
  QRect check;
  if (info.showCheckBox) {
    const int side = cell.height();
    check = QRect(info.centreCheckBox ? cell.center().x() - side / 2 : x, cell.top(), side, side);
    x = check.right() + 1;
  }
  if (part == Part::CheckBox) return check;
  QRect image;
  if (info.imageList && info.imageIndex >= 0 && info.imageIndex < static_cast<int>(info.imageList->size())) {
    const QPixmap& p = (*info.imageList)[static_cast<size_t>(info.imageIndex)];
    const int width = static_cast<int>(p.width() / p.devicePixelRatio());
    image = QRect(info.centreImage ? cell.center().x() - width / 2 : x, cell.top(), width, cell.height());
    x = std::max(x, image.right() + 1);
  }
  if (part == Part::Image) return image.intersected(cell);
  return QRect(QPoint(std::min(x, cell.right()), cell.top()), cell.bottomRight());
}

CQuickListClick CQuickList::HitTest(const QPoint& p) const {
  CQuickListClick hit;
  const QModelIndex index = indexAt(p);
  if (!index.isValid()) return hit;
  hit.item = index.row();
  hit.subItem = index.column();
  hit.onCheckBox = PartRect(hit.item, hit.subItem, Part::CheckBox).contains(p);
  hit.onImage = PartRect(hit.item, hit.subItem, Part::Image).contains(p);
  return hit;
}

bool CQuickList::SetNavigationColumn(int column) {
  if (column < 0 || column >= ColumnCount()) return false;
  if (column == m_navigationColumn) return true;
  CQuickListColumnChange change{m_navigationColumn, column, true};
  emit ColumnChanging(change);
  if (!change.allow || change.newColumn < 0 || change.newColumn >= ColumnCount()) return false;
  const int old = m_navigationColumn;
  m_navigationColumn = change.newColumn;
  if (currentIndex().isValid()) scrollTo(m_model->index(currentIndex().row(), m_navigationColumn));
  redrawColumnInSelectedRows(old);
  redrawColumnInSelectedRows(m_navigationColumn);
  return true;
}

void CQuickList::redrawColumnInSelectedRows(int column) {
  const int current = currentIndex().row();
  for (int row = 0; row < ItemCount(); ++row)
    if (row == current || IsItemSelected(row)) viewport()->update(visualRect(m_model->index(row, column)));
}

bool CQuickList::EditSubItem(int item, int subItem, const QString& typed) {
  if (item < 0 || item >= ItemCount()) return false;
  const QModelIndex index = m_model->index(item, subItem);
  scrollTo(index);
  if (subItem < 0 || subItem >= ColumnCount() || columnWidth(subItem) <= 4) return false;
  const CQuickListItemInfo info = GetCellInfo(item, subItem);
  if (!info.editable) return false;
  CQuickListEdit edit{item, subItem, info.text, false};
  emit BeginLabelEdit(edit);
  if (edit.refuse) return false;
  StopEdit(false);
  QRect area = PartRect(item, subItem, Part::Text).adjusted(0, -1, 0, 2);
  area.setRight(std::min(area.right(), viewport()->width() - 1));
  auto* editor = new CQuickEdit(this, item, subItem, edit.text + typed, m_endOnFocusLoss);
  editor->setAlignment((info.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
  editor->setGeometry(area);
  editor->show();
  editor->setFocus(Qt::OtherFocusReason);
  editor->deselect();
  editor->setCursorPosition(static_cast<int>(editor->text().size()));
  m_editor = editor;
  return true;
}

void CQuickList::StopEdit(bool cancel) {
  if (m_editor) m_editor->End(cancel, 0);
}

void CQuickList::onEditEnded(int item, int subItem, const QString& text, bool cancel, int key) {
  m_editor = nullptr;
  m_lastEndKey = key;
  setFocus(Qt::OtherFocusReason);
  emit EndLabelEdit(item, subItem, cancel ? QString() : text, cancel);
  RedrawText(item, item, subItem);
}

void CQuickList::redrawPart(int first, int last, int column, Part part) {
  if (ItemCount() == 0 || first < 0 || last < 0) return;
  const QRect top = PartRect(first, column, part);
  const QRect bottom = PartRect(last, column, part);
  QRect area = top.united(bottom).intersected(viewport()->rect());
  if (!area.isEmpty()) viewport()->update(area);
}

void CQuickList::RedrawCheckBoxes(int first, int last, int column) {
  redrawPart(first, last, column, Part::CheckBox);
}
void CQuickList::RedrawImages(int first, int last, int column) {
  redrawPart(first, last, column, Part::Image);
}
void CQuickList::RedrawText(int first, int last, int column) { redrawPart(first, last, column, Part::Text); }
void CQuickList::RedrawSubItems(int first, int last, int column) {
  redrawPart(first, last, column, Part::Whole);
}

void CQuickList::keyPressEvent(QKeyEvent* event) {
  if (m_columnNavigation) {
    const int row = currentIndex().row();
    switch (event->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        if (m_editOnEnter && row >= 0) {
          EditSubItem(row, m_navigationColumn);
          return;
        }
        break;
      case Qt::Key_F2:
        if (m_editOnF2 && row >= 0) {
          EditSubItem(row, m_navigationColumn);
          return;
        }
        break;
      case Qt::Key_Left:
        SetNavigationColumn(m_navigationColumn - 1);
        return;
      case Qt::Key_Right:
        SetNavigationColumn(m_navigationColumn + 1);
        return;
      default: {
        const QString text = event->text();
        if (m_editOnWriteChar && row >= 0 && !text.isEmpty() && text.at(0).unicode() > 32 &&
            !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
          EditSubItem(row, m_navigationColumn, text);
          return;
        }
      }
    }
  }
  QTableView::keyPressEvent(event);
}

void CQuickList::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QTableView::mousePressEvent(event);
    return;
  }
  const CQuickListClick hit = HitTest(event->position().toPoint());
  if (hit.item >= 0 && m_columnNavigation) SetNavigationColumn(hit.subItem);
  QTableView::mousePressEvent(event);
  emit ItemClicked(hit);
}

void CQuickList::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !m_editOnDblclk) {
    QTableView::mouseDoubleClickEvent(event);
    return;
  }
  const CQuickListClick hit = HitTest(event->position().toPoint());
  if (hit.item >= 0 && !hit.onImage && !hit.onCheckBox) EditSubItem(hit.item, hit.subItem);
  emit ItemDoubleClicked(hit);
}

void CQuickList::mouseMoveEvent(QMouseEvent* event) {
  // No drag selection and no selection by hovering.
  event->accept();
}

void CQuickList::wheelEvent(QWheelEvent* event) {
  StopEdit(false);
  QTableView::wheelEvent(event);
}

void CQuickList::scrollContentsBy(int dx, int dy) {
  StopEdit(false);
  QTableView::scrollContentsBy(dx, dy);
}

void CQuickList::paintEvent(QPaintEvent* event) {
  QTableView::paintEvent(event);
  if (ItemCount() > 0 || m_emptyText.isEmpty()) return;
  QPainter painter(viewport());
  painter.setPen(palette().color(QPalette::Text));
  painter.drawText(viewport()->rect().adjusted(0, 10, 0, 0),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_emptyText);
}

bool CQuickList::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    const QString tip =
        index.isValid() && !m_editor ? GetCellInfo(index.row(), index.column()).tooltip : QString();
    if (tip.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), tip, viewport(), visualRect(index));
    return true;
  }
  return QTableView::viewportEvent(event);
}

void CQuickList::keyboardSearch(const QString& search) {
  if (m_searchColumn == -2 || ItemCount() == 0) {
    QTableView::keyboardSearch(search);
    return;
  }
  const bool fresh = m_searchTimer.restart() > QApplication::keyboardInputInterval() || m_search.isEmpty();
  m_search = fresh ? search : m_search + search;
  const int column = m_searchColumn == -1 ? m_navigationColumn : m_searchColumn;
  const int count = ItemCount();
  const int current = std::max(currentIndex().row(), 0);
  const int start = fresh ? (current + 1) % count : current;
  for (int i = 0; i < count; ++i) {
    const int row = (start + i) % count;
    if (GetCellInfo(row, column).text.startsWith(m_search, Qt::CaseInsensitive)) {
      const QModelIndex at = m_model->index(row, column);
      setCurrentIndex(at);
      scrollTo(at);
      return;
    }
  }
}
