#include "cobro/CTabWnd.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>

#include "cobro/CCobroView.h"

const QColor CTabWnd::kStripColour(100, 50, 100);

namespace {

// The strip itself: owner-drawn tabs, the close zone and the double click.
class CobroTabBar : public QTabBar {
 public:
  CobroTabBar(CTabWnd& tabs, QWidget* parent) : QTabBar(parent), m_tabs(tabs) {
    setShape(QTabBar::RoundedSouth);
    setFocusPolicy(Qt::NoFocus);
    setDrawBase(false);
    setExpanding(false);
    setUsesScrollButtons(true);
    setElideMode(Qt::ElideNone);
  }

 protected:
  QSize tabSizeHint(int index) const override {
    const QSize size = QTabBar::tabSizeHint(index);
    return {size.width() + 8, CTabWnd::kStripHeight};
  }

  void paintEvent(QPaintEvent* e) override {
    QPainter painter(this);
    if (m_tabs.ColourFlag()) {
      painter.fillRect(e->rect(), Qt::white);
    } else {
      // The band is the tab window's lowest 100 pixels; the strip is the
      // part of it that the pages leave uncovered.
      const QRect window = m_tabs.rect();
      const QRect band(0, window.height() - 100, window.width(), window.height());
      painter.fillRect(band.translated(-pos()).intersected(e->rect()), CTabWnd::kStripColour);
    }
    for (int i = 0; i < count(); ++i) {
      QStyleOptionTab option;
      initStyleOption(&option, i);
      option.text.clear();
      style()->drawControl(QStyle::CE_TabBarTabShape, &option, &painter, this);
      QRect textRect = tabRect(i);
      if (i == currentIndex()) textRect.translate(1, 3);
      painter.setPen(CTabWnd::kStripColour);
      painter.setFont(font());
      painter.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, tabText(i).left(255));
    }
  }

  void mouseReleaseEvent(QMouseEvent* e) override {
    const QPoint at = e->position().toPoint();
    const int index = e->button() == Qt::LeftButton ? tabAt(at) : -1;
    QTabBar::mouseReleaseEvent(e);
    if (index >= 0 && CTabWnd::CloseZone(tabRect(index)).contains(at)) m_tabs.CloseTab(index);
  }

  void mouseDoubleClickEvent(QMouseEvent* e) override {
    const int index = tabAt(e->position().toPoint());
    if (index >= 0)
      m_tabs.CloseTab(index);
    else
      QTabBar::mouseDoubleClickEvent(e);
  }

 private:
  CTabWnd& m_tabs;
};

CCobroView* pageOf(const QTabBar* strip, int index) {
  return static_cast<CCobroView*>(strip->tabData(index).value<QObject*>());
}

}  // namespace

CTabWnd::CTabWnd(QWidget* parent) : QWidget(parent), m_strip(new CobroTabBar(*this, this)) {
  QFont font(QStringLiteral("新宋体"), 9);
  font.setFamilies({QStringLiteral("新宋体"), QStringLiteral("WenQuanYi Micro Hei")});
  setFont(font);
  m_strip->setFont(font);
  setFocusPolicy(Qt::NoFocus);
  connect(m_strip, &QTabBar::currentChanged, this, [this](int index) { selectionChanged(index); });
  hide();
}

bool CTabWnd::AddPage(CCobroView* page, const QString* label, uint8_t userByte) {
  if (!page) return false;
  page->setParent(this);
  page->setGeometry(PageRect());
  page->setProperty("cobroUserByte", userByte);
  const QString text = label ? *label : page->windowTitle();
  const bool first = m_strip->count() == 0;
  // The first tab becomes the current one as it is inserted; its page is
  // shown then, any other stays hidden until selected.
  if (!first) page->hide();
  const int index = m_strip->addTab(text);
  m_strip->setTabData(index, QVariant::fromValue<QObject*>(page));
  if (first) selectionChanged(index);
  show();
  return true;
}

int CTabWnd::Select(int index) {
  const int previous = m_strip->currentIndex();
  if (index < 0 || index >= m_strip->count()) return previous;
  if (index == previous) {
    selectionChanged(index);
    return previous;
  }
  m_strip->setCurrentIndex(index);  // currentChanged runs both steps
  return previous;
}

QRect CTabWnd::PageRect() const { return QRect(0, 0, width(), std::max(0, height() - kStripHeight)); }

CCobroView* CTabWnd::PageOfTab(int index) const {
  if (index == -1) index = m_strip->currentIndex();
  if (index < 0 || index >= m_strip->count()) return nullptr;
  return pageOf(m_strip, index);
}

int CTabWnd::Count() const { return m_strip->count(); }
int CTabWnd::Selected() const { return m_strip->currentIndex(); }

std::vector<int32_t> CTabWnd::PageIds() const {
  std::vector<int32_t> ids;
  for (int i = 0; i < m_strip->count(); ++i) {
    CCobroView* page = pageOf(m_strip, i);
    ids.push_back(page ? page->PageId() : 0);
  }
  return ids;
}

void CTabWnd::CloseTab(int index) {
  if (index < 0 || index >= m_strip->count()) return;
  CCobroView* page = pageOf(m_strip, index);
  // The selection moves only where this says, not where the strip would.
  {
    const QSignalBlocker quiet(m_strip);
    m_strip->removeTab(index);
  }
  if (page) {
    if (m_shown == page) m_shown = nullptr;
    page->Close();
  }
  const int left = m_strip->count();
  const int next = index < left ? index : index - 1;
  if (next >= 0) {
    {
      const QSignalBlocker quiet(m_strip);
      m_strip->setCurrentIndex(next);
    }
    selectionChanged(next);
  }
  if (left == 0) hide();
}

int CTabWnd::CloseSelected() {
  const int index = m_strip->currentIndex();
  if (index >= 0) CloseTab(index);
  return 1;
}

void CTabWnd::AddTextTab(const QString& label) {
  if (label.isEmpty()) return;
  m_strip->addTab(label);
  show();
}

void CTabWnd::SetTabText(CCobroView* page, const QString& text) {
  // Found by its page, not by the index it had: tabs in front may be gone.
  for (int i = 0; i < m_strip->count(); ++i) {
    if (pageOf(m_strip, i) == page) {
      m_strip->setTabText(i, text);
      return;
    }
  }
}

QString CTabWnd::TabText(int index) const { return m_strip->tabText(index); }

QRect CTabWnd::TabRect(int index) const { return m_strip->tabRect(index).translated(m_strip->pos()); }

QRect CTabWnd::CloseZone(const QRect& tab) {
  const int right = tab.x() + tab.width();
  return QRect(right - 16, tab.y(), 16, 14);
}

void CTabWnd::resizeEvent(QResizeEvent*) {
  m_strip->setGeometry(0, std::max(0, height() - kStripHeight), width(), kStripHeight);
  layoutPages();
}

void CTabWnd::layoutPages() {
  for (int i = 0; i < m_strip->count(); ++i)
    if (CCobroView* page = pageOf(m_strip, i)) page->setGeometry(PageRect());
}

void CTabWnd::selectionChanging() {
  if (m_shown) m_shown->hide();
  if (m_selectionCallback) m_selectionCallback(m_selectionUser, m_strip->currentIndex(), 0);
}

void CTabWnd::selectionChanged(int index) {
  selectionChanging();
  m_shown = PageOfTab(index);
  if (m_shown) {
    m_shown->setGeometry(PageRect());
    m_shown->show();
  }
  if (m_selectionCallback) m_selectionCallback(m_selectionUser, index, 1);
  m_strip->update();
}
