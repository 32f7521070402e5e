// The main window's construction: the members from the settings and the
// login, the core (filled before any of its threads starts), then the
// window itself.
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <ctime>

#include "client/content/rules/CChatHistory.h"
#include "client/media/link/EngineDevices.h"
#include "client/media/link/OwnRecorder.h"
#include "client/media/ui/CAudioSettingDlg.h"
#include "client/media/video/RecordingNames.h"
#include "client/screen/CScreenCapture.h"
#include "client/screen/ScreenRecorder.h"
#include "client/settings/CClientSettings.h"
#include "client/shell/CLocalVideoView.h"
#include "client/shell/CRoomDialogs.h"
#include "client/shell/CUserControlView.h"
#include "client/shell/CVideoConferenceMainFrame.h"
#include "client/shell/FrameDialogs.h"
#include "client/shell/ProgramMedia.h"
#include "common/util/CIniFile.h"
#include "common/util/CLogFile.h"
#include "common/util/ProgramFolder.h"
#include "render/VideoWidget.h"
#include "ui/GlobalHotKey.h"
#include "ui/KeepAwake.h"
#include "ui/MessageWindow.h"
#include "ui/Prompter.h"

CVideoConferenceMainFrame::CVideoConferenceMainFrame(Parts parts, Login login, Display display)
    : m_window(parts.window),
      m_settings(parts.settings),
      m_log(parts.log),
      m_prompter(parts.prompter),
      m_display(display),
      m_login(std::move(login)),
      m_sound(parts.sound) {
  setObjectName("128");
  // The question switches; the settings file of the program folder, never
  // the current directory's.
  m_asks = ReadAskFlags(CIniFile(m_settings.GetPath()));
  m_log.Write("正在打开Tandora主界面");

  m_userName = m_settings.GetUserName();
  m_media = ReadFrameMediaSettings(m_settings);
  m_isChairman = m_settings.GetChairControl();
  m_roomNumber = m_settings.GetGroup();
  m_roomName = m_login.roomName;
  m_settings.SetRoomName(m_roomName);
  m_rooms = m_login.rooms;
  m_p2pVideo = m_login.p2pVideo;
  m_p2pAudio = m_login.p2pAudio;
  m_meetingLocked = m_login.meetingLocked;

  ensureTrueColour();

  // The core with everything it needs before its threads start. Its
  // dispatcher takes every record (the user number completes start-up step
  // 6); handlers the program gives replace it, and the start-up then takes
  // the number itself.
  m_core = std::make_unique<ConferenceCore>(m_window, *this, m_log);
  if (parts.handlers) {
    m_startupHandler = std::make_unique<StartupControlHandler>(parts.handlers, [this](int32_t number) {
      m_core->State().SetOwnUserId(number);
      StartupStepDone(6);
    });
    m_core->SetHandlers(m_startupHandler.get());
  }
  MeetingState& state = m_core->State();
  state.SetUserName(m_userName);
  state.SetRoom(m_roomNumber);
  state.SetChairmanFlag(m_isChairman != 0);
  state.SetAutoVideoSync(true);
  if (m_p2pVideo) state.SetCameraOn(true);
  if (m_p2pAudio) state.SetMicrophoneOn(true);
  state.SetVideoDeviceOk(m_videoDeviceOk);
  state.SetAudioDeviceOk(m_audioDeviceOk);
  // The chat history of this PC, with the own user selected.
  m_chatHistory = std::make_unique<CChatHistory>(ProgramFolder::Resolve("chatMessage.xml"));
  m_chatHistory->CreateFile();
  m_chatHistory->SetUser(m_userName);

  createWindow();
  registerScreenDialogs();
  // The media hand their frames and records to the core before its threads
  // start; the own camera shows in the local pane.
  m_programMedia = std::make_unique<ProgramMedia>(*m_core, m_window, m_settings, m_media,
                                                  m_localView ? m_localView->Picture()->Surface() : nullptr);
  m_programMedia->SetPtz(
      [this](uint8_t command, uint8_t flag, uint8_t value) { ExecutePtzCommand(command, flag, value); });
  if (m_localView) m_localView->SetPtz(m_programMedia->PtzBar());
  // The device commands work on the same engines; a test may give others.
  if (AudioEngine* audio = m_programMedia->Audio()) {
    m_engineDevices = std::make_unique<EngineDevices>(*audio, m_settings);
    m_engineDevices->SetCameraReopen([this] {
      if (!m_programMedia->CameraOpen()) return m_videoDeviceOk;
      m_programMedia->SetCamera(false);
      return m_programMedia->SetCamera(true);
    });
    m_engineDevices->SetLocalRecording(
        [this](const std::string& path) { return m_programMedia->StartLocalRecording(path); });
    m_engineDevices->SetNetworkCamera([this] { return m_programMedia->NetworkCamera() != nullptr; },
                                      [this] { m_programMedia->StopNetworkCamera(); });
    SetDevices(m_engineDevices.get());
  }
  // "音频设置" (the menu's and the own-media panel's) on the same engine.
  m_dialogs->SetMaker(FrameDialog::AudioSettings, [this](QWidget* owner) -> QWidget* {
    AudioEngine* audio = m_programMedia ? m_programMedia->Audio() : nullptr;
    if (!audio) return nullptr;
    auto* dialog = new CAudioSettingDlg(*audio, m_settings, &m_window,
                                        m_userControlView ? m_userControlView->Dialog() : nullptr, owner);
    dialog->setObjectName("audioSettings");
    return dialog;
  });
  registerSpeech();
  registerMovies();
  registerRecording();
  registerNotices();
  registerVotes();
  registerAdmin();
  registerCameras();
  registerBackground();
  registerRecordings();
  RefreshCommandStates();
}

void CVideoConferenceMainFrame::registerRecordings() {
  // The screen recording is the screen view's recorder, its sound the
  // played mix; the local one is the camera's.
  m_ownRecorder = std::make_unique<OwnRecorder>(m_programMedia->Camera());
  ScreenRecorder* screen = ScreenRecording();
  SetRecorders(screen, m_ownRecorder.get());
  // "全屏录制"'s start: the file in the automatic folder without a question,
  // else the save dialog's, then the recorder at the dialog's rates.
  SetScreenRecordingStart([this, screen](int fps, int bitsPerSecond, std::function<void(bool)> done) {
    if (!screen) return done(false);
    chooseOwnRecordingFile(recording::OwnKind::Screen,
                           [screen, fps, bitsPerSecond, done](const std::string& path) {
                             done(!path.empty() && screen->Start(path, fps, bitsPerSecond));
                           });
  });
  if (screen)
    m_programMedia->SetPlayedSoundSink(
        [screen](const int16_t* mix) { screen->WriteAudio(std::span<const int16_t>(mix, 960)); });
  m_programMedia->SetRemoteRecordingChooser(
      [this, guard = QPointer<QObject>(this)](const std::string& name,
                                              std::function<void(const std::string&)> answer) {
        if (!guard) return;
        ui::Prompter::FileChoice choice;
        choice.mode = ui::Prompter::FileChoice::Save;
        choice.caption = "另存为";
        choice.filter = "(*.wmv)";
        choice.name = name;
        m_prompter.ChooseFile(choice, [answer = std::move(answer)](std::string path) { answer(path); });
      });
  // The automatic local recording, 5 s after the start (the timer is set
  // by the start-up actions).
  SetTimerOwner(kAutoLocalRecordTimer, [this] { onStartLocalRecording(); });
  // The automatic screen recording into its folder, at the screen's rate.
  SetTimerOwner(kAutoScreenRecordTimer, [this] {
    ScreenRecorder* recorder = ScreenRecording();
    const MeetingState& state = m_core->State();
    const meetingcommands::RecordingFacts facts{
        .chairman = state.IsChairman(),
        .roomAllowsRecording = m_recordingAllowed != 0,
        .localRecording = m_localRecorder && m_localRecorder->Recording()};
    if (!recorder || m_media.recordScreenPath.empty() || meetingcommands::StartScreenRecordingRefusal(facts))
      return;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string path = recording::JoinFolder(
        m_media.recordScreenPath,
        recording::OwnRecordingName(recording::OwnKind::Screen, state.RoomName(), state.UserName(), local));
    if (!recorder->Start(path, m_settings.GetScreenFps(), CScreenCapture::kDefaultBitRate)) return;
    showRecordBar();
    RefreshCommandStates();
  });
}

void CVideoConferenceMainFrame::OnStartDevices() {
  // The devices open with the audio and camera parts; the meeting starts in
  // free mode.
  m_conferenceMode = 0;
  SetStatusPaneText(161, ModePaneText(m_conferenceMode));
  m_programMedia->StartDevices();
  // The camera head's serial port opens with the devices.
  m_programMedia->OpenPtz();
  m_ptz->SetComPort(m_programMedia->PtzPort());
  SetPtzDevice(&m_programMedia->Ptz());
  connectSavedNetworkCamera();
  startScreenSharer();
}

void CVideoConferenceMainFrame::ConnectToDiz() {
  ConferenceSettings s = ConferenceSettingsFrom(m_settings, m_login.sessionToken);
  s.roomName = m_roomName;
  s.roomCreator = m_login.roomCreator;
  s.p2pVideo = m_p2pVideo;
  m_core->ConnectToDiz(s);
  // Voice activation switched on before goes on with the new connection.
  if (m_voiceActivation) m_window.SetTimer(kVoiceActivationTimer, kVoiceActivationPeriod);
}

CVideoConferenceMainFrame::~CVideoConferenceMainFrame() {
  // The core stops its threads first; its queued messages then find no one.
  StopAllThreads();
  destroyCobroView();
  m_regionCapture.reset();  // its sender uses the core
  m_files.reset();          // its dialogs' jobs too
  delete m_roomDlg.data();  // before the host it uses
  unregisterMessages();
  m_trayIcon.RemoveIcon();
  SetPtzDevice(nullptr);
  if (m_localView) m_localView->SetPtz(nullptr);
  m_programMedia.reset();
  m_core.reset();
}

void CVideoConferenceMainFrame::ensureTrueColour() {
  int depth = 24;
  if (m_display.depth)
    depth = *m_display.depth;
  else if (QScreen* screen = QGuiApplication::primaryScreen())
    depth = screen->depth();
  // The display's mode is the desktop's business: the user is told, nothing
  // is switched.
  if (depth >= 24) return;
  m_trueColourWarned = true;
  m_log.Write("屏幕颜色深度: %d", depth);
  m_prompter.Inform("提示", "Tandora只支持32位的屏幕颜色");
}
