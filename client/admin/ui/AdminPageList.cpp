#include "client/admin/ui/AdminPageList.h"

#include "client/admin/ui/CConfManager.h"
#include "client/admin/ui/CDeptPropertyPage.h"
#include "client/admin/ui/CLoginInfoDlg.h"
#include "client/admin/ui/CSupperManagerSetting.h"

AdminPageList AdminPageList::Standard() {
  AdminPageList list;
  list.SetMaker(AdminPage::Departments, [](adminpages::PageContext& c) { return new CDeptPropertyPage(c); });
  list.SetMaker(AdminPage::Rooms, [](adminpages::PageContext& c) { return new CConfManager(c); });
  list.SetMaker(AdminPage::Settings, [](adminpages::PageContext& c) { return new CSupperManagerSetting(c); });
  list.SetMaker(AdminPage::LoginRecords, [](adminpages::PageContext& c) { return new CLoginInfoDlg(c); });
  return list;
}

std::vector<AdminPage> AdminPageList::Order(AdminConsoleKind kind) {
  if (kind == AdminConsoleKind::DeptManager)
    return {AdminPage::UserAccounts, AdminPage::Rooms, AdminPage::RoomMembership};
  return {AdminPage::UserAccounts,   AdminPage::Departments, AdminPage::Rooms,
          AdminPage::RoomMembership, AdminPage::Settings,    AdminPage::LoginRecords};
}

QWidget* AdminPageList::Make(AdminPage page, adminpages::PageContext& context) const {
  auto it = m_makers.find(page);
  return it == m_makers.end() ? nullptr : it->second(context);
}
