// The web page behind one co-browsing tab: it tells its view when a main
// frame navigation begins (never refusing it), asks the view before it lets
// a pop-up open, and keeps the page's console to itself (no script error is
// shown or logged).
#pragma once

#include <QWebEnginePage>

class CCobroView;

class CCobroPage : public QWebEnginePage {
 public:
  CCobroPage(CCobroView& view, QWebEngineProfile* profile);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {
  }

 private:
  CCobroView& m_view;
};
