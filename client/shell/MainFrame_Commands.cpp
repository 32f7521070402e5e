// The menus from the command table, the handlers by command id and the
// states the table's rules give (refreshed when a menu opens and when
// the facts change).
#include <QMenu>
#include <QMenuBar>
#include <map>
#include <string>

#include "client/commands/FrameDevices.h"
#include "client/settings/CClientSettings.h"
#include "client/shell/CLocalVideoView.h"
#include "client/shell/CVideoConferenceMainFrame.h"
#include "client/shell/CVideoConferenceVideoView.h"
#include "client/shell/FrameDialogs.h"
#include "client/shell/rules/ShellServices.h"

void CVideoConferenceMainFrame::createMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("Menu Bar");
  QMenu* menus[kMainMenuCount] = {};
  for (size_t i = 0; i < kMainMenuCount; ++i) {
    menus[i] = bar->addMenu(QString::fromUtf8(MenuTitle(static_cast<CommandMenu>(i))));
    menus[i]->setObjectName(QString("menu%1").arg(i));
    connect(menus[i], &QMenu::aboutToShow, this, [this] { RefreshCommandStates(); });
  }
  std::map<std::string, QMenu*> groups;
  for (const CommandRow& row : Commands()) {
    if (row.menu == CommandMenu::Tray) continue;
    QMenu* menu = menus[static_cast<size_t>(row.menu)];
    if (row.group) {
      QMenu*& group = groups[row.group];
      if (!group) {
        group = menu->addMenu(QString::fromUtf8(row.group));
        connect(group, &QMenu::aboutToShow, this, [this] { RefreshCommandStates(); });
      }
      menu = group;
    }
    QAction* action = menu->addAction(QString::fromUtf8(row.text));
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

namespace {

// The commands whose whole work is a dialog another part builds: without
// its maker the command has nothing to open and shows disabled.
constexpr std::pair<int, FrameDialog> kCommandDialogs[] = {
    {32978, FrameDialog::VoteList},
    {32980, FrameDialog::Voting},
    {33124, FrameDialog::SignIn},
    {33110, FrameDialog::PeerToPeer},
    {33037, FrameDialog::InstantNotice},
    {33063, FrameDialog::MeetingParameters},
    {33027, FrameDialog::RoomContent},
    {33004, FrameDialog::SuperAdminLogin},
    {32934, FrameDialog::PtzSettings},
    {32975, FrameDialog::RegionCapture},
    {33010, FrameDialog::Movie},
    {33008, FrameDialog::Music},
    {33013, FrameDialog::RecordPlayback},
    {32946, FrameDialog::FileShare},
    {33131, FrameDialog::FileShare},
    {32996, FrameDialog::RecordScreen},
    {32913, FrameDialog::AudioSettings},
    {32911, FrameDialog::VideoSettings},
    {33144, FrameDialog::VirtualBackground},
    {33142, FrameDialog::HotKeySettings},
    {33108, FrameDialog::Onvif},
    {32977, FrameDialog::Banner},
    {33133, FrameDialog::PersonalNotes},
    {33139, FrameDialog::LocalPermissions},
    {33137, FrameDialog::TextToSpeech},
    {33135, FrameDialog::SpeechToText},
    {33094, FrameDialog::ChangePassword},
    {33116, FrameDialog::AutoRecord},
    {33023, FrameDialog::RemoteVideoSettings},
    {33025, FrameDialog::RemoteAudioSettings},
    {33112, FrameDialog::ReceiveStatistics},
};

}  // namespace

bool CVideoConferenceMainFrame::commandBuilt(int id) const {
  for (auto [command, dialog] : kCommandDialogs)
    if (command == id) return m_dialogs && m_dialogs->HasMaker(dialog);
  switch (id) {
    case 32908:  // the camera's own pages
    case 32999:
      return m_devices && m_devices->HasCameraProperties();
    case 32838:  // the local recording
      return m_devices && m_devices->HasLocalRecording();
    case 33061:  // the stream to receive, once someone offers one
      return !m_streamOfferUser.empty();
    case 32932:  // the company's web site, where the settings name one
      return shellservices::WebSiteAddress(m_settings).has_value();
    default:
      return true;
  }
}

bool CVideoConferenceMainFrame::RunCommand(int id) {
  auto it = m_commandHandlers.find(id);
  if (it == m_commandHandlers.end() || !it->second || !commandBuilt(id)) return false;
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
  f.videoPanes = m_videoView ? m_videoView->PaneCount() : 0;
  return f;
}

void CVideoConferenceMainFrame::RefreshCommandStates() {
  const CommandFacts facts = Facts();
  for (auto& [id, action] : m_actions) {
    const CommandRow* row = FindCommand(id);
    if (!row) continue;
    const auto handler = m_commandHandlers.find(id);
    const CommandState s =
        StateOf(*row, handler != m_commandHandlers.end() && handler->second && commandBuilt(id), facts);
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
