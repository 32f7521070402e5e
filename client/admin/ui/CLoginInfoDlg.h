// The super administrator's page "登录信息": the server's login records
// (who entered which room, online or offline, when), kept by the
// dispatcher from the answers to 24 (the list), 21 (a record added) and 23
// (a record changed), redrawn every 500 ms; added, changed, deleted and
// searched through the server, and exported to a spreadsheet.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>
#include <optional>

#include "client/admin/ui/AdminPageKit.h"
#include "ui/admin/ReportList.h"

class CLoginInfoDlg : public QWidget {
 public:
  explicit CLoginInfoDlg(adminpages::PageContext& context, QWidget* parent = nullptr);

  void OnTimer();
  void OnRecordListClick();
  void OnAddRecord();
  void OnModifyRecord();
  void OnDeleteRecord();
  void OnQuery();
  void OnExportExcel();

  int SelectedLoginId() const { return m_selectedId; }
  int RowsDrawn() const { return m_rowsDrawn; }

  QLineEdit* m_search;          // 1260
  adminui::ReportList* m_list;  // 1102
  QLineEdit* m_user;            // 1257
  QLineEdit* m_room;            // 1259
  QComboBox* m_type;            // 1021
  QLineEdit* m_time;            // 1016
  QTimer* m_timer;

 private:
  // The record of the fields, or nothing after a refusal shown.
  std::optional<LoginInfoRecord> fields();
  void list();

  adminpages::PageContext& m_context;
  int m_selectedId = -1;
  int m_rowsDrawn = 0;
  std::optional<std::string> m_query;  // the search of the last list asked for
};
