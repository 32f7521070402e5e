// The main window's room commands and small dialogs: the approval of the
// waiting room (33146) with its list from the dispatcher (1281), the room
// change (40002), the about box (32897), the stopwatch (33127), the network
// class (40001), the message box (1245) and the progress window (1247).
#include <algorithm>

#include "client/core/MeetingDispatcher.h"
#include "client/media/video/MediaHost.h"
#include "client/settings/CClientSettings.h"
#include "client/shell/CAnswerWaitingRoomDlg.h"
#include "client/shell/CRoomDialogs.h"
#include "client/shell/CVideoConferenceMainFrame.h"
#include "client/shell/rules/FrameRules.h"
#include "client/shell/rules/RoomRules.h"
#include "common/util/CLogFile.h"
#include "common/util/ProgramFolder.h"
#include "ui/MessageWindow.h"

namespace {

// The room dialog during a meeting: the rooms of the login with the counts
// the server tells, the admission asked on the control connection, the
// waiting room of a room that needs its chairman's approval. No other DIZ
// can be chosen here.
class MeetingRoomHost : public RoomHost {
 public:
  using Ask = std::function<bool(const RoomEntry& room, const std::string& password)>;
  // Waits in the asked room's waiting room (true) or gives up (false).
  using Wait = std::function<bool(bool join)>;
  MeetingRoomHost(CClientSettings& settings, ui::Prompter& prompter,
                  std::function<std::vector<RoomEntry>()> rooms, std::function<int()> currentRoom, Ask ask,
                  Wait wait)
      : m_settings(settings),
        m_prompter(prompter),
        m_rooms(std::move(rooms)),
        m_currentRoom(std::move(currentRoom)),
        m_ask(std::move(ask)),
        m_wait(std::move(wait)) {}

  CClientSettings& Settings() override { return m_settings; }
  ui::Prompter& Prompter() override { return m_prompter; }
  std::vector<RoomEntry> Rooms() override { return m_rooms(); }
  std::vector<SlaveDizEntry> Slaves() override { return {}; }
  bool RequestAdmission(int roomId, const std::string& password) override {
    for (const RoomEntry& room : m_rooms())
      if (room.id == roomId) return m_ask(room, password);
    return false;
  }
  bool SendWaitingRoomRequest(int) override { return m_wait(true); }
  bool CancelWaitingRoomRequest(int) override { return m_wait(false); }
  bool SendSlaveChoice(const std::string&) override { return false; }
  void StopLogin() override {}
  void ChooseRoom(const RoomEntry&, const std::string&) override {}
  void ChooseSlave(const std::string&) override {}
  bool ProbeSlave(const std::string&) override { return false; }
  std::optional<std::string> RefuseRoom(const RoomEntry& room) override {
    if (room.id == m_currentRoom()) return std::string(kAlreadyThereText);
    return std::nullopt;
  }

  static constexpr char kAlreadyThereText[] = "您已经在这个会议室中";

 private:
  CClientSettings& m_settings;
  ui::Prompter& m_prompter;
  std::function<std::vector<RoomEntry>()> m_rooms;
  std::function<int()> m_currentRoom;
  Ask m_ask;
  Wait m_wait;
};

}  // namespace

void CVideoConferenceMainFrame::registerRoomCommands() {
  SetCommandHandler(Command::WaitingRoom, [this] { OpenWaitingRoomDialog(); });
  SetCommandHandler(Command::About, [this] { OpenAboutDialog(); });
  SetCommandHandler(Command::Stopwatch, [this] { ShowStopwatch(); });
  SetCommandHandler(Command::ChangeRoom, [this] { OpenRoomChangeDialog(); });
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

CRoomNameDlg* CVideoConferenceMainFrame::OpenRoomChangeDialog() {
  if (m_roomDlg) {
    m_roomDlg->raise();
    return m_roomDlg;
  }
  if (!m_roomHost) {
    auto ask = [this](const RoomEntry& room, const std::string& password) {
      const bool asked =
          m_core->Dispatcher().RequestRoomChange({.room = room.id,
                                                  .name = room.name,
                                                  .creator = room.postUserName,
                                                  .password = password,
                                                  .chairmanLogin = m_settings.GetChairControl() == 1});
      if (asked) m_roomAsked = room;
      return asked;
    };
    m_roomHost = std::make_shared<MeetingRoomHost>(
        m_settings, m_prompter, [this] { return m_rooms; }, [this] { return m_core->State().Room(); },
        std::move(ask), [this](bool join) { return m_core->Dispatcher().WaitForRoomChangeApproval(join); });
  }
  // The counts of the rooms as they are now (the list itself is the login's).
  m_core->SendRoomListRequest();
  m_roomDlg = new CRoomNameDlg(*m_roomHost, this);
  m_roomDlg->setAttribute(Qt::WA_DeleteOnClose);
  m_roomDlg->open();
  return m_roomDlg;
}

CRoomNameDlg* CVideoConferenceMainFrame::RoomChangeDialog() const { return m_roomDlg; }

void CVideoConferenceMainFrame::RoomOnlineCount(int32_t roomId, int count) {
  for (RoomEntry& room : m_rooms)
    if (room.id == roomId) room.onlineCount = count;
}

void CVideoConferenceMainFrame::RoomChangeAnswer(AdmissionCode code) {
  if (code == AdmissionCode::Admitted && m_roomAsked) {
    // The core has left the old room; the window follows it.
    const RoomEntry room = *m_roomAsked;
    m_roomNumber = room.id;
    m_roomName = room.name;
    m_login.roomName = room.name;
    m_login.roomAccessMode = room.accessMode;
    m_login.roomCreator = room.postUserName;
    m_meetingLocked = room.locked != 0;
    m_settings.SetGroup(room.id);
    m_settings.SetRoomName(room.name);
    setWindowTitle(QString::fromStdString(
        FrameTitle(ReadClientVersion(ProgramFolder::ResolveResource("ClientVersion.xml")), m_roomName)));
    m_log.Write("已经进入会议室%s", room.name);
  }
  if (code == AdmissionCode::NeedsApproval) {
    // The dialog waits for the room's chairman; without it no one does.
    if (m_roomDlg) {
      m_roomDlg->OnAdmissionAnswer(code);
      return;
    }
    m_core->Dispatcher().WaitForRoomChangeApproval(false);
  } else if (code != AdmissionCode::Admitted && m_roomAsked && !m_roomDlg) {
    // Refused after its chairman's approval, with the dialog gone.
    ShowMessageBoxEx({}, roomrules::OnAdmission(code).text);
  }
  m_roomAsked.reset();
  // The open dialog ends (admitted) or says why and stays.
  if (m_roomDlg) m_roomDlg->OnAdmissionAnswer(code);
}

void CVideoConferenceMainFrame::RoomChangeWaitingAnswer(bool admitted) {
  // Refused, the change is over; admitted, its own answer follows.
  if (!admitted) m_roomAsked.reset();
  if (m_roomDlg) m_roomDlg->OnWaitingRoomAnswer(admitted);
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
