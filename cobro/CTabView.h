// The co-browsing frame's client area: it holds the tab strip with the
// pages, fills it, and makes the pages.
#pragma once

#include <QWidget>
#include <cstdint>
#include <string>

class CCobroView;
class CMainFrame;
class CTabWnd;

class CTabView : public QWidget {
 public:
  CTabView(CMainFrame& frame, QWidget* parent);

  // A new page as the last tab, selected; null when none could be made.
  CCobroView* NewPage(int32_t pageId, std::string senderName, bool userInitiated);
  // -1: the selected tab.
  CCobroView* PageAt(int index) const;
  CTabWnd* Tabs() const { return m_tabs; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  CMainFrame& m_frame;
  CTabWnd* m_tabs;
};
