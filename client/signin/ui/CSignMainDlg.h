// The chairman's sign-in dialog "会议签到" (dialog 327): a sheet with the
// start page, the live list and the history. Kept by the main window from
// its first opening; closing hides it. Window thread.
#pragma once

#include <QDialog>

class CSignHistroyRecordDlg;
class CSignRecordDlg;
class CSignStart;
class CoreSignInLink;
class QTabWidget;
class SignInState;
namespace ui {
class Prompter;
}

class CSignMainDlg : public QDialog {
  Q_OBJECT

 public:
  CSignMainDlg(SignInState& state, CoreSignInLink& link, ui::Prompter& prompter, QWidget* parent = nullptr);

  // The history page asks for the room's sign-ins.
  void RequestSignHistory();

  QTabWidget* m_sheet;
  CSignStart* m_start;
  CSignRecordDlg* m_record;
  CSignHistroyRecordDlg* m_history;
};
