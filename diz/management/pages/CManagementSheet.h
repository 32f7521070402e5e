// The administration sheet "会议管理": a list of the pages beside the page
// shown, in this order: users, departments, rooms, room membership, the
// administrator's password. The pages read the database when the sheet is
// made and change it with each button.
#pragma once

#include <QDialog>
#include <QListWidget>
#include <QStackedWidget>

#include "diz/management/pages/CAdminSettingPropertyPage.h"
#include "diz/management/pages/CConferenceRoomSettingPropertyPage.h"
#include "diz/management/pages/CDeptPropertyPage.h"
#include "diz/management/pages/CUserPerMissionPropertyPage.h"
#include "diz/management/pages/CUserRoomPropertyPage.h"

class CManagementSheet : public QDialog {
 public:
  explicit CManagementSheet(pages::PageContext& context, QWidget* parent = nullptr);

  QListWidget* Navigator() const { return m_navigator; }
  QStackedWidget* Pages() const { return m_pages; }
  void ShowPage(int index);

  CUserPerMissionPropertyPage* Users() const { return m_users; }
  CDeptPropertyPage* Depts() const { return m_depts; }
  CConferenceRoomSettingPropertyPage* Rooms() const { return m_rooms; }
  CUserRoomPropertyPage* RoomUsers() const { return m_roomUsers; }
  CAdminSettingPropertyPage* Admin() const { return m_admin; }

 private:
  QListWidget* m_navigator;
  QStackedWidget* m_pages;
  CUserPerMissionPropertyPage* m_users;
  CDeptPropertyPage* m_depts;
  CConferenceRoomSettingPropertyPage* m_rooms;
  CUserRoomPropertyPage* m_roomUsers;
  CAdminSettingPropertyPage* m_admin;
};
