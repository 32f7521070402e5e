// The editing of a vote "投票" (dialog 236): the content, single or multiple
// choice, named or anonymous, and the options on an in-place editing list,
// labelled afresh from "A" at every opening. Saving checks in order, asks,
// and sends the new vote (0) or the edited one (2, options with id "-1" and
// the vote's id, so the server replaces them). Window thread.
#pragma once

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "common/xmldocs/CVoteDoc.h"

class CEditListCtrl;
class QCheckBox;
class QLineEdit;
class QPushButton;
class VoteRequests;
namespace ui {
class Prompter;
}

class CvoteDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kTooLong = "投票的内容和选项太长，无法发送，请减少选项或缩短文字";

  // `editing`: the vote edited (copied), or null for a new one.
  CvoteDlg(VoteRequests& requests, ui::Prompter& prompter, const VoteInfo* editing,
           QWidget* parent = nullptr);

  QCheckBox* m_multi;        // 1098 "多选"
  QCheckBox* m_named;        // 1099 "是否记名投票"
  QLineEdit* m_content;      // 1172
  QPushButton* m_add;        // 1168 "+"
  QPushButton* m_remove;     // 1169 "-"
  CEditListCtrl* m_options;  // 1102
  QPushButton* m_ok;         // 1 "确定"
  QPushButton* m_cancel;     // 2 "取消"

  int Rows() const { return m_rows; }
  char NextLabel() const { return m_label; }

 public slots:
  void OnAdd();
  void OnRemove();
  void OnSave();

 private:
  void addRow(const std::string& value);
  std::vector<std::string> optionTexts() const;

  VoteRequests& m_requests;
  ui::Prompter& m_prompter;
  std::optional<VoteInfo> m_editing;
  char m_label = 'A';
  int m_rows = 0;
};
