// The history dialog "历史消息": the current user's stored lines, newest
// first, each wrapped over as many lines as it needs; "删除" removes the
// chosen line, "删除全部消息" all of them, each after a question.
#pragma once

#include <QDialog>

class CChatHistory;
class CMultiLineListBox;

namespace ui {
class Prompter;
}

class CMoreMsgDlg : public QDialog {
 public:
  CMoreMsgDlg(CChatHistory& history, ui::Prompter& prompter, QWidget* parent = nullptr);
  CMultiLineListBox* List() const { return m_list; }

  void OnDelete();
  void OnDeleteAll();

 private:
  CChatHistory& m_history;
  ui::Prompter& m_prompter;
  CMultiLineListBox* m_list;
};
