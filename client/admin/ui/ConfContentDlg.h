// "会议室设置": the settings and agenda text of the room the user is in,
// asked for at every opening (72/15 for the departments, then 83) and
// shown when the server answers; the chairman changes them with 84 after
// a question. Kept by the window and hidden by "取消". The password edit
// starts empty: the server's answer carries none, and a change with it
// empty keeps the stored password.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <string>

#include "client/admin/AdminLink.h"
#include "common/xmldocs/CConfContentDoc.h"
#include "ui/Prompter.h"
#include "ui/admin/CDatePickerCombo.h"

class ConfContentDlg : public QDialog {
 public:
  ConfContentDlg(AdminLink& link, ui::Prompter& prompter, QWidget* parent = nullptr);

  // Sends 72/15, then 83 for the own room. False when nothing went.
  bool RequestRoomContent();
  // The server's answer, into the controls.
  void ShowRoomSettings(const ConfContentFields& fields);
  void OnModify();
  // True when either text is empty or the end day is at least one day
  // after the begin day; a text that reads as no date is refused.
  static bool IsDateWindowValid(const std::string& begin, const std::string& end);
  // Puts the agenda template into the room text (no control sends it).
  void OnFillTemplate();

  QLineEdit* m_name;          // 1001
  QComboBox* m_needPassword;  // 1021
  QLineEdit* m_password;      // 1108
  QComboBox* m_type;          // 1022
  QComboBox* m_videoLimit;    // 1157
  QComboBox* m_fileLimit;     // 1158
  CDatePickerCombo* m_begin;  // 1016
  CDatePickerCombo* m_end;    // 1017
  QLineEdit* m_attendNum;     // 1006
  QComboBox* m_show;          // 1020
  QComboBox* m_dept;          // 1023
  QPlainTextEdit* m_content;  // 1211

 private:
  AdminLink& m_link;
  ui::Prompter& m_prompter;
};
