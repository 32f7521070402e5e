// The page "会议室管理" of the server's administration sheet: the rooms,
// listed, added, changed and deleted on the server's database. Room
// passwords are never shown; a change with the password edit empty keeps
// the stored one. Dates left "无限制" are stored as no date.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QWidget>
#include <mutex>

#include "diz/management/pages/PageKit.h"
#include "ui/admin/CDatePickerCombo.h"

class CConferenceRoomSettingPropertyPage : public QWidget {
 public:
  explicit CConferenceRoomSettingPropertyPage(pages::PageContext& context, QWidget* parent = nullptr);

  void LoadDepartments();
  void LoadRooms();
  void OnListClick();
  void OnAdd();
  void OnModify();
  void OnDelete();

  pages::ReportList* List() const { return m_list; }
  QLineEdit* NameEdit() const { return m_name; }
  QComboBox* PasswordNeedBox() const { return m_needPassword; }
  QLineEdit* PasswordEdit() const { return m_password; }
  QComboBox* NetworkBox() const { return m_network; }
  QComboBox* VideoLimitBox() const { return m_videoLimit; }
  QComboBox* FileLimitBox() const { return m_fileLimit; }
  CDatePickerCombo* BeginBox() const { return m_begin; }
  CDatePickerCombo* EndBox() const { return m_end; }
  QLineEdit* AttendanceEdit() const { return m_attendance; }
  QComboBox* VisibilityBox() const { return m_visibility; }
  QComboBox* DeptBox() const { return m_dept; }
  QLineEdit* ManagerEdit() const { return m_manager; }
  int SelectedRoomId() const { return m_selectedId; }

 private:
  QStringList rowTexts(const RoomRecord& r) const;
  // The fields as a room; false (after its box) when a check refuses them.
  bool readFields(RoomRecord& r, bool adding);

  pages::PageContext& m_context;
  pages::ReportList* m_list;
  QLineEdit* m_name;
  QComboBox* m_needPassword;
  QLineEdit* m_password;
  QComboBox* m_network;
  QComboBox* m_videoLimit;
  QComboBox* m_fileLimit;
  CDatePickerCombo* m_begin;
  CDatePickerCombo* m_end;
  QLineEdit* m_attendance;
  QComboBox* m_visibility;
  QComboBox* m_dept;
  QLineEdit* m_manager;
  std::vector<RoomRecord> m_rooms;
  std::vector<DeptRecord> m_depts;
  int m_selectedId = -1;
};
