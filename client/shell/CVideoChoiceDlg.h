// The chairman's choice of whose videos this window shows:
//   CChairManVideoDlg (282) up to 25 members at once, in the split that
//   fits them, not synchronised to the room;
//   CTurnVideoDlg (207) members whose videos take turns, a number per step,
//   a step every given number of seconds;
//   CTurnVideoFastDlg (314) both of these below, and above them the marks of
//   up to three members whose audio and three whose video the whole room
//   follows.
// All three list the members whose camera is present (the member list's
// order reversed), checked when chosen before; a selection or a polling
// runs in the main window after its dialog has closed and is stopped from
// the same dialog.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "client/core/MeetingState.h"
#include "client/protocol/VideoDialogRules.h"

class CQuickList;
class CVideoConferenceMainFrame;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
namespace ui {
class Prompter;
}

class CVideoChoiceDlg : public QDialog {
 public:
  // The names chosen: every row checked or selected, each once.
  std::vector<std::string> Collect() const;
  QTableWidget* List() const { return m_list; }

 protected:
  CVideoChoiceDlg(CVideoConferenceMainFrame& frame, ui::Prompter& prompter, videodialogs::Dialog kind,
                  int columnWidth, QWidget* parent);
  // The polling controls: videos per step, period, the first window left
  // out; "开始" and "停止".
  QLayout* makePollingControls();
  // A refusal's message; false when the press goes no further (the dialog
  // closed when the refusal says so).
  bool accepted(const videodialogs::Verdict& verdict);
  // The lower part of the dialogs' presses.
  bool startSelection();
  bool startPolling();
  // The running one stops, polling first; false when none ran.
  bool stopRunning();

  CVideoConferenceMainFrame& m_frame;
  ui::Prompter& m_prompter;
  videodialogs::Dialog m_kind;
  QTableWidget* m_list = nullptr;
  QCheckBox* m_all = nullptr;
  QCheckBox* m_subtitles = nullptr;
  QComboBox* m_perStep = nullptr;
  QLineEdit* m_period = nullptr;
  QCheckBox* m_skipFirst = nullptr;
  QPushButton* m_start = nullptr;
  QPushButton* m_stop = nullptr;

 private:
  void selectAll(bool on);
};

class CChairManVideoDlg : public CVideoChoiceDlg {
 public:
  CChairManVideoDlg(CVideoConferenceMainFrame& frame, ui::Prompter& prompter, QWidget* parent = nullptr);
};

class CTurnVideoDlg : public CVideoChoiceDlg {
 public:
  CTurnVideoDlg(CVideoConferenceMainFrame& frame, ui::Prompter& prompter, QWidget* parent = nullptr);
};

class CTurnVideoFastDlg : public CVideoChoiceDlg {
 public:
  CTurnVideoFastDlg(CVideoConferenceMainFrame& frame, ui::Prompter& prompter, QWidget* parent = nullptr);
  CQuickList* Marks() const { return m_marks; }
  const std::vector<UserListEntry>& Copy() const { return m_copy; }
  // A click on a mark cell of list 1103 (column 1 audio, 2 video).
  void ToggleMark(int row, int column);

 private:
  void start();
  void pollingChosen(bool polling);

  std::vector<UserListEntry> m_copy;  // the member list as the marks change it
  CQuickList* m_marks = nullptr;
  QComboBox* m_mode = nullptr;
};
