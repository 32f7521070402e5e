#include "cobro/CCobroPage.h"

#include "cobro/CCobroView.h"

CCobroPage::CCobroPage(CCobroView& view, QWebEngineProfile* profile)
    : QWebEnginePage(profile, &view), m_view(view) {}

bool CCobroPage::acceptNavigationRequest(const QUrl&, NavigationType, bool isMainFrame) {
  if (isMainFrame) m_view.OnBeforeNavigate();
  return true;
}

QWebEnginePage* CCobroPage::createWindow(WebWindowType) { return m_view.OnNewWindow(); }
