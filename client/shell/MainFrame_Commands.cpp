// The menus from the command table, the handlers by command id and the
// states the table's rules give (refreshed when a menu opens and when
// the facts change).
#include <QMenu>
#include <QMenuBar>

#include "client/settings/CClientSettings.h"
#include "client/shell/CLocalVideoView.h"
#include "client/shell/CVideoConferenceMainFrame.h"

void CVideoConferenceMainFrame::createMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("Menu Bar");
  QMenu* menus[kMainMenuCount] = {};
  for (size_t i = 0; i < kMainMenuCount; ++i) {
    menus[i] = bar->addMenu(QString::fromUtf8(MenuTitle(static_cast<CommandMenu>(i))));
    menus[i]->setObjectName(QString("menu%1").arg(i));
    connect(menus[i], &QMenu::aboutToShow, this, [this] { RefreshCommandStates(); });
  }
  for (const CommandRow& row : Commands()) {
    if (row.menu == CommandMenu::Tray) continue;
    QAction* action = menus[static_cast<size_t>(row.menu)]->addAction(QString::fromUtf8(row.text));
    action->setObjectName(QString::number(row.id));
    connect(action, &QAction::triggered, this, [this, id = row.id] { RunCommand(id); });
    m_actions[row.id] = action;
  }

  SetCommandHandler(Command::RestoreFromTray, [this] { OnRestoreFromTray(); });
  SetCommandHandler(Command::RequestSpeak, [this] { OnRequestSpeak(); });
  SetCommandHandler(Command::RequestChairman, [this] { OnRequestChairman(); });
  SetCommandHandler(Command::Exit, [this] { OnClose(); });
  // CTRL+ALT+W: into the tray, then the region capture where it exists.
  SetCommandHandler(kHotKeyScreenCapture, [this] {
    HideToTray();
    if (auto it = m_commandHandlers.find(32975); it != m_commandHandlers.end() && it->second) it->second();
  });
  registerRoomCommands();
  RefreshCommandStates();
}

void CVideoConferenceMainFrame::SetCommandHandler(int id, std::function<void()> handler) {
  m_commandHandlers[id] = std::move(handler);
  RefreshCommandStates();
}

bool CVideoConferenceMainFrame::RunCommand(int id) {
  auto it = m_commandHandlers.find(id);
  if (it == m_commandHandlers.end() || !it->second) return false;
  if (const CommandRow* row = FindCommand(id); row && !StateOf(*row, true, Facts()).enabled) return false;
  // The handler may close the window: run a copy.
  const std::function<void()> handler = it->second;
  handler();
  return true;
}

CommandFacts CVideoConferenceMainFrame::Facts() const {
  CommandFacts f;
  if (m_core) {
    f.chairman = m_core->State().IsChairman();
    f.autoVideoSync = m_core->State().AutoVideoSync();
  }
  f.conferenceMode = m_conferenceMode;
  f.maySpeak = m_isSpeaking;
  f.dualMonitor = m_dualScreen;
  f.ptzToolbarShown = m_localView && m_localView->IsPtzBarShown();
  f.meetingLocked = m_meetingLocked;
  f.autoRun = m_settings.GetIsAutoRun() != 0;
  f.roomUsesWaitingRoom = m_login.roomAccessMode == "2" || m_login.roomAccessMode == "3";
  f.localRecording = m_localRecorder && m_localRecorder->Recording();
  f.screenRecording = m_screenRecorder && m_screenRecorder->Recording();
  f.voiceActivation = m_voiceActivation;
  return f;
}

void CVideoConferenceMainFrame::RefreshCommandStates() {
  const CommandFacts facts = Facts();
  for (auto& [id, action] : m_actions) {
    const CommandRow* row = FindCommand(id);
    if (!row) continue;
    const auto handler = m_commandHandlers.find(id);
    const CommandState s = StateOf(*row, handler != m_commandHandlers.end() && handler->second, facts);
    action->setEnabled(s.enabled);
    action->setCheckable(s.checkable);
    if (s.checkable) action->setChecked(s.checked);
    if (s.text) action->setText(QString::fromStdString(*s.text));
  }
}

QAction* CVideoConferenceMainFrame::CommandAction(int id) const {
  auto it = m_actions.find(id);
  return it == m_actions.end() ? nullptr : it->second;
}
