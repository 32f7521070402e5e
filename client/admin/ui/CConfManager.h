// The console's page "会议室管理": the server's rooms, listed from the
// dispatcher's room list every 500 ms, added, changed and deleted through
// the server (72/4, 6, 5; the lists with 7 and 15). A department manager's
// rooms are those of his department, which every room he sends carries.
// Passwords are never listed: the field starts empty, and a room sent
// with an empty one keeps the password the server has.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include "client/admin/ui/AdminPageKit.h"
#include "ui/admin/CDatePickerCombo.h"
#include "ui/admin/ReportList.h"

class CConfManager : public QWidget {
 public:
  explicit CConfManager(adminpages::PageContext& context, QWidget* parent = nullptr);

  void OnTimer();
  void OnListClick();
  void OnAdd();
  void OnModify();
  void OnDelete();
  static bool CheckRoomDates(const std::string& begin, const std::string& end);

  int SelectedRoomId() const { return m_selectedId; }
  int RowsShown() const { return m_rowsShown; }

  adminui::ReportList* m_list;  // 1102
  QLineEdit* m_name;            // 1001
  QComboBox* m_needPassword;    // 1021
  QLineEdit* m_password;        // 1108
  QComboBox* m_type;            // 1022
  QComboBox* m_videoLimit;      // 1157
  QComboBox* m_fileLimit;       // 1158
  CDatePickerCombo* m_begin;    // 1016 with 1237
  CDatePickerCombo* m_end;      // 1017 with 1002
  QLineEdit* m_attendance;      // 1006
  QComboBox* m_dept;            // 1023
  QComboBox* m_visibility;      // 1020
  QLineEdit* m_manager;         // 1251
  QTimer* m_timer;

 private:
  // The room of the fields, or nothing after a refusal shown to the user.
  std::optional<RoomRecord> fields(bool adding);

  adminpages::PageContext& m_context;
  int m_selectedId = -1;
  int m_rowsShown = 0;
};
