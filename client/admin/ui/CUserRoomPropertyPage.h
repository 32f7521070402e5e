// The consoles' page "会议室指定用户": a user assigned to a room enters it
// straight after logging in. The left list holds the users of the chosen
// department (72/16), the right one the users of the chosen room (72/17);
// ticked or selected users on the left are assigned (72/18), ticked ones
// on the right taken out (18 with room 0). The rooms offered are those
// valid today (72/7 with byte 41 = 1), a list of their own, so the room
// page's list keeps every room. Redrawn every 500 ms from the lists the
// dispatcher keeps.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QTimer>
#include <QWidget>

#include "client/admin/ui/AdminPageKit.h"
#include "ui/admin/ReportList.h"

class CUserRoomPropertyPage : public QWidget {
 public:
  explicit CUserRoomPropertyPage(adminpages::PageContext& context, QWidget* parent = nullptr);

  void OnTimer();
  void OnDeptSelChange();
  void OnRoomSelChange();
  void OnAddRoomUsers();
  void OnRemoveRoomUsers();
  void OnSelectAllUsers();
  void OnSelectAllRoomUsers();

  // 0: no room chosen.
  int ChosenRoomId() const { return m_roomId; }

  QComboBox* m_dept;                 // 1018
  QComboBox* m_room;                 // 1011
  adminui::ReportList* m_users;      // 1102
  adminui::ReportList* m_roomUsers;  // 1000
  QCheckBox* m_allUsers;             // 1012
  QCheckBox* m_allRoomUsers;         // 1013
  QTimer* m_timer;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void requestUsersOfDept(int32_t dept);
  void requestRoomUsers();

  adminpages::PageContext& m_context;
  int m_roomId = 0;
  bool m_shown = false;
};
