#include "client/admin/ui/CUserAndConfManager.h"

CUserAndConfManager::CUserAndConfManager(const AdminPageList& pages, adminpages::PageContext context,
                                         QWidget* parent)
    : QDialog(parent), m_context(context) {
  setObjectName("257");
  setWindowTitle("会议管理");
  m_sheet = new QTabWidget(this);
  for (AdminPage page :
       {AdminPage::UserAccounts, AdminPage::Departments, AdminPage::Rooms, AdminPage::Settings})
    if (QWidget* made = pages.Make(page, m_context)) m_sheet->addTab(made, made->windowTitle());
  // At the top-left corner, in its own size.
  m_sheet->move(0, 0);
  m_sheet->adjustSize();
  resize(m_sheet->size());
}
