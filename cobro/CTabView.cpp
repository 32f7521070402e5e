#include "cobro/CTabView.h"

#include "cobro/CCobroView.h"
#include "cobro/CTabWnd.h"

CTabView::CTabView(CMainFrame& frame, QWidget* parent)
    : QWidget(parent), m_frame(frame), m_tabs(new CTabWnd(this)) {}

CCobroView* CTabView::NewPage(int32_t pageId, std::string senderName, bool userInitiated) {
  auto* page = new CCobroView(m_frame, pageId, std::move(senderName), userInitiated, this);
  page->hide();
  page->SetTabWindow(m_tabs, m_tabs->Count());
  if (!m_tabs->AddPage(page, nullptr, 0)) {
    delete page;
    return nullptr;
  }
  m_tabs->Select(m_tabs->Count() - 1);
  return page;
}

CCobroView* CTabView::PageAt(int index) const { return m_tabs->PageOfTab(index); }

void CTabView::resizeEvent(QResizeEvent*) { m_tabs->setGeometry(rect()); }
