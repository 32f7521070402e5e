// The main window's room commands and small dialogs: the approval of the
// waiting room (33146) with its list from the dispatcher (1281), the about
// box (32897), the stopwatch (33127), the network class (40001), the message box (1245) and the
// progress window (1247).
#include "client/core/MeetingDispatcher.h"
#include "client/media/video/MediaHost.h"
#include "client/shell/CAnswerWaitingRoomDlg.h"
#include "client/shell/CRoomDialogs.h"
#include "client/shell/CVideoConferenceMainFrame.h"
#include "ui/MessageWindow.h"

void CVideoConferenceMainFrame::registerRoomCommands() {
  SetCommandHandler(Command::WaitingRoom, [this] { OpenWaitingRoomDialog(); });
  SetCommandHandler(Command::About, [this] { OpenAboutDialog(); });
  SetCommandHandler(Command::Stopwatch, [this] { ShowStopwatch(); });
  SetCommandHandler(Command::NetworkSettings, [this] {
    auto* dialog = new CSelectNetWorkDlg(m_settings, {}, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
  });
  m_window.On(wm::kShowMessageBox, [this](ui::Message& m) {
    // A text, or a caption and a text (the media engines').
    if (const auto* box = m.Payload<MessageBoxText>())
      ShowMessageBoxEx(box->caption, box->text);
    else if (const auto* text = m.Payload<std::string>())
      ShowMessageBoxEx({}, *text);
    return intptr_t{1};
  });
  m_window.On(wm::kShowProgress, [this](ui::Message&) {
    ShowProgress();
    return intptr_t{1};
  });
}

void CVideoConferenceMainFrame::unregisterRoomMessages() {
  for (uint32_t id : {wm::kShowMessageBox, wm::kShowProgress})
    m_window.On(id, [](ui::Message&) { return intptr_t{0}; });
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

CAboutDlg* CVideoConferenceMainFrame::OpenAboutDialog() {
  if (!m_about) {
    m_about = new CAboutDlg(this);
    m_about->setAttribute(Qt::WA_DeleteOnClose);
  }
  m_about->open();
  return m_about;
}

CTimerControl* CVideoConferenceMainFrame::ShowStopwatch() {
  if (!m_stopwatch) m_stopwatch = new CTimerControl(this);
  m_stopwatch->show();
  m_stopwatch->raise();
  return m_stopwatch;
}

CMessageBoxEx* CVideoConferenceMainFrame::ShowMessageBoxEx(const std::string& caption,
                                                           const std::string& text) {
  // Without an owner, as the box is made; it goes with the window.
  auto* box = new CMessageBoxEx;
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->SetText(caption.empty() ? "提示" : caption, text);
  connect(this, &QObject::destroyed, box, [box] { delete box; });
  std::erase_if(m_messageBoxes, [](const QPointer<CMessageBoxEx>& b) { return b.isNull(); });
  m_messageBoxes.emplace_back(box);
  box->setWindowModality(Qt::ApplicationModal);
  box->show();
  return box;
}

std::vector<CMessageBoxEx*> CVideoConferenceMainFrame::MessageBoxes() const {
  std::vector<CMessageBoxEx*> out;
  for (const auto& b : m_messageBoxes)
    if (b && b->isVisible()) out.push_back(b);
  return out;
}

CGrogDlg* CVideoConferenceMainFrame::ShowProgress() {
  if (!m_progress) m_progress = new CGrogDlg(this);
  m_progress->show();
  return m_progress;
}
