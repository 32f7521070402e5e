// The tab strip of the co-browsing frame, at the bottom of the page area:
// one tab per page, its text drawn in the strip's colour, closed from the
// 16 x 14 zone at its top-right corner or by a double click. The strip is
// hidden while it has no tab. It owns its pages as child widgets.
#pragma once

#include <QWidget>
#include <cstdint>
#include <vector>

class CCobroView;
class QTabBar;

class CTabWnd : public QWidget {
 public:
  static constexpr int kStripHeight = 22;
  // Text and band colour RGB(100, 50, 100).
  static const QColor kStripColour;

  explicit CTabWnd(QWidget* parent);

  // False when the page has no widget. Adds it as the last tab (shown when
  // it is the first); `label` null: the page's own title.
  bool AddPage(CCobroView* page, const QString* label, uint8_t userByte);
  // The previously selected index.
  int Select(int index);
  QRect PageRect() const;
  // -1: the selected tab; null when there is no such tab.
  CCobroView* PageOfTab(int index) const;
  int Count() const;
  int Selected() const;
  std::vector<int32_t> PageIds() const;
  // Closes tab `index`: its page goes, and the tab now at `index` (else the
  // one before) is selected.
  void CloseTab(int index);
  // The host's entry (no part of the system sends it): closes the selected
  // tab; 1 also when none is selected.
  int CloseSelected();
  void AddTextTab(const QString& label);
  void SetTabText(CCobroView* page, const QString& text);
  QString TabText(int index) const;
  // The strip's rectangle of a tab, in this widget's coordinates.
  QRect TabRect(int index) const;
  // x from right - 16 up to right, y from top up to top + 14, where right is
  // the first column past the tab.
  static QRect CloseZone(const QRect& tab);

  // Non-zero: the strip is white, else it carries its band; seen at the next
  // paint.
  void SetColourFlag(uint8_t flag) { m_colourFlag = flag; }
  uint8_t ColourFlag() const { return m_colourFlag; }

  using SelectionCallback = void (*)(intptr_t user, int index, int shown);
  void SetSelectionCallback(SelectionCallback callback, intptr_t user) {
    m_selectionCallback = callback;
    m_selectionUser = user;
  }

  QTabBar* Strip() const { return m_strip; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void selectionChanging();
  void selectionChanged(int index);
  void layoutPages();

  QTabBar* m_strip;
  uint8_t m_colourFlag = 0;
  CCobroView* m_shown = nullptr;
  SelectionCallback m_selectionCallback = nullptr;
  intptr_t m_selectionUser = 0;
};
