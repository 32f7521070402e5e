// The main window's room commands: the approval of the waiting room (33146)
// and its list from the dispatcher (1281).
#include "client/protocol/MeetingDispatcher.h"
#include "client/shell/CAnswerWaitingRoomDlg.h"
#include "client/shell/CVideoConferenceMainFrame.h"

void CVideoConferenceMainFrame::registerRoomCommands() {
  SetCommandHandler(33146, [this] { OpenWaitingRoomDialog(); });
}

CAnswerWaitingRoomDlg* CVideoConferenceMainFrame::OpenWaitingRoomDialog() {
  if (m_waitingRoomDlg) {
    m_waitingRoomDlg->raise();
    return m_waitingRoomDlg;
  }
  CAnswerWaitingRoomDlg::Hooks hooks;
  hooks.waiting = [this] {
    std::vector<std::string> names;
    for (const WaitingEntry& e : m_core->State().WaitingList()) names.push_back(e.name);
    return names;
  };
  hooks.query = [this] { m_core->Dispatcher().SendWaitingListQuery(); };
  hooks.refresh = [this] { m_core->Dispatcher().RefreshWaitingList(); };
  hooks.answer = [this](const std::vector<std::string>& names, bool admit) {
    m_core->Dispatcher().AnswerWaiting(names, admit);
  };
  // Closed, the window forgets it: later end records go nowhere.
  m_waitingRoomDlg = new CAnswerWaitingRoomDlg(std::move(hooks), this);
  m_waitingRoomDlg->setAttribute(Qt::WA_DeleteOnClose);
  m_waitingRoomDlg->open();
  return m_waitingRoomDlg;
}

void CVideoConferenceMainFrame::WaitingListReady() {
  if (m_waitingRoomDlg) m_waitingRoomDlg->OnWaitingListReady();
}
