// One browser page of the co-browsing frame, shown in one tab: a web view
// with a page of its own and the page's sharing state. A left click in its
// content marks the user's action (seen on the widget that renders it,
// before the page handles the click); a completed navigation goes to the
// frame, which shares it; the title becomes the tab's text.
#pragma once

#include <QPointer>
#include <QWebEngineView>
#include <cstdint>
#include <string>

#include "cobro/CTabWnd.h"
#include "cobro/sync/CobroPageSync.h"

class CMainFrame;
class CCobroPage;

class CCobroView : public QWebEngineView {
 public:
  CCobroView(CMainFrame& frame, int32_t pageId, std::string senderName, bool userInitiated, QWidget* parent);
  ~CCobroView() override;

  CobroPageSync& Sync() { return m_sync; }
  int32_t PageId() const { return m_sync.PageId(); }
  void SetTabWindow(CTabWnd* tabs, int index) {
    m_tabWindow = tabs;
    m_tabIndex = index;
  }
  int TabIndex() const { return m_tabIndex; }

  // A navigation another member made: whatever loads stops, and the page
  // may not read local files from then on.
  void NavigateReceived(const QUrl& url);
  // The tab closed: the page stops, reports nothing more, and goes once the
  // events on the stack have returned.
  void Close();
  // Text size, level 0 (smallest) to 4.
  int TextSizeLevel() const { return m_textSizeLevel; }
  void SetTextSizeLevel(int level);
  // The tab's text as last set from the title.
  const QString& TabText() const { return m_tabText; }

  // From the page.
  void OnBeforeNavigate();
  QWebEnginePage* OnNewWindow();

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void onLoadFinished();
  void onTitleChanged(const QString& title);
  void watch(QObject* child);

  CMainFrame& m_frame;
  CCobroPage* m_page;
  CobroPageSync m_sync;
  QPointer<CTabWnd> m_tabWindow;
  int m_tabIndex = 0;
  int m_textSizeLevel = 2;
  QString m_tabText;
};
