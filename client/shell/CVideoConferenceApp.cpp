#include "client/shell/CVideoConferenceApp.h"

#include <cstdio>
#include <filesystem>

#include "client/settings/CClientSettings.h"
#include "client/shell/CSplashDlg.h"
#include "client/shell/StartupDialogs.h"
#include "client/shell/rules/StartupRules.h"
#include "common/util/CIniFile.h"
#include "common/util/CLogFile.h"
#include "sys/SingleInstance.h"
#include "ui/ClaimInstance.h"
#include "ui/MessageWindow.h"
#include "ui/Prompter.h"

// The login thread's events, each posted to the GUI thread, where the
// start-up takes them and hands them on to the open dialog.
class CVideoConferenceApp::Events : public LoginEvents {
 public:
  explicit Events(CVideoConferenceApp& app) : m_app(app) {}

  void OnLoginText(const std::string& text) override {
    forward([text](LoginEvents& e) { e.OnLoginText(text); });
  }
  void OnLoginState(int state) override {
    m_app.post([this, state] {
      m_app.onAutomaticState(state);
      if (m_app.m_listener) m_app.m_listener->OnLoginState(state);
    });
  }
  void OnStoredRoom(int room) override {
    m_app.post([this, room] {
      m_app.m_settings.SetGroup(room);
      if (m_app.m_listener) m_app.m_listener->OnStoredRoom(room);
    });
  }
  void OnAutoRoomMatched(const RoomEntry& room) override {
    m_app.post([this, room] {
      // The command-line login's own profile of the room.
      ApplyCommandLineClass(m_app.m_settings, room);
      m_app.m_chosenRoom = room;
      if (m_app.m_listener) m_app.m_listener->OnAutoRoomMatched(room);
    });
  }
  void OnRoomListComplete() override {
    forward([](LoginEvents& e) { e.OnRoomListComplete(); });
  }
  void OnAdmissionAnswer(AdmissionCode code) override {
    m_app.post([this, code] {
      m_app.onAdmission(code);
      if (m_app.m_listener) m_app.m_listener->OnAdmissionAnswer(code);
    });
  }
  void OnWaitingRoomAnswer(bool admitted) override {
    forward([admitted](LoginEvents& e) { e.OnWaitingRoomAnswer(admitted); });
  }

 private:
  void forward(std::function<void(LoginEvents&)> f) {
    m_app.post([this, f = std::move(f)] {
      if (m_app.m_listener) f(*m_app.m_listener);
    });
  }
  CVideoConferenceApp& m_app;
};

CVideoConferenceApp::CVideoConferenceApp(Parts parts)
    : m_window(parts.window),
      m_settings(parts.settings),
      m_log(parts.log),
      m_prompter(parts.prompter),
      m_quit(std::move(parts.quit)),
      m_dialogs(parts.dialogs),
      m_handlers(parts.handlers),
      m_mainWindowCreated(std::move(parts.mainWindowCreated)),
      m_display(parts.display),
      m_connect(parts.connect) {
  m_events = std::make_unique<Events>(*this);
  m_login = std::make_unique<LoginPhase>(m_events.get());
  m_window.On(kAppTask, [](ui::Message& m) {
    if (auto* task = m.Payload<std::function<void()>>()) (*task)();
    return intptr_t{0};
  });
  // Until the main window exists a later start finds no window to show.
  m_window.On(wm::kRestoreFromTray, [](ui::Message&) { return intptr_t{0}; });
  m_window.On(wm::kForcedClose, [this](ui::Message&) {
    ForcedClose();
    return intptr_t{1};
  });
  m_splashCloseTimer.setSingleShot(true);
  m_splashCloseTimer.setInterval(kSplashCloseDelay);
  QObject::connect(&m_splashCloseTimer, &QTimer::timeout, [this] { finishStartup(); });
}

CVideoConferenceApp::~CVideoConferenceApp() {
  m_splashCloseTimer.stop();
  m_login.reset();  // its thread calls no event any more
  m_frame.reset();
  m_splash.reset();
  for (uint32_t id : {kAppTask, wm::kRestoreFromTray, wm::kForcedClose})
    m_window.On(id, [](ui::Message&) { return intptr_t{0}; });
  m_instance.reset();
}

void CVideoConferenceApp::post(std::function<void()> task) { m_window.Post(kAppTask, 0, 0, std::move(task)); }

void CVideoConferenceApp::end(int exitCode) {
  if (m_ended) return;
  m_ended = true;
  if (m_quit) m_quit(exitCode);
}

bool CVideoConferenceApp::InitInstance(const std::vector<std::string>& arguments) {
  // One instance per program folder unless the settings allow more: a
  // later start in the same folder brings the first one's window forward
  // and ends when it shows; a start in another folder (another user's
  // settings and logs) is another instance.
  const std::string multi = CIniFile(m_settings.GetPath()).ReadString("Client", "isMultiExe", "0", 127);
  if (multi == "0") {
    const std::string folder = std::filesystem::path(m_settings.GetPath()).parent_path().string();
    m_instance = std::make_unique<sys::SingleInstance>(sys::SingleInstance::InFolder{folder, "Tandora"});
    if (ui::ClaimInstance(*m_instance, m_window, wm::kRestoreFromTray) ==
        ui::InstanceClaim::FirstCameForward) {
      m_log.Write("Tandora已经运行");
      return false;
    }
  }
  m_settings.LoadFromIni();
  switch (ChooseLoginMode(arguments)) {
    case LoginMode::Automatic:
      startAutomaticLogin(arguments);
      break;
    case LoginMode::LaunchString:
      m_form = MakeLoginForm(m_settings, ParseLaunchUrl(CommandLineText(arguments)));
      runInteractive();
      break;
    case LoginMode::Interactive:
      m_form = MakeLoginForm(m_settings, std::nullopt);
      runInteractive();
      break;
  }
  return true;
}

// --- The automatic login.

void CVideoConferenceApp::startAutomaticLogin(const std::vector<std::string>& arguments) {
  const LoginParameters p = LoginParametersFrom(arguments);
  m_settings.LoadFromIni();
  m_settings.SetUserName(p.userName);
  m_settings.SetServerIp(p.server);
  m_settings.SetConnectAddress(m_settings.GetServerIp());
  m_settings.SetChairControl(p.role);
  m_settings.SetGroup(p.room);
  m_loginAsChairman = p.role == 1;
  m_log.Write("自动登录: 服务器 %s 用户 %s 会议室 %d", p.server, p.userName, p.room);

  LoginTarget target;
  target.serverAddress = m_settings.GetServerIp();
  const int port = m_settings.GetControlPort();
  target.controlPort = port > 0 && port <= 65535 ? static_cast<uint16_t>(port) : 7210;
  target.group = m_settings.GetGroup();
  if (target.serverAddress.empty()) {
    failAutomatic("DIZ服务器地址无效: " + p.server);
    return;
  }
  const LoginCredentials credentials{p.userName, p.password, p.role, p.roomPassword, true};
  if (!m_login->Open(target, credentials)) failAutomatic("登录DIZ服务器超时\n");
}

void CVideoConferenceApp::onAutomaticState(int state) {
  if (state == LoginPhase::kFailed) {
    failAutomatic(m_login->Error());
  } else if (state == LoginPhase::kLoggedIn) {
    // Logged in and admitted to the room: the login connection has done its work.
    m_login->Stop(std::chrono::seconds(5));
    if (!m_chosenRoom) {
      RoomEntry room;
      room.id = m_settings.GetGroup();
      room.name = m_login->ChosenRoomName();
      m_chosenRoom = room;
    }
    afterLogin(true);
  }
}

void CVideoConferenceApp::failAutomatic(const std::string& text) {
  m_log.Write("自动登录失败: %s", text);
  std::fprintf(stderr, "Tandora: %s\n", text.c_str());
  m_login->Stop(std::chrono::seconds(5));
  m_prompter.Inform("提示", text, [this] { end(0); });
}

// --- The interactive login.

void CVideoConferenceApp::runInteractive() {
  if (!m_dialogs) {
    m_prompter.Inform("提示",
                      "本版本还没有登录窗口，请用命令行参数启动：\n"
                      "Tandora 服务器地址 用户名 密码 角色(1 主席, 0 观众) 会议室号 [会议室密码]",
                      [this] { end(0); });
    return;
  }
  m_dialogs->RunLogin(*this, [this](bool ok) {
    if (!ok) return end(0);
    afterLogin(false);
  });
}

void CVideoConferenceApp::afterLogin(bool automatic) {
  auto next = [this, automatic] {
    if (automatic)
      StartMainWindow();
    else
      chooseRoom();
  };
  if (m_login->Slaves().empty() || !m_dialogs) {
    if (!m_login->Slaves().empty()) m_log.Write("没有选择从DIZ的窗口: 媒体经由主DIZ");
    next();
    return;
  }
  m_dialogs->RunSlaveChoice(*this, [this, next](bool ok) {
    if (!ok) return end(0);
    next();
  });
}

void CVideoConferenceApp::chooseRoom() {
  // The room the server stored for the user, or the settings' room when the
  // client starts by itself; the server still has to admit the user.
  if (m_login->RoomAssigned() || m_settings.GetIsAutoRun() != 0) {
    if (const std::optional<RoomEntry> room = MatchAutoRoom(m_login->Rooms(), m_settings.GetGroup())) {
      m_chosenRoom = *room;
      ApplyAutoRoomProfile(m_settings, *room);
      m_awaitingAutoAdmission = m_login->RequestAdmission(room->id, "");
      if (m_awaitingAutoAdmission) return;
    }
  }
  runRoomDialog();
}

void CVideoConferenceApp::onAdmission(AdmissionCode code) {
  if (!m_awaitingAutoAdmission) return;  // the room dialog's own request
  m_awaitingAutoAdmission = false;
  if (code == AdmissionCode::Admitted) {
    m_login->Stop(std::chrono::seconds(5));
    StartMainWindow();
    return;
  }
  m_log.Write("自动进入会议室未被允许: %s", LoginPhase::AdmissionText(code));
  runRoomDialog();
}

void CVideoConferenceApp::runRoomDialog() {
  m_dialogs->RunRoomChoice(*this, [this](bool ok) {
    if (!ok) return end(0);
    StartMainWindow();
  });
}

void CVideoConferenceApp::ChooseSlave(const std::string& address) { m_settings.SetConnectAddress(address); }

// --- The main window and the splash.

void CVideoConferenceApp::StartMainWindow() {
  if (m_frame) return;
  m_splash = std::make_unique<CSplashDlg>([this] { onSplashClosedByUser(); });
  m_splash->show();
  m_splashActive = true;

  CVideoConferenceMainFrame::Login login;
  if (m_chosenRoom) {
    login.roomName = m_chosenRoom->name;
    login.roomAccessMode = m_chosenRoom->accessMode;
    login.roomCreator = m_chosenRoom->postUserName;
    login.meetingLocked = m_chosenRoom->locked != 0;
  }
  login.sessionToken = m_login->SessionToken();
  login.rooms = m_login->Rooms();
  login.p2pVideo = m_login->P2pVideo();
  login.p2pAudio = m_login->P2pAudio();
  m_frame = std::make_unique<CVideoConferenceMainFrame>(
      CVideoConferenceMainFrame::Parts{m_window, m_settings, m_log, m_prompter, m_handlers}, login,
      m_display);
  m_frame->SetStartupStepHandler([this](int step) { OnStartupStepDone(step); });
  m_frame->SetClosedHandler([this] { end(0); });
  if (m_mainWindowCreated) m_mainWindowCreated(m_frame.get());
  m_frame->CreateViewsAndRestoreLayout();
  m_frame->OnStartDevices();
  if (m_login->Running()) m_login->Stop(std::chrono::seconds(5));
  if (m_connect) m_frame->ConnectToDiz();
}

void CVideoConferenceApp::OnStartupStepDone(int step) {
  if (!m_splashActive) return;
  const bool complete = m_steps.Report(step);
  if (m_splash) m_splash->Advance();
  if (complete) m_splashCloseTimer.start();
}

void CVideoConferenceApp::finishStartup() {
  if (!m_splashActive) return;
  m_splashActive = false;
  if (m_splash) m_splash->Finish();
  m_window.Post(wm::kShowMaximized);
  m_log.Write("启动完成");
  if (m_frame) m_frame->RunStartupActions();
}

void CVideoConferenceApp::onSplashClosedByUser() {
  // The client lives on only with its audio and video channels up.
  if (m_frame && m_frame->ChannelUp(Channel::Audio) && m_frame->ChannelUp(Channel::Video)) return;
  m_log.Write("启动窗口被关闭: 退出");
  m_splashCloseTimer.stop();
  m_splashActive = false;
  ForcedClose();
}

void CVideoConferenceApp::ForcedClose() {
  if (m_frame && !m_frame->Closed()) {
    m_frame->OnForcedClose();  // its closed handler ends the program
    return;
  }
  end(0);
}
