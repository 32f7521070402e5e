// The client's main window. It owns the conference core (channels,
// threads, reconnection) and reaches the user through the WindowEffects it
// gives the core, the status bar, the docking panes, the four meeting tabs,
// the menus built from the command table, the tray icon and the Prompter.
// Everything of it runs on the GUI thread, which is the window thread of
// the ui::MessageWindow it is given; other threads only post or send
// messages there (docs/client-threads.md).
//
// The class is split by feature: construction (MainFrame.cpp), the window
// and its panes (MainFrame_Layout.cpp), commands and menus
// (MainFrame_Commands.cpp), messages and window effects
// (MainFrame_Messages.cpp), timers (MainFrame_Timers.cpp), the tray
// (MainFrame_Tray.cpp) and the shut-down (MainFrame_Close.cpp).
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/protocol/ConferenceCore.h"
#include "client/protocol/ThreadSlot.h"
#include "client/protocol/WindowEffects.h"
#include "client/shell/CTrayIcon.h"
#include "client/shell/CommandTable.h"
#include "client/shell/FrameRules.h"
#include "client/shell/StartupControlHandler.h"

class CClientSettings;
class CLogFile;
class CPaneView;
class QDockWidget;
class QLabel;
class QTabWidget;
class QShortcut;

namespace ui {
class GlobalHotKey;
class KeepAwake;
class MessageWindow;
class Prompter;
}  // namespace ui

class CVideoConferenceMainFrame : public QMainWindow, public WindowEffects {
 public:
  // What the program gives the window.
  struct Parts {
    ui::MessageWindow& window;
    CClientSettings& settings;
    CLogFile& log;
    ui::Prompter& prompter;
    ChannelHandlers* handlers = nullptr;  // the dispatchers; null: none yet
  };
  // What the login left for the window.
  struct Login {
    std::string roomName;
    std::string sessionToken;
    std::string roomAccessMode;  // "2" or "3": the room uses the waiting room
    std::string roomCreator;     // the user who created the room
    bool p2pVideo = false, p2pAudio = false;
    bool meetingLocked = false;
  };
  // The display as the window sees it; tests give their own.
  struct Display {
    std::optional<int> depth;         // bits per pixel
    std::optional<QSize> screenSize;  // logical pixels
  };

  // Docking panes.
  static constexpr int kUserInfoPane = 21446, kLocalVideoPane = 21451, kRemoteVideoPane1 = 21452,
                       kRemoteVideoPane2 = 21453, kRemoteVideoPane3 = 21454, kTextPane = 21455,
                       kUserControlPane = 21456;
  // Timers of the window (the core's are its own).
  static constexpr uint32_t kPollingTimer = 1241, kSignInTimer = 1273, kAutoScreenRecordTimer = 1331,
                            kAutoLocalRecordTimer = 1332, kSplitSyncTimer = 1338,
                            kVoiceActivationTimer = 1349;
  static constexpr std::chrono::milliseconds kStartupActionDelay{5000};
  static constexpr uint32_t kHotKeyScreenCapture = 9999;

  // The constructor's steps fill the core before any thread starts; the
  // window itself is made here too (title, status bar, menus, panes).
  CVideoConferenceMainFrame(Parts parts, Login login, Display display = {});
  ~CVideoConferenceMainFrame() override;

  // --- Start-up (the application, in this order).
  void CreateViewsAndRestoreLayout();
  void OnStartDevices();
  void ConnectToDiz();
  // Start-up steps reach the application through this.
  void SetStartupStepHandler(std::function<void(int step)> handler) { m_onStartupStep = std::move(handler); }
  // Runs once the window has closed for good (its threads stopped).
  void SetClosedHandler(std::function<void()> handler) { m_onClosed = std::move(handler); }
  // The start-up's automatic actions, once all steps are done.
  void RunStartupActions();
  // 1345: maximised and repainted.
  void OnShowMaximized();

  // --- Any thread: a system line / the currently-speaking line.
  void PostSystemMessage(const std::string& text);
  void PostSpeakingText(const std::string& text);

  // --- Shell.
  // 1270 and 32844: out of the tray and shown; true when visible now.
  bool OnRestoreFromTray();
  // The tray, or a plain minimise where there is no tray host.
  void HideToTray();
  // 1261: the close without the question.
  void OnForcedClose();
  // WM_CLOSE and 32843: the layout keys, the question, the shut-down.
  void OnClose();
  void StopAllThreads();
  bool Closed() const { return m_closed; }

  // --- Commands. Later parts register their handlers; a command without
  // one shows disabled.
  void SetCommandHandler(int id, std::function<void()> handler);
  bool RunCommand(int id);
  void RefreshCommandStates();
  CommandFacts Facts() const;
  QAction* CommandAction(int id) const;

  // A worker of the window: stopped with the core's threads at close (its
  // stop requested before the first join) and joined after them.
  ThreadSlot& AddWorker();

  // --- What tests and later parts read.
  ConferenceCore& Core() { return *m_core; }
  const FrameMediaSettings& MediaSettings() const { return m_media; }
  const AskFlags& Asks() const { return m_asks; }
  const PaneSizes& Sizes() const { return m_sizes; }
  QString StatusText(int paneId) const;
  QDockWidget* Pane(int paneId) const;
  CPaneView* PaneView(int paneId) const;
  QTabWidget* Tabs() const { return m_tabs; }
  CTrayIcon& Tray() { return m_trayIcon; }
  bool ChannelUp(Channel channel) const;
  int ConferenceMode() const { return m_conferenceMode; }
  SignInCountdown& SignIn() { return m_signIn; }
  bool SignInRunning() const { return m_signInRunning; }
  void StartSignIn(int durationSeconds);
  // Hooks of later parts: the tick owners and the shut-down's media steps.
  void SetTimerOwner(uint32_t timerId, std::function<void()> tick) {
    m_timerOwners[timerId] = std::move(tick);
  }
  void SetEndSignIn(std::function<void()> end) { m_endSignIn = std::move(end); }
  void SetSendSignInRecord(std::function<void()> send) { m_sendSignInRecord = std::move(send); }
  // A step of the shut-down after every thread has ended (media objects).
  void AddStopStep(std::function<void()> step) { m_stopSteps.push_back(std::move(step)); }
  bool TrueColourWarned() const { return m_trueColourWarned; }
  static QString LayoutFile();
  static QIcon ProgramIcon();

  // --- WindowEffects (window thread).
  void SetStatusPaneText(int paneId, const std::string& text) override;
  void ScreenChannelStatus(const std::string& text) override;
  void AppendSystemMessage(const std::string& text) override;
  void ShowNotice(const std::string& text) override;
  void ShowMessage(const std::string& text, const std::string& caption) override;
  void StartupStepDone(int step) override;
  void Ask(const std::string& question, std::function<void(bool yes)> answer) override;
  void ChooseFolder(std::function<void(std::string folder)> answer) override;
  void LeaveTopmost() override;
  void RegistrationRefused(const std::string& reason) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // MainFrame_Layout.cpp
  void createWindow();
  void createStatusBar();
  void createPanes();
  void createTabs();
  void registerHotKeys();
  void unregisterHotKeys();
  void loadSkin(int type);
  QDockWidget* addPane(int id, const char* caption);
  void restoreWindowState();
  void saveWindowState();
  // MainFrame_Commands.cpp
  void createMenus();
  // MainFrame_Messages.cpp
  void registerMessages();
  void unregisterMessages();
  void appendTextLine(const QString& line);
  // MainFrame_Timers.cpp
  void onTimer(uint32_t timerId);
  // MainFrame_Close.cpp
  void writeLayoutKeys();
  void finishClose();
  // MainFrame.cpp
  void ensureTrueColour();

  ui::MessageWindow& m_window;
  CClientSettings& m_settings;
  CLogFile& m_log;
  ui::Prompter& m_prompter;
  Display m_display;

  // Group 1: windows, views and panes.
  QTabWidget* m_tabs = nullptr;
  std::map<int, QDockWidget*> m_panes;
  std::map<int, QLabel*> m_statusPanes;
  std::map<int, QAction*> m_actions;
  std::map<int, std::function<void()>> m_commandHandlers;
  std::unique_ptr<ui::GlobalHotKey> m_screenCaptureKey;
  QShortcut* m_escape = nullptr;
  std::unique_ptr<ui::KeepAwake> m_keepAwake;
  bool m_isFullScreen = false;
  bool m_escHotKeyTaken = false;
  std::atomic<bool> m_systemMessagesOn{true};  // read by any thread's PostSystemMessage
  int m_layoutModel = 0;
  int m_activeLayout = 0;

  // Group 2: identity and room.
  std::string m_userName;
  std::string m_roomName;
  Login m_login;
  int m_roomNumber = 0;
  int m_isChairman = 0;
  int m_conferenceMode = 0;
  int m_managerDeptId = 1;
  bool m_meetingLocked = false;

  // Group 3: media settings and questions.
  FrameMediaSettings m_media;
  AskFlags m_asks;
  PaneSizes m_sizes;
  bool m_trueColourWarned = false;

  // Group 4: the core and its channels.
  std::unique_ptr<StartupControlHandler> m_startupHandler;
  std::unique_ptr<ConferenceCore> m_core;
  bool m_closeWithoutConfirm = false;
  bool m_audioUp = false, m_videoUp = false;

  // Group 5: workers of the window beside the core's.
  std::deque<ThreadSlot> m_workers;

  // Group 9: media state flags.
  bool m_p2pVideo = false, m_p2pAudio = false;
  bool m_videoDeviceOk = true, m_audioDeviceOk = true;
  bool m_cameraAllowed = true, m_screenShareAllowed = true, m_documentsAllowed = true,
       m_microphoneAllowed = true;
  int m_recordingAllowed = 1;  // the meeting parameters' first value

  // Shell.
  CTrayIcon m_trayIcon;
  SignInCountdown m_signIn;
  bool m_signInRunning = false;
  std::function<void()> m_endSignIn;
  std::function<void()> m_sendSignInRecord;
  std::vector<std::function<void()>> m_stopSteps;
  std::map<uint32_t, std::function<void()>> m_timerOwners;
  std::function<void(int)> m_onStartupStep;
  std::function<void()> m_onClosed;
  bool m_questionOpen = false;
  bool m_closing = false;  // the shut-down has started
  bool m_closed = false;   // the window may close now
  bool m_threadsStopped = false;
};
