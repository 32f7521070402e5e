// The client's start-up and its end, as steps on the GUI thread that never
// poll or sleep: one instance per user unless "isMultiExe" allows more, the
// login (automatic from six arguments, or the login dialog, with a launch
// string filling its form), the slave DIZ and the room (the server admits
// the user to a room the settings name, else the room dialog opens), then
// the splash and the main window, which connects the channels. The splash
// closes once the start-up steps are in; closed by hand before the audio
// and video channels are up, it ends the program without a question.
#pragma once

#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/protocol/LoginPhase.h"
#include "client/settings/LaunchUrl.h"
#include "client/shell/CVideoConferenceMainFrame.h"
#include "client/shell/rules/FrameRules.h"

class CClientSettings;
class CLogFile;
class CSplashDlg;
class StartupDialogs;
class QWidget;

namespace ui {
class MessageWindow;
class Prompter;
}  // namespace ui
namespace sys {
class SingleInstance;
}  // namespace sys

class CVideoConferenceApp {
 public:
  // A task for the GUI thread (the login thread's events).
  static constexpr uint32_t kAppTask = wm::kApp + 0x210;
  static constexpr std::chrono::milliseconds kSplashCloseDelay{1000};

  struct Parts {
    ui::MessageWindow& window;
    CClientSettings& settings;
    CLogFile& log;
    ui::Prompter& prompter;
    // Ends the event loop with this exit code (queued: it may be called
    // before the loop runs).
    std::function<void(int exitCode)> quit;
    StartupDialogs* dialogs = nullptr;    // null: no interactive login yet
    ChannelHandlers* handlers = nullptr;  // the dispatchers behind the start-up's own
    // The main window exists (the program makes it the boxes' parent).
    std::function<void(QWidget*)> mainWindowCreated{};
    CVideoConferenceMainFrame::Display display{};
    bool connect = true;  // the main window connects its channels (tests may not want it)
  };

  explicit CVideoConferenceApp(Parts parts);
  ~CVideoConferenceApp();
  CVideoConferenceApp(const CVideoConferenceApp&) = delete;
  CVideoConferenceApp& operator=(const CVideoConferenceApp&) = delete;

  // The arguments after the program name without --home. False: end now
  // with exit code 0 (another instance came forward).
  bool InitInstance(const std::vector<std::string>& arguments);
  // A start-up step from the window's effects (GUI thread).
  void OnStartupStepDone(int step);
  // SIGTERM, SIGINT: the close without the question.
  void ForcedClose();
  // Step 10: the splash and the main window, which connects its channels.
  void StartMainWindow();

  // --- For the start-up dialogs.
  CClientSettings& Settings() { return m_settings; }
  ui::Prompter& Prompter() { return m_prompter; }
  LoginPhase& Login() { return *m_login; }
  const LoginForm& Form() const { return m_form; }
  // Where the login events go besides the start-up (the open dialog).
  void SetLoginListener(LoginEvents* listener) { m_listener = listener; }
  void SetLoginAsChairman(bool chairman) { m_loginAsChairman = chairman; }
  bool LoginAsChairman() const { return m_loginAsChairman; }
  // The room the user chose (its name goes to the title and Client.ini).
  void ChooseRoom(const RoomEntry& room) { m_chosenRoom = room; }
  const std::optional<RoomEntry>& ChosenRoom() const { return m_chosenRoom; }
  // The slave DIZ for the meeting's media (the settings' connect address).
  void ChooseSlave(const std::string& address);

  // --- What tests read.
  CVideoConferenceMainFrame* MainFrame() const { return m_frame.get(); }
  CSplashDlg* Splash() const { return m_splash.get(); }
  const StartupSteps& Steps() const { return m_steps; }
  bool SplashActive() const { return m_splashActive; }

 private:
  class Events;

  void post(std::function<void()> task);
  void startAutomaticLogin(const std::vector<std::string>& arguments);
  void onAutomaticState(int state);
  void failAutomatic(const std::string& text);
  void runInteractive();
  void afterLogin(bool automatic);
  void chooseRoom();
  void runRoomDialog();
  void onAdmission(AdmissionCode code);
  void finishStartup();
  void onSplashClosedByUser();
  void end(int exitCode);

  ui::MessageWindow& m_window;
  CClientSettings& m_settings;
  CLogFile& m_log;
  ui::Prompter& m_prompter;
  std::function<void(int)> m_quit;
  StartupDialogs* m_dialogs;
  ChannelHandlers* m_handlers;
  std::function<void(QWidget*)> m_mainWindowCreated;
  CVideoConferenceMainFrame::Display m_display;
  bool m_connect;

  std::unique_ptr<sys::SingleInstance> m_instance;
  std::unique_ptr<Events> m_events;
  std::unique_ptr<LoginPhase> m_login;
  LoginEvents* m_listener = nullptr;
  LoginForm m_form;
  bool m_loginAsChairman = false;
  std::optional<RoomEntry> m_chosenRoom;
  bool m_awaitingAutoAdmission = false;
  bool m_ended = false;

  StartupSteps m_steps;
  bool m_splashActive = false;
  QTimer m_splashCloseTimer;
  std::unique_ptr<CSplashDlg> m_splash;
  std::unique_ptr<CVideoConferenceMainFrame> m_frame;
};
