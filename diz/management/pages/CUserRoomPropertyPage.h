// The page "会议室指定用户" of the server's administration sheet: binds
// users to a room, so that a bound user enters that room straight after
// his log-in. Only rooms valid today are offered; each binding is stored
// at once. Rows that are selected or ticked are added; only ticked rows
// are removed.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QWidget>

#include "diz/management/pages/PageKit.h"

class CUserRoomPropertyPage : public QWidget {
 public:
  explicit CUserRoomPropertyPage(pages::PageContext& context, QWidget* parent = nullptr);

  // Reads rooms, departments and users again, keeping the chosen room and
  // department where they are still there: runs whenever the page is
  // shown, so that what the sheet's other pages added is offered.
  void Refresh();
  void LoadValidRooms();
  void LoadUsersOfDept(int32_t dept);
  void LoadRoomUsers(int32_t room);
  void LoadDepartments();
  void OnDeptSelChange();
  void OnRoomSelChange();
  void OnAddRoomUsers();
  void OnRemoveRoomUsers();

  pages::ReportList* UserList() const { return m_users; }
  pages::ReportList* RoomUserList() const { return m_roomUsers; }
  QComboBox* DeptBox() const { return m_dept; }
  QComboBox* RoomBox() const { return m_room; }
  QCheckBox* AllUsersBox() const { return m_allUsers; }
  QCheckBox* AllRoomUsersBox() const { return m_allRoomUsers; }
  int32_t ChosenRoomId() const { return m_roomId; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  struct Row {
    int32_t id;
    std::string name;
  };
  void showRoomUsers();

  pages::PageContext& m_context;
  QComboBox* m_dept;
  QComboBox* m_room;
  pages::ReportList* m_users;
  pages::ReportList* m_roomUsers;
  QCheckBox* m_allUsers;
  QCheckBox* m_allRoomUsers;
  std::vector<Row> m_userRows;
  std::vector<Row> m_roomUserRows;
  std::vector<Row> m_roomRows;
  std::vector<DeptRecord> m_depts;
  int32_t m_roomId = 0;
  int32_t m_deptId = 0;
};
