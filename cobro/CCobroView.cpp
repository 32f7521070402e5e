#include "cobro/CCobroView.h"

#include <QChildEvent>
#include <QMouseEvent>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <algorithm>

#include "cobro/CCobroPage.h"
#include "cobro/CMainFrame.h"
#include "cobro/CTabWnd.h"
#include "cobro/CobroFrames.h"
#include "cobro/sync/CobroFrameSync.h"
#include "kernel/CZqKernel_String.h"

CCobroView::CCobroView(CMainFrame& frame, int32_t pageId, std::string senderName, bool userInitiated,
                       QWidget* parent)
    : QWebEngineView(parent),
      m_frame(frame),
      m_page(new CCobroPage(*this, QWebEngineProfile::defaultProfile())),
      m_sync(pageId, std::move(senderName), userInitiated, frame.Clock()) {
  setPage(m_page);
  connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool) { onLoadFinished(); });
  connect(m_page, &QWebEnginePage::titleChanged, this, &CCobroView::onTitleChanged);
  for (QObject* child : children()) watch(child);
}

CCobroView::~CCobroView() {
  // The page, a child, outlives the view's own destructor (which still uses
  // it) but must report nothing to a view half gone.
  disconnect(m_page, nullptr, this, nullptr);
}

void CCobroView::NavigateReceived(const QUrl& url) {
  stop();
  m_page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  m_page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  setUrl(url);
}

void CCobroView::Close() {
  disconnect(m_page, nullptr, this, nullptr);
  stop();
  hide();
  deleteLater();
}

void CCobroView::SetTextSizeLevel(int level) {
  m_textSizeLevel = std::clamp(level, 0, cobro::kTextSizeLevels - 1);
  setZoomFactor(cobro::TextSizeFactor(m_textSizeLevel));
}

void CCobroView::OnBeforeNavigate() { m_sync.NavigationBegan(); }

QWebEnginePage* CCobroView::OnNewWindow() {
  if (!m_sync.NewWindowRequested()) {
    cobro::Log("pop-up without a click in the page refused");
    return nullptr;
  }
  CCobroView* page = m_frame.NewUserPage();
  return page ? page->page() : nullptr;
}

void CCobroView::onLoadFinished() { m_frame.PageNavigateComplete(*this, url()); }

void CCobroView::onTitleChanged(const QString& title) {
  if (!m_tabWindow) return;
  const std::string ansi = CZqKernel_String::UTF82AnsiLossy(title.toStdString());
  m_tabText = QString::fromStdString(CZqKernel_String::Ansi2UTF8Lossy(cobro::TabLabel(ansi)));
  m_tabWindow->SetTabText(this, m_tabText);
}

void CCobroView::watch(QObject* child) {
  if (child && child->isWidgetType()) child->installEventFilter(this);
}

bool CCobroView::event(QEvent* e) {
  // The widget that renders the page comes and goes with the page's
  // process; every one of them is watched.
  if (e->type() == QEvent::ChildAdded || e->type() == QEvent::ChildPolished)
    watch(static_cast<QChildEvent*>(e)->child());
  return QWebEngineView::event(e);
}

bool CCobroView::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
    m_sync.Clicked();
  }
  return QWebEngineView::eventFilter(watched, e);
}
