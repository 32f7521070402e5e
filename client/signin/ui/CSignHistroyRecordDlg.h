// The history "历史签到记录" (page 326): the room's sign-ins from the last
// list reply, redrawn every 500 ms when their number differs from the rows
// shown; a row's names and content; clearing the room's history on the
// server; and the export of the history to a spreadsheet file. Window
// thread.
#pragma once

#include <QTimer>
#include <QWidget>
#include <string>
#include <vector>

#include "common/xmldocs/CSignDoc.h"

class CoreSignInLink;
class QLineEdit;
class QPushButton;
class QTableWidget;
namespace ui {
class Prompter;
}

class CSignHistroyRecordDlg : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kTimerMs = 500;
  static constexpr const char* kFileName = "SignInfo.xlsx";

  CSignHistroyRecordDlg(CoreSignInLink& link, ui::Prompter& prompter, QWidget* parent = nullptr);

  QTableWidget* m_list;   // 1257
  QLineEdit* m_content;   // 1258
  QLineEdit* m_names;     // 1259
  QPushButton* m_clear;   // 1000 "清空历史记录"
  QPushButton* m_export;  // 1262 "导出数据"

  int Shown() const { return m_shown; }
  void RequestHistory();

 public slots:
  void OnTimer();
  void OnClickList();
  void OnClear();
  void OnExport();

 private:
  CoreSignInLink& m_link;
  ui::Prompter& m_prompter;
  QTimer m_timer;
  int m_shown = 0;
};
