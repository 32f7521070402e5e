// The main window's meeting commands: meeting control and administration,
// the remote settings, the players and recorders, the shell's services and
// the devices. Dialogs of other parts open through FrameDialogs; the
// commands only the chairman may give are disabled for a member by the
// command table (so their records never reach the wire), or refuse with
// their own text.
#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QStatusBar>
#include <ctime>

#include "client/commands/FrameDevices.h"
#include "client/commands/RemoteSettingsService.h"
#include "client/core/MeetingDispatcher.h"
#include "client/localsettings/LocalSettingsFrame.h"
#include "client/media/video/RecordingNames.h"
#include "client/settings/CClientSettings.h"
#include "client/shell/CLostPacketDlg.h"
#include "client/shell/CRemoteSettingDlg.h"
#include "client/shell/CVideoConferenceMainFrame.h"
#include "client/shell/FrameDialogs.h"
#include "client/shell/rules/ShellServices.h"
#include "common/records/ProtocolRecords.h"
#include "common/util/CLogFile.h"
#include "ui/MessageWindow.h"
#include "ui/Prompter.h"

namespace mc = meetingcommands;

namespace {

// The window's devices as the remote settings see them: names from the
// devices, restarts through the window (which tells the room of a change).
class WindowDevices : public LocalDevices {
 public:
  WindowDevices(CVideoConferenceMainFrame& frame, FrameDevices*& devices)
      : m_frame(frame), m_devices(devices) {}
  std::vector<std::string> AudioInputs() override {
    return m_devices ? m_devices->AudioInputs() : std::vector<std::string>{};
  }
  std::vector<std::string> AudioOutputs() override {
    return m_devices ? m_devices->AudioOutputs() : std::vector<std::string>{};
  }
  std::vector<std::string> Cameras() override {
    return m_devices ? m_devices->Cameras() : std::vector<std::string>{};
  }
  int CaptureWidth() override { return m_devices ? m_devices->CaptureWidth() : 0; }
  void RestartAudioDevices() override { m_frame.RestartAudioDevices(); }
  void RebuildCapture() override { m_frame.StopNetworkCamera(); }

 private:
  CVideoConferenceMainFrame& m_frame;
  FrameDevices*& m_devices;
};

// The dialogs' ids and the commands that open them as they are.
struct DialogCommand {
  int id;
  FrameDialog dialog;
  bool kept;
};
constexpr DialogCommand kDialogCommands[] = {
    {32980, FrameDialog::Voting, false},
    {33037, FrameDialog::InstantNotice, false},
    {33063, FrameDialog::MeetingParameters, false},
    {33027, FrameDialog::RoomContent, true},
    {33004, FrameDialog::SuperAdminLogin, false},
    {32934, FrameDialog::PtzSettings, false},
    {33094, FrameDialog::ChangePassword, false},
    {33116, FrameDialog::AutoRecord, false},
    {33135, FrameDialog::SpeechToText, true},
    {33142, FrameDialog::HotKeySettings, false},
    {33108, FrameDialog::Onvif, false},
    {32977, FrameDialog::Banner, false},
    {33139, FrameDialog::LocalPermissions, true},
    {33137, FrameDialog::TextToSpeech, true},
    {33144, FrameDialog::VirtualBackground, false},
};

// The commands that refuse a member with their own text, and their dialogs.
struct ChairmanDialog {
  int id;
  FrameDialog dialog;
  bool kept;
};
constexpr ChairmanDialog kChairmanDialogs[] = {{32978, FrameDialog::VoteList, false},
                                               {33124, FrameDialog::SignIn, true},
                                               {33110, FrameDialog::PeerToPeer, false}};

}  // namespace

void CVideoConferenceMainFrame::inform(const mc::Refusal& refusal) {
  if (refusal.text.empty()) return;
  if (refusal.caption == "警告")
    m_prompter.Warn(refusal.caption, refusal.text);
  else
    m_prompter.Inform(refusal.caption, refusal.text);
}

bool CVideoConferenceMainFrame::refused(int commandId) {
  const auto refusal = mc::ChairmanOnlyRefusal(commandId, m_core->State().IsChairman());
  if (refusal) inform(*refusal);
  return refusal.has_value();
}

void CVideoConferenceMainFrame::SetDevices(FrameDevices* devices) {
  m_devices = devices;
  if (m_devices) m_devices->SetSpeakerTracking(m_voiceActivation);
}

void CVideoConferenceMainFrame::registerMeetingCommands() {
  m_dialogs = std::make_unique<FrameDialogs>();
  m_localDevices = std::make_unique<WindowDevices>(*this, m_devices);
  m_remoteSettings = std::make_unique<RemoteSettingsService>(*m_core, m_settings, *m_localDevices);
  m_content = std::make_unique<ProgramContent>(m_remoteSettings.get());
  m_content->SetWhiteboard(m_whiteboard.get());
  m_content->SetCoBrowsing(m_cobroView.data());
  m_core->Dispatcher().SetContent(m_content.get());
  MeetingDispatcher& meeting = m_core->Dispatcher();

  // --- Meeting control.
  SetCommandHandler(Command::AutoVideoSync, [this] {
    MeetingState& state = m_core->State();
    Ask(state.AutoVideoSync() ? "是否取消主席的视频自动同步" : "是否主席的视频自动同步",
        [this, guard = QPointer<QObject>(this)](bool yes) {
          if (!guard || !yes) return;
          m_core->State().SetAutoVideoSync(!m_core->State().AutoVideoSync());
          RefreshCommandStates();
        });
  });
  SetCommandHandler(Command::ChairmanControlMode, [this] {
    if (m_core->State().ConferenceMode() == 1) {
      ShowMessage("现在会议室已经是主席控制模式", "提示");
      return;
    }
    Ask("是否采用主席控制模式", [this, guard = QPointer<QObject>(this)](bool yes) {
      if (guard && yes) m_core->Dispatcher().SetChairmanControlMode();
    });
  });
  SetCommandHandler(Command::FreeMode, [&meeting] { meeting.SetFreeMode(); });
  SetCommandHandler(Command::CloseAllSwitched, [&meeting] { meeting.CloseAllSwitched(); });
  SetCommandHandler(Command::LockMeeting, [this] { onLockMeeting(); });
  SetCommandHandler(Command::MeetingManagementDepartment, [this] {
    // The answer (72/20) names the manager's department, 0 for none.
    ControlPacket p(ControlType::AdminMessage);
    p.p43 = 20;
    SetNameUtf8(p.nameA, m_core->State().UserName());
    m_core->SendControl(p);
  });
  SetCommandHandler(Command::VoiceActivation, [this] {
    m_voiceActivation = !m_voiceActivation;
    if (m_devices) m_devices->SetSpeakerTracking(m_voiceActivation);
    if (m_voiceActivation) {
      m_window.SetTimer(kVoiceActivationTimer, kVoiceActivationPeriod);
      AppendSystemMessage("打开了语音激励，系统会根据说话人音量进行视频自动切换");
    } else {
      m_window.KillTimer(kVoiceActivationTimer);
      AppendSystemMessage("关闭了语音激励");
    }
    RefreshCommandStates();
  });
  SetTimerOwner(kVoiceActivationTimer, [this] { OnVoiceActivationTick(); });
  // Polling and the non-synchronised selection exclude each other; the
  // quick settings refuse a member.
  SetCommandHandler(Command::VideoPolling, [this] {
    if (const auto r = mc::PollingRefusal(SelectionRunning()))
      inform(*r);
    else
      OnTurnVideo();
  });
  SetCommandHandler(Command::UnsyncedVideoSwitch, [this] {
    if (const auto r = mc::SwitchingRefusal(PollingRunning()))
      inform(*r);
    else
      OnChairmanVideo();
  });
  SetCommandHandler(Command::QuickSetupMode, [this] {
    if (!refused(33100)) OnTurnVideoFast();
  });
  for (const ChairmanDialog& c : kChairmanDialogs)
    SetCommandHandler(c.id, [this, c] {
      if (refused(c.id)) return;
      if (c.kept)
        m_dialogs->Show(c.dialog, this);
      else
        m_dialogs->Run(c.dialog, this);
    });
  for (const DialogCommand& c : kDialogCommands)
    SetCommandHandler(c.id, [this, c] {
      if (c.kept)
        m_dialogs->Show(c.dialog, this);
      else
        m_dialogs->Run(c.dialog, this);
    });
  SetCommandHandler(Command::AudioSettings, [this] {
    auto open = [this] { m_dialogs->Run(FrameDialog::AudioSettings, this); };
    if (m_microphoneAllowed) return open();
    Ask("麦克风已经被禁止，是否需要打开？", [this, open, guard = QPointer<QObject>(this)](bool yes) {
      if (!guard || !yes) return;
      LocalSettings().SetMicrophoneForbidden(false);
      RestartAudioDevices();
      open();
    });
  });
  m_window.On(wm::kQueueDownload, [this](ui::Message& m) {
    if (const std::string* name = m.Payload<std::string>()) queueOfferedFile(*name);
    return intptr_t{1};
  });
  m_window.On(wm::kStartNextDownload, [this](ui::Message&) {
    if (m_core->State().Batch().current.empty()) m_core->Dispatcher().StartFileDownload();
    return intptr_t{1};
  });

  // --- Remote settings.
  auto remoteDialog = [this](bool video) {
    return [this, video](QWidget* owner) -> QWidget* {
      CRemoteSettingDlg::Parts parts{*m_remoteSettings, m_prompter, {}, {}, {}};
      if (m_devices) {
        parts.ownInputs = [this] { return m_localDevices->AudioInputs(); };
        parts.ownOutputs = [this] { return m_localDevices->AudioOutputs(); };
        parts.ownCameras = [this] { return m_localDevices->Cameras(); };
      }
      auto* dlg = new CRemoteSettingDlg(video, std::move(parts), owner);
      dlg->setWindowFlag(Qt::Window);
      return dlg;
    };
  };
  m_dialogs->SetMaker(FrameDialog::RemoteVideoSettings, remoteDialog(true));
  m_dialogs->SetMaker(FrameDialog::RemoteAudioSettings, remoteDialog(false));
  for (auto [id, dialog] : {std::pair{33023, FrameDialog::RemoteVideoSettings},
                            std::pair{33025, FrameDialog::RemoteAudioSettings}})
    SetCommandHandler(id, [this, dialog] {
      auto* dlg = static_cast<CRemoteSettingDlg*>(m_dialogs->Make(dialog, this));
      std::vector<std::string> names;
      for (const UserListEntry& e : m_core->State().Members()) names.push_back(e.name);
      dlg->Open(names, m_core->State().UserName());
    });

  // --- Players and recordings.
  SetCommandHandler(Command::StreamingMovie, [this] { onPlayer(mc::Player::Movie); });
  SetCommandHandler(Command::BackgroundMusic, [this] { onPlayer(mc::Player::Music); });
  SetCommandHandler(Command::LocalPlayback, [this] { onPlayer(mc::Player::Playback); });
  SetCommandHandler(Command::RemoteStreaming, [this] {
    // The stream request (movie kind 75, operation 6) to the offerer.
    ControlPacket p;
    p.operation = 0x06;
    p.type = 0x4B;
    SetNameUtf8(p.nameA, m_core->State().UserName());
    SetNameUtf8(p.nameB, m_streamOfferUser);
    m_core->SendRecord(ConferenceCore::Link::File, Bytes(p));
  });
  // 1274: the player made once and shown with the stored recording.
  m_window.On(wm::kCreateRecordPlayer, [this](ui::Message&) {
    m_dialogs->Show(FrameDialog::RecordPlayback, this);
    return intptr_t{1};
  });
  SetCommandHandler(Command::StartScreenRecording, [this] {
    const mc::RecordingFacts facts{.chairman = m_core->State().IsChairman(),
                                   .roomAllowsRecording = m_recordingAllowed != 0,
                                   .localRecording = m_localRecorder && m_localRecorder->Recording()};
    if (const auto r = mc::StartScreenRecordingRefusal(facts))
      inform(*r);
    else
      m_dialogs->Run(FrameDialog::RecordScreen, this);
  });
  SetCommandHandler(Command::StopScreenRecording, [this] {
    if (!m_screenRecorder) return ShowNotice("没有进行到全屏录制");
    mc::StopScreenRecording(*this, *m_screenRecorder, [this] { afterRecordingStopped(); });
  });
  SetCommandHandler(Command::StartLocalRecording, [this] { onStartLocalRecording(); });
  SetCommandHandler(Command::StopLocalRecording, [this] {
    if (!m_localRecorder) return ShowMessage("还没有进行本地录制", "提示");
    mc::StopLocalRecording(*this, *m_localRecorder, [this] { afterRecordingStopped(); });
  });

  // --- Shell.
  SetCommandHandler(Command::AutoLogin, [this] {
    if (!shellservices::ToggleAutoStart(m_settings, shellservices::AutoStartProgram()))
      m_log.Write("自动登录未能设置");
    RefreshCommandStates();
  });
  SetCommandHandler(Command::OnlineUpgrade, [this] { onOnlineUpgrade(); });
  SetCommandHandler(Command::CompanyWebsite, [this] {
    if (const auto url = shellservices::WebSiteAddress(m_settings)) OpenUrl(*url);
  });
  registerRegionCapture();
  registerDocuments();
  registerFiles();
  SetCommandHandler(Command::ScreenCapture, [this] { openRegionCapture(); });
  // ESC: full screen left, a video shown full screen put back, and an open
  // region capture ends.
  SetCommandHandler(Command::Escape, [this] {
    ExitFullScreenLayout();
    RestoreFullScreenVideo();
    if (QWidget* capture = m_dialogs->Find(FrameDialog::RegionCapture)) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QCoreApplication::sendEvent(capture, &press);
    }
  });
  m_dialogs->SetMaker(FrameDialog::ReceiveStatistics, [this](QWidget* owner) -> QWidget* {
    return new CLostPacketDlg(m_core->ReceiveStats(), owner);
  });
  SetCommandHandler(Command::ReceiveStatistics,
                    [this] { m_dialogs->Run(FrameDialog::ReceiveStatistics, this); });

  // --- Devices.
  SetCommandHandler(Command::VideoSettings, [this] {
    auto open = [this] { m_dialogs->Run(FrameDialog::VideoSettings, this, false); };
    if (m_cameraAllowed) return open();
    Ask("摄像头已经被禁止，是否需要打开？", [this, open, guard = QPointer<QObject>(this)](bool yes) {
      if (!guard || !yes) return;
      // The camera's right back as the local permissions give it.
      LocalSettings().SetCameraForbidden(false);
      StopNetworkCamera();
      open();
    });
  });
  SetCommandHandler(Command::VideoEffects, [this] {
    if (m_devices) m_devices->ShowCameraProperties();
  });
  SetCommandHandler(Command::CaptureCardInput, [this] {
    if (m_devices) m_devices->ShowCameraProperties();
  });
  m_window.On(wm::kIpCameraStopped, [this](ui::Message&) {
    if (m_devices && m_devices->HasNetworkCamera()) m_devices->StopNetworkCameraCapture();
    StopNetworkCamera();
    return intptr_t{1};
  });
  m_window.On(wm::kStopNetworkCameraRequest, [this](ui::Message&) {
    StopNetworkCamera();
    return intptr_t{1};
  });
  m_window.On(wm::kScreenCaptureReset, [this](ui::Message&) {
    reopenScreenSharer();
    return intptr_t{1};
  });
  // A shared screen's size from its decoder: the screen view takes it.
  m_window.On(wm::kScreenViewSize, [this](ui::Message& m) {
    QSize screen = m_display.screenSize.value_or(QSize(1920, 1080));
    if (!m_display.screenSize)
      if (QScreen* s = QGuiApplication::primaryScreen()) screen = s->size();
    const auto scroll = SharedScreenScrollSize(m.wParam, m.lParam, screen.width());
    if (!scroll) return intptr_t{1};
    m_sharedScreenSize = ScreenSize{static_cast<int>(m.wParam), static_cast<int>(m.lParam)};
    if (m_screenView) m_screenView->ShowScreen(*m_sharedScreenSize, *scroll);
    return intptr_t{1};
  });
  // The movie player's picture: its display window shown (made once).
  m_window.On(wm::kShowMovieWindow, [this](ui::Message& m) {
    if (m.wParam > 0 && m.lParam > 0 && m.wParam <= 16384 && m.lParam <= 16384)
      m_moviePictureSize = ScreenSize{static_cast<int>(m.wParam), static_cast<int>(m.lParam)};
    showMovieDisplay(static_cast<int>(m.wParam), static_cast<int>(m.lParam));
    return intptr_t{1};
  });
  m_window.On(wm::kScreenShareStopped, [this](ui::Message&) {
    OnScreenShareStopped();
    return intptr_t{1};
  });
}

void CVideoConferenceMainFrame::OnScreenShareStopped() {
  if (!m_shareBarShown) return;
  m_shareBarShown = false;
  PostSystemMessage("已关闭屏幕共享");
  if (m_shareBar) m_shareBar("");
}

void CVideoConferenceMainFrame::unregisterMeetingMessages() {
  for (uint32_t id : {wm::kQueueDownload, wm::kStartNextDownload, wm::kCreateRecordPlayer,
                      wm::kIpCameraStopped, wm::kStopNetworkCameraRequest, wm::kScreenCaptureReset,
                      wm::kScreenViewSize, wm::kShowMovieWindow, wm::kScreenShareStopped})
    m_window.On(id, [](ui::Message&) { return intptr_t{0}; });
}

void CVideoConferenceMainFrame::onLockMeeting() {
  Ask(mc::LockQuestion(m_meetingLocked), [this, guard = QPointer<QObject>(this)](bool yes) {
    if (!guard || !yes) return;
    m_meetingLocked = !m_meetingLocked;
    m_core->SendControl(ControlType::LockMeeting, {.room = true,
                                                   .nameA = m_core->State().RoomName(),
                                                   .p41 = static_cast<uint8_t>(m_meetingLocked ? 1 : 0),
                                                   .nameB = m_core->State().UserName()});
    RefreshCommandStates();
  });
}

void CVideoConferenceMainFrame::onPlayer(mc::Player player) {
  const mc::OpenPlayers open{.movie = m_dialogs->Find(FrameDialog::Movie) != nullptr,
                             .music = m_dialogs->Find(FrameDialog::Music) != nullptr,
                             .playback = m_dialogs->Find(FrameDialog::RecordPlayback) != nullptr};
  if (const auto busy = mc::PlayerBusyText(player, open)) {
    PostSystemMessage(*busy);
    ShowNotice(*busy);
    return;
  }
  switch (player) {
    case mc::Player::Movie:
      m_dialogs->Show(FrameDialog::Movie, nullptr);
      return;
    case mc::Player::Music:
      m_dialogs->Show(FrameDialog::Music, nullptr);
      return;
    case mc::Player::Playback:
      if (open.playback) {
        m_dialogs->Show(FrameDialog::RecordPlayback, nullptr);
        return;
      }
      m_prompter.ChooseFile({ui::Prompter::FileChoice::Open, "回放本地录像", "mp4 (*.mp4)", "mp4", ""},
                            [this, guard = QPointer<QObject>(this)](std::string path) {
                              if (!guard || path.empty()) return;
                              m_playbackFile = std::move(path);
                              m_dialogs->Show(FrameDialog::RecordPlayback, nullptr);
                            });
      return;
  }
}

void CVideoConferenceMainFrame::onStartLocalRecording() {
  const MeetingState& state = m_core->State();
  const mc::RecordingFacts facts{.chairman = state.IsChairman(),
                                 .roomAllowsRecording = m_recordingAllowed != 0,
                                 .localRecording = m_localRecorder && m_localRecorder->Recording(),
                                 .screenRecording = m_screenRecorder && m_screenRecorder->Recording(),
                                 .cameraFailed = !state.VideoDeviceOk()};
  if (const auto r = mc::StartLocalRecordingRefusal(facts)) return inform(*r);
  if (!m_devices || !m_devices->HasLocalRecording()) return;
  chooseOwnRecordingFile(recording::OwnKind::Local, [this](const std::string& path) {
    if (!path.empty()) beginLocalRecording(path);
  });
}

void CVideoConferenceMainFrame::chooseOwnRecordingFile(recording::OwnKind kind,
                                                       std::function<void(const std::string&)> answer) {
  const MeetingState& state = m_core->State();
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string name = recording::OwnRecordingName(kind, state.RoomName(), state.UserName(), local);
  const bool screen = kind == recording::OwnKind::Screen;
  const std::string& folder = screen ? m_media.recordScreenPath : m_media.recordLocalVideoPath;
  // The automatic folder takes the recording without a question.
  if ((screen ? m_media.autoRecordScreen : m_media.autoRecordLocalVideo) && !folder.empty())
    return answer(recording::JoinFolder(folder, name));
  ui::Prompter::FileChoice choice;
  choice.mode = ui::Prompter::FileChoice::Save;
  choice.caption = "另存为";
  choice.filter = "mp4 (*.mp4);;All files (*.*)";
  choice.suffix = "mp4";
  choice.name = name;
  m_prompter.ChooseFile(choice,
                        [guard = QPointer<QObject>(this), answer = std::move(answer)](std::string path) {
                          if (guard) answer(path);
                        });
}

void CVideoConferenceMainFrame::beginLocalRecording(const std::string& path) {
  if (!m_devices || !m_devices->StartLocalRecordingTo(path)) return;
  PostSystemMessage("开始录制本地视频");
  showRecordBar();
  RefreshCommandStates();
}

void CVideoConferenceMainFrame::afterRecordingStopped() {
  const bool any = (m_screenRecorder && m_screenRecorder->Recording()) ||
                   (m_localRecorder && m_localRecorder->Recording());
  if (!any)
    if (QWidget* bar = m_dialogs->Find(FrameDialog::RecordBar)) bar->close();
  RefreshCommandStates();
}

void CVideoConferenceMainFrame::onOnlineUpgrade() {
  m_prompter.Ask("提示", "升级需要关闭 Tandora,确定关闭Tandora?",
                 [this, guard = QPointer<QObject>(this)](bool yes) {
                   if (!guard || !yes) return;
                   // The threads stop and the layout is saved as the window closes; the
                   // updater then starts from beside the executable, never from the
                   // current folder.
                   const std::string folder = m_updaterFolder;
                   OnForcedClose();
                   std::string error;
                   if (!shellservices::StartUpgrade(&error, folder))
                     m_log.Write("升级程序未能启动: %s", error);
                 });
}

void CVideoConferenceMainFrame::RestartAudioDevices() {
  if (!m_devices) return;
  const bool ok = m_devices->RestartAudio();
  if (ok == m_audioDeviceOk) return;
  if (ok) PostSystemMessage("音频设备重新打开成功!");
  m_audioDeviceOk = ok;
  MeetingState& state = m_core->State();
  state.SetAudioDeviceOk(ok);
  state.SetMemberByte(state.UserName(), MemberByte::MicrophoneOk, ok ? 1 : 0);
  m_core->SendUserStateUpdate("", state.UserName(), m_videoDeviceOk ? 1 : 0, ok ? 1 : 0);
}

void CVideoConferenceMainFrame::StopNetworkCamera() {
  if (!m_devices) return;
  auto reopen = [this] {
    MeetingState& state = m_core->State();
    const bool sending = state.VideoSendEnabled();
    state.SetVideoSendEnabled(false);
    const bool ok = m_devices->ReopenLocalCamera();
    state.SetVideoSendEnabled(sending);
    m_videoDeviceOk = ok;
    state.SetVideoDeviceOk(ok);
    state.SetMemberByte(state.UserName(), MemberByte::CameraOk, ok ? 1 : 0);
    m_core->SendUserStateUpdate("", state.UserName(), ok ? 1 : 0, m_audioDeviceOk ? 1 : 0);
  };
  if (!m_devices->HasNetworkCamera()) return reopen();
  Ask("是否结束网络摄像头的捕捉", [this, reopen, guard = QPointer<QObject>(this)](bool yes) {
    if (!guard || !yes) return;
    m_devices->StopNetworkCameraCapture();
    reopen();
  });
}

void CVideoConferenceMainFrame::OnVoiceActivationTick() {
  if (!m_devices) return;
  MeetingState& state = m_core->State();
  // The audio names its speakers by user number; the windows show names.
  const std::vector<std::string> heard = mc::SpeakerNames(
      m_devices->SteadySpeakers(),
      [&](int32_t number, std::string& name) { return state.FindUserNameById(number, name); },
      state.UserName());
  std::vector<std::string> speakers;
  for (const std::string& name : heard)
    if (state.MemberByte(name, MemberByte::CameraOk) != 0) speakers.push_back(name);
  const auto plan =
      mc::PlanVoiceSwitch(speakers, state.SmallVideoOpen(), state.VideoPaneCount(), [&](int slot) {
        const auto bound = state.VideoWindow(slot);
        return bound ? bound->user : std::string();
      });
  for (const mc::VoiceSwitch& step : plan.steps) {
    state.SetNextVideoWindowSlot(step.slot);
    if (step.shownAlready) continue;
    m_core->Dispatcher().CloseUserVideo(step.name);
    m_core->Dispatcher().OpenUserVideo(step.slot, step.name);
    m_core->SendMediaSendSwitch(step.name, 2, 1);
    SetRemoteVideoTitle(step.slot, step.name);
  }
  if (!plan.steps.empty()) state.SetVideoWindowCursor(plan.cursor);
}

void CVideoConferenceMainFrame::AdminAnswer(int subOperation, int32_t value) {
  // The department filter is set before the console's pages ask for their
  // lists, and kept after it closes.
  const auto filterBy = [this](int32_t filter) {
    m_managerDeptId = filter;
    m_core->State().UpdateLists([filter](AdminLists& l) { l.departmentFilter = filter; });
  };
  if (subOperation == 20) {
    if (value == 0) return ShowMessage("本用户不具有部门管理员权限", "提示");
    filterBy(value);
    m_dialogs->Run(FrameDialog::DeptAdminSheet, this);
  } else if (subOperation == 8) {
    if (value == 0) return ShowMessage("超级管理员密码不正确", "提示");
    filterBy(-1);
    m_dialogs->Run(FrameDialog::SuperAdminSheet, this);
  }
}
