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
// (MainFrame_Messages.cpp), video windows and layouts (MainFrame_Video.cpp),
// the meeting commands (MainFrame_Meeting.cpp), room commands and small
// dialogs (MainFrame_Rooms.cpp), the member list and the own-media panel
// (MainFrame_Members.cpp), the chat area, its questions and the members'
// arrivals (MainFrame_Chat.cpp), notices and requests between members
// (MainFrame_Requests.cpp), timers (MainFrame_Timers.cpp), the tray
// (MainFrame_Tray.cpp), the whiteboard (MainFrame_Whiteboard.cpp) and the
// shut-down (MainFrame_Close.cpp). A new part
// of the client adds one MainFrame_<Part>.cpp of glue (docs/layout.md).
// The region capture tool: MainFrame_RegionCapture.cpp. Document sharing:
// MainFrame_Documents.cpp. The co-browsing tab: MainFrame_Cobro.cpp. Votes and
// sign-ins: MainFrame_Votes.cpp. Files (the shared files, sending files, the
// peer-to-peer file and the point-to-point link): MainFrame_Files.cpp. The
// local settings (hot keys, meeting parameters, local permissions, video
// settings): MainFrame_LocalSettings.cpp.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "client/commands/MeetingCommands.h"
#include "client/commands/RemoteSettingsService.h"
#include "client/content/CVideoConferenceCobroView.h"
#include "client/content/CWhiteboardHost.h"
#include "client/content/ProgramContent.h"
#include "client/content/rules/ChatHost.h"
#include "client/content/rules/ChatRules.h"
#include "client/core/ConferenceCore.h"
#include "client/core/ThreadSlot.h"
#include "client/core/WindowEffects.h"
#include "client/media/video/RecordingNames.h"
#include "client/protocol/LayoutSync.h"
#include "client/protocol/LoginPhase.h"
#include "client/protocol/PtzControl.h"
#include "client/protocol/VideoDialogRules.h"
#include "client/protocol/VideoPolling.h"
#include "client/protocol/VideoWindowRules.h"
#include "client/shell/CAnswerWaitingRoomDlg.h"
#include "client/shell/CSmallDialogs.h"
#include "client/shell/CTrayIcon.h"
#include "client/shell/CUserListView.h"
#include "client/shell/FrameDialogs.h"
#include "client/shell/rules/CommandTable.h"
#include "client/shell/rules/FrameRules.h"
#include "client/shell/rules/StartupControlHandler.h"
#include "client/signin/SignInState.h"
#include "common/records/ProtocolRecords.h"
#include "sys/Mutex.h"

class CChatHistory;
namespace movies {
class CReelpushLib;
}
class CClientSettings;
class CDoModelDlg;
class CLocalVideoView;
class CLogFile;
class CPaneView;
class CFlowTextDlg;
class CPopupNotice;
class CRoomNameDlg;
class CScreenCapture;
class CScreenLittleDlg;
class ScreenShareFrame;
class RoomHost;
class CTextDlg;
class CTextView;
class CUserControlView;
class CVideoConferenceScreenShareView;
class CVideoConferenceVideoView;
class CVideoView;
class EngineDevices;
class FrameDevices;
class OwnRecorder;
class ScreenRecorder;
class NoticeSound;
class ProgramMedia;
class QDialog;
class QMenu;
class QDockWidget;
class QLabel;
class QTabWidget;
class QShortcut;
class RegionCaptureTarget;

namespace ui {
class GlobalHotKey;
class KeepAwake;
class MessageWindow;
class Prompter;
}  // namespace ui

class CVideoConferenceOfficeView;
class LocalSettingsFrame;

class CVideoConferenceMainFrame : public QMainWindow,
                                  public WindowEffects,
                                  private ChatHost,
                                  private UserListHost {
 public:
  // What the program gives the window.
  struct Parts {
    ui::MessageWindow& window;
    CClientSettings& settings;
    CLogFile& log;
    ui::Prompter& prompter;
    ChannelHandlers* handlers = nullptr;  // the dispatchers; null: none yet
    NoticeSound* sound = nullptr;         // the notice sound; null: silent
  };
  // What the login left for the window.
  struct Login {
    std::string roomName;
    std::string sessionToken;
    std::string roomAccessMode;  // "2" or "3": the room uses the waiting room
    std::string roomCreator;     // the user who created the room
    bool p2pVideo = false, p2pAudio = false;
    bool meetingLocked = false;
    std::vector<RoomEntry> rooms;  // the server's room list at login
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
  static constexpr std::chrono::milliseconds kVoiceActivationPeriod{10000};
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
  // one, or whose dialog or device part is not there, shows disabled.
  void SetCommandHandler(int id, std::function<void()> handler);
  bool RunCommand(int id);
  bool CommandBuilt(int id) const { return commandBuilt(id); }
  // Said when the own video is switched on and no camera opens.
  static constexpr char kNoCamera[] = "没有找到可用的摄像头";
  void SetCommandHandler(Command id, std::function<void()> handler) {
    SetCommandHandler(CommandId(id), std::move(handler));
  }
  bool RunCommand(Command id) { return RunCommand(CommandId(id)); }
  void RefreshCommandStates();
  CommandFacts Facts() const;
  QAction* CommandAction(int id) const;

  // A worker of the window: stopped with the core's threads at close (its
  // stop requested before the first join) and joined after them.
  ThreadSlot& AddWorker();

  // --- What tests and later parts read.
  ConferenceCore& Core() { return *m_core; }
  // The program's cameras, decoders and sound (ProgramMedia.h).
  ProgramMedia& Media() { return *m_programMedia; }
  const FrameMediaSettings& MediaSettings() const { return m_media; }
  const AskFlags& Asks() const { return m_asks; }
  const PaneSizes& Sizes() const { return m_sizes; }
  QString StatusText(int paneId) const;
  QDockWidget* Pane(int paneId) const;
  // Puts the own video on screen (the local pane shown), before a
  // background picture is applied.
  void ShowOwnVideo();
  CPaneView* PaneView(int paneId) const;
  QTabWidget* Tabs() const { return m_tabs; }
  CTrayIcon& Tray() { return m_trayIcon; }
  bool ChannelUp(Channel channel) const;
  int ConferenceMode() const { return m_conferenceMode; }
  // Hooks of later parts: the tick owners and the shut-down's media steps.
  void SetTimerOwner(uint32_t timerId, std::function<void()> tick) {
    m_timerOwners[timerId] = std::move(tick);
  }
  // The meeting's sign-in (MainFrame_Votes.cpp); closing the window while
  // it runs stores it first.
  SignInState& SignIn();
  // A step of the shut-down after every thread has ended (media objects).
  void AddStopStep(std::function<void()> step) { m_stopSteps.push_back(std::move(step)); }
  bool TrueColourWarned() const { return m_trueColourWarned; }
  static QString LayoutFile();
  static QIcon ProgramIcon();

  // --- Video windows and layouts (MainFrame_Video.cpp). A window is an
  // index: 0 to 2 the small remote panes, 3 and up the video view's panes
  // in slot order.
  CVideoConferenceVideoView* VideoView() const { return m_videoView; }
  CLocalVideoView* LocalVideoView() const { return m_localView; }
  QWidget* VideoWindow(int index) const;
  int VideoWindowIndex(const QObject* window) const;
  int VideoWindowCount() const { return static_cast<int>(m_videoWindows.size()); }
  // Whom a window shows ("" nobody).
  std::string VideoWindowUser(int index) const;
  // A split of `panes`: the view's layout, the tab's title, the code.
  void OnVideoSplit(int panes);
  void SyncActiveLayout(int code);
  // The code of what the window shows now: the video view's split, or the
  // screen-share (9), co-browsing (1) or whiteboard (0) tab.
  int ShownLayoutCode() const;
  void SyncLayoutModel(int model);
  const LayoutSync& Layouts() const { return m_layoutSync; }
  void ApplyLayoutModel(int model) override;
  void RunWindowCommand(int command) override;
  void OnCloseVideoWindow();
  void OnOpenVideoWindow();
  void OnCloseTextPane();
  void OnOpenTextPane();
  // A window (a video, or the video view's dialog) over the whole screen,
  // until ESC or a double click puts it back.
  void EnterFullScreen(QWidget* window);
  bool RestoreFullScreenVideo() override;
  QWidget* FullScreenVideo() const { return m_fullScreenVideo.window; }
  void OnFullScreenLayout();
  void ExitFullScreenLayout() override;
  bool IsFullScreenLayout() const { return m_isFullScreen; }
  void OnDualScreenLayout();
  bool DualScreen() const { return m_dualScreen; }
  void SetEscHotKeyTaken(bool taken) { m_escHotKeyTaken = taken; }
  void SetRemoteVideoTitle(int index, const std::string& text);
  // A member's name, "关闭视频" or a window command on a window.
  void ContextCommandOnVideo(int index, const std::string& text);
  // The mouse on video windows, as the window's event filter hands it on.
  void OnVideoDoubleClick(int index);
  void OnVideoDrop(int target);
  // The context menu of a window, shown at `global`; null when it has none.
  QMenu* ShowVideoContextMenu(int index, const QPoint& global);
  void OnVideoContextCommand(int id);
  const std::vector<std::string>& VideoMenuTexts() const { return m_menuTexts; }
  // Split-screen sharing (1339 asks for it) with the screen capture's
  // source switched: the split window or the whole desktop.
  class ScreenCapture {
   public:
    static constexpr int kDesktop = 5, kSplitWindow = 15;
    virtual ~ScreenCapture() = default;
    // The own sharer is started (it runs from the audio's start; its
    // pictures go out only while the own screen is watched).
    virtual bool Running() const = 0;
    // Stops, switches to capture mode `mode` and starts again.
    virtual void Restart(int mode) = 0;
  };
  void SetScreenCapture(ScreenCapture* capture) { m_screenCapture = capture; }
  // The screen-sharing view of later parts: a shared screen's size (1258)
  // with the scroll size it is shown at, and its picture scrolled back to
  // its top left corner at its full size when panes close, a video goes
  // full screen and models 114 and 115 show it.
  class ScreenView {
   public:
    virtual ~ScreenView() = default;
    virtual void ShowScreen(ScreenSize screen, ScreenSize scroll) = 0;
    virtual void ResetScroll() = 0;
  };
  void SetScreenView(ScreenView* view) { m_screenView = view; }
  // --- Screen sharing (MainFrame_Screen.cpp): the screen-share tab, the
  // own sharer and the remote control of either side.
  // The annotation tool's entry points, filled by the annotation part
  // (empty until then: the tool never opens).
  struct AnnotationTool {
    std::function<bool()> isOpen;
    std::function<void()> open, close;
  };
  void SetAnnotationTool(AnnotationTool tool);
  // The whiteboard tab's view with its document side (null before the
  // window is made).
  CVideoConferenceOfficeView* OfficeView() const { return m_officeView; }
  // The document-sharing view the region capture tool shows its region in
  // (MainFrame_RegionCapture.cpp); null until that part sets it.
  void SetRegionCaptureTarget(RegionCaptureTarget* target);
  // The screen-share tab's view (null before the window is made).
  CVideoConferenceScreenShareView* ScreenShareView() const;
  // The own sharer (null before the devices start) and the video view's
  // split area window (0: none).
  CScreenCapture* OwnScreenSharer() const;
  uint32_t SplitAreaWindowId() const;
  // The floating bar of the own sharing while it exists
  // (MainFrame_ScreenDialogs.cpp).
  CScreenLittleDlg* ShareBar() const;
  // What the screen-share view asks of the frame (null before the view).
  ScreenShareFrame* ScreenShareHooks() const;
  void ScreenShareCaption(const std::string& text, bool own, bool stopped) override;
  void ScreenViewerReset() override;
  void RemoteControlGranted(const std::string& user) override;
  void ResetScreenViewScroll() {
    if (m_screenView) m_screenView->ResetScroll();
  }
  void OnChairmanSplitSync();
  void SetSplitScreenSharing(bool on) override;
  bool SplitScreenSharing() const { return m_core->State().SplitScreenSharing(); }
  // The polling of `members`, `perStep` at a time every `periodSeconds`.
  void StartPolling(std::vector<std::string> members, int perStep, bool skipFirst, int periodSeconds,
                    bool subtitles);
  void StopPolling();
  void ShowNextPollingGroup();
  const VideoPolling& Polling() const { return m_polling; }
  bool PollingRunning() const { return m_polling.Running() && !m_selectionRunning; }
  // A selection of up to 25 members' videos, in this window only, laid out
  // in the split that fits them; it runs until stopped.
  void StartSelection(std::vector<std::string> members, bool subtitles);
  void StopSelection();
  bool SelectionRunning() const { return m_selectionRunning; }
  // What the selection and polling dialogs remember between runs.
  struct PollingChoice {
    std::set<std::string> selected;
    int perStep = 4, periodSeconds = 10;
    bool subtitles = false, skipFirstWindow = false;
  };
  PollingChoice& PollingSettings() { return m_pollingChoice; }
  // Whether the room lets its audience poll videos (the chairman's meeting
  // parameters; a member never takes it over).
  void SetAudienceMayPoll(bool on) { m_audienceMayPoll = on; }
  bool AudienceMayPoll() const { return m_audienceMayPoll; }
  // 33048, 32939, 33100: the video selection, the polling and the quick
  // settings dialogs (window-modal; they return at once).
  QDialog* OnChairmanVideo();
  QDialog* OnTurnVideo();
  QDialog* OnTurnVideoFast();
  // 33001 and 33106: the layout model dialog and the chairman transfer
  // (window-modal; they return at once and run until answered).
  QDialog* OnLayoutSelect();
  QDialog* OnChairmanTurn();
  // What the meeting's dispatchers give the video windows: a window's
  // stream opened (or closed, or its command run), the members whose
  // camera is on, whether a member is present, a window's subtitle. The
  // core's MeetingDispatcher and MeetingState give each hook left empty.
  struct VideoHooks {
    std::function<void(int window, const std::string& text)> openUserVideo;
    std::function<std::vector<std::string>()> camerasOn;
    std::function<bool(const std::string&)> isMember;
    std::function<void(int window, const std::string& user)> markSubtitle;
    // The member list (in its order), for the chairman transfer.
    std::function<std::vector<videodialogs::MemberRow>()> members;
  };
  void SetVideoHooks(VideoHooks hooks);
  // The dispatcher's video effects: whom a window shows and its title, the
  // video tab, a window's own commands.
  void ShowVideoWindow(int slot, const std::string& title) override;
  void CloseVideoWindow(int slot) override;
  void ActivateVideoView() override;
  void ResetRemoteVideoTitles() override;
  void VideoWindowCommand(int slot, const std::string& command) override;

  // --- Meeting commands (MainFrame_Meeting.cpp): meeting control, the
  // players and recorders, the shell's services and the devices.
  // The dialogs of later parts open through this one factory.
  FrameDialogs& Dialogs() { return *m_dialogs; }
  // The kept dialogs of the files: the shared files and the peer-to-peer file.
  QWidget* FileShareDialog() const;
  QWidget* PeerFileDialog() const;
  // The devices (audio, camera, screen capture); none: the commands that
  // need them do nothing.
  void SetDevices(FrameDevices* devices);
  // The screen recording the screen-recording dialog starts (null without
  // the screen view).
  ScreenRecorder* ScreenRecording() const;
  void SetRecorders(meetingcommands::Recorder* screen, meetingcommands::Recorder* local) {
    m_screenRecorder = screen;
    m_localRecorder = local;
  }
  // The screen recording's start: the screen capture at `fps` and
  // `bitsPerSecond`, then the engine's recording (its file asked for unless
  // the automatic folder is set); `done(false)` when it did not start, the
  // capture stopped again. Without one no screen recording starts.
  using ScreenRecordingStart =
      std::function<void(int fps, int bitsPerSecond, std::function<void(bool started)> done)>;
  void SetScreenRecordingStart(ScreenRecordingStart start) { m_startScreenRecording = std::move(start); }
  // Where the upgrade's Update is (the executable's folder when empty).
  void SetUpdaterFolder(std::string folder) { m_updaterFolder = std::move(folder); }
  RemoteSettingsService& RemoteSettings() { return *m_remoteSettings; }
  bool VoiceActivation() const { return m_voiceActivation; }
  bool MeetingLocked() const { return m_meetingLocked; }
  int ManagerDeptId() const { return m_managerDeptId; }
  const std::string& PlaybackFile() const { return m_playbackFile; }
  // The small device services: the audio devices stopped and started again (a
  // device state change is told to the room), the network camera given up
  // for the local one.
  void RestartAudioDevices();
  void StopNetworkCamera();
  void OnVoiceActivationTick();
  // The receive statistics the core's receive path and the audio playback
  // count into.
  ReceiveStatistics& ReceiveStats() { return m_core->ReceiveStats(); }

  // --- WindowEffects (window thread).
  void SetStatusPaneText(int paneId, const std::string& text) override;
  void ScreenChannelStatus(const std::string& text) override;
  // The system line (1346): time header and text, in the system format,
  // the waiting question moved below it, the line kept in the history.
  void AppendSystemMessage(const std::string& text) override;
  // 1231: the popup notice with its sound, as the room allows.
  void ShowNotice(const std::string& text) override;
  // The chairman's or the administrator's kick: the program ends without
  // asking (OnForcedClose).
  void ForcedClose() override { OnForcedClose(); }
  void ShowMessage(const std::string& text, const std::string& caption) override;
  void StartupStepDone(int step) override;
  void Ask(const std::string& question, std::function<void(bool yes)> answer) override;
  void ChooseFolder(std::function<void(std::string folder)> answer) override;
  void LeaveTopmost() override;
  void RegistrationRefused(const std::string& reason) override;
  void ShowChatText(const std::string& sender, const std::string& text, const CharFormat& format) override;
  // The window follows the core's MeetingState: the chat's targets and the
  // member hook (members), the role, the floor, the mode and the room's
  // message settings (parameters).
  void MeetingChanged(Change what) override;
  // A request in the chat (its links answer a kept question once) or in a
  // question box, as the settings say; `answer` is the dispatcher's.
  void ShowRequest(Request kind, const std::string& requester, const std::string& text,
                   std::function<void(bool yes)> answer) override;
  void StreamingOffer(const std::string& offerer, bool music) override;
  void ShowInstantNotice(const InstantNotice& notice) override;
  void ScreenShareStarted(const std::string& status) override;
  // 1271 and 1257: a manager's department (0: none), the super
  // administrator's password check.
  void AdminAnswer(int subOperation, int32_t value) override;
  void FileShareProgress(int step, const std::string& text) override;
  // 1281: the waiting list is complete (to the open approval dialog).
  void WaitingListReady() override;
  // The room list's online counts, kept for the room change.
  void RoomOnlineCount(int32_t roomId, int count) override;
  void RoomChangeAnswer(AdmissionCode code) override;
  void RoomChangeWaitingAnswer(bool admitted) override;

  // --- Rooms and small dialogs (MainFrame_Rooms.cpp).
  // 33146: the approval of the waiting room (the open one raised).
  CAnswerWaitingRoomDlg* OpenWaitingRoomDialog();
  CAnswerWaitingRoomDlg* WaitingRoomDialog() const { return m_waitingRoomDlg; }
  // 40002: the room dialog over the rooms of the login; the server admits
  // the change (the open one raised).
  CRoomNameDlg* OpenRoomChangeDialog();
  CRoomNameDlg* RoomChangeDialog() const;
  const std::vector<RoomEntry>& Rooms() const { return m_rooms; }
  // 32897: the about box.
  CAboutDlg* OpenAboutDialog();
  // 33127: the stopwatch, made once; its hide button keeps it.
  CTimerControl* ShowStopwatch();
  CTimerControl* Stopwatch() const { return m_stopwatch; }
  // 1245: a message box, "提示" unless the sender gave a caption.
  CMessageBoxEx* ShowMessageBoxEx(const std::string& caption, const std::string& text);
  std::vector<CMessageBoxEx*> MessageBoxes() const;
  // 1247: the progress window, made once.
  CGrogDlg* ShowProgress();
  CGrogDlg* Progress() const { return m_progress; }

  // --- The chat area (MainFrame_Chat.cpp).
  CTextDlg* TextDialog() const;
  CChatHistory& ChatHistory() { return *m_chatHistory; }
  // A question with its answer links at the end of the chat.
  void AppendSystemMessage(const chat::Prompt& prompt);
  // 1279 and 1280: recognised speech and speech notices, by value.
  void ShowRecognisedSpeech(const std::string& text);
  void ShowSpeechNotice(const std::string& text);
  std::string CurrentSpeechText();
  // 1348: the one currently-speaking line; false without a chat view.
  bool OnSpeakingText(const std::string& text);
  // The waiting question goes below what was appended after it.
  void FlushPendingChatText();
  // Where links of the chat open (http and https only reach it).
  void SetUrlOpener(std::function<void(const std::string&)> open) { m_openUrl = std::move(open); }
  // Hooks of later parts: a member arrived (the room's media state for it,
  // its sign-in, the member list's view) or left (its video and screen);
  // the transcript of recognised speech.
  void SetMemberHook(std::function<void(const std::string& name, bool arrived)> hook) {
    m_memberHook = std::move(hook);
  }
  void SetTranscriptWriter(std::function<void(const std::string&)> write) { m_transcript = std::move(write); }

  // --- Notices and requests (MainFrame_Requests.cpp).
  void ShowPopupNotice(const std::string& text);
  std::vector<CPopupNotice*> Popups() const;
  // A request shown in the chat (or queued behind the waiting one).
  void ShowRequestInChat(chat::PromptKind kind, const std::string& subject, bool music = false,
                         const std::string& text = {}, std::function<void(bool yes)> answer = {});
  // Open question boxes of requests.
  std::vector<CDoModelDlg*> RequestDialogs() const;
  std::vector<std::string> PendingSpeakRequests() const { return m_core->State().PendingSpeakRequests(); }
  // 32894, the speak button, 32895.
  void OnRequestSpeak();
  void OnSpeakButton();
  void OnRequestChairman();
  // 1333, 1352, 1351, 1353, 1260.
  void OnGrantSpeak(const std::string& requester);
  void OnGrantChairman(const std::string& requester);
  void OnRequestStreamFrom(const std::string& name, bool music);
  void OnStreamingOffer(bool music);
  bool IsSpeaking() const { return m_isSpeaking; }
  void SetSpeaking(bool on);
  void SetStreamOfferUser(const std::string& name) { m_streamOfferUser = name; }
  // Hooks of later parts: the share-type choice of the speak button, the
  // flowing notice, the floating share bar.
  void SetShareTypeDialog(std::function<void()> run) { m_shareTypeDialog = std::move(run); }
  void SetFlowingNotice(std::function<void(const InstantNotice&)> show) { m_flowingNotice = std::move(show); }
  // The notice window while one is shown.
  CFlowTextDlg* NoticeWindow() const;
  // The share bar shows the status; an empty status closes it.
  void SetShareBar(std::function<void(const std::string& status)> show) { m_shareBar = std::move(show); }
  bool ShareBarShown() const { return m_shareBarShown; }
  // The own sharing ended (1278): the bar closes with a system message.
  void OnScreenShareStopped();
  std::optional<ScreenSize> SharedScreenSize() const { return m_sharedScreenSize; }
  // The movie display window (1259) was asked for with this picture size.
  std::optional<ScreenSize> MoviePictureSize() const { return m_moviePictureSize; }

  // --- The member list and the own-media panel (MainFrame_Members.cpp).
  CUserListView* UserListView() const { return m_userListView; }
  CUserControlView* UserControlView() const { return m_userControlView; }
  // The member pane's caption with the number of members.
  void UpdateUserInfoTitle();
  // A member's camera and microphone (the device code and state records).
  void UpdateUserDeviceState(const std::string& name, bool camera, bool microphone);
  // The PTZ dialog's buttons and the remote PTZ record, on the serial
  // camera of `SetPtzDevice` (the media's head from `OnStartDevices`; none:
  // closed).
  void OnPtzButton(int buttonId, bool pressed);
  void ExecutePtzCommand(int command, int flag, int value);
  void SetPtzDevice(ptz::Device* device) { m_ptz->SetDevice(device); }
  void SetPtzClock(ptz::Control::Clock clock) { m_ptz->SetClock(std::move(clock)); }
  // The PTZ control dialog with `member`'s head chosen ("本地云台": the
  // own; button 1073 and the video window's "远程云台控制").
  void SetShowPtzControl(std::function<void(const std::string& member)> show) {
    m_showPtzControl = std::move(show);
  }
  void ShowPtzControl(const std::string& member) {
    if (m_showPtzControl) m_showPtzControl(member);
  }
  // The members whose video this client shows, in window order, once each.
  std::vector<std::string> ShownMembers() const;
  // The user switched the own microphone off (the audio settings ask
  // before they open it again).
  bool MicrophoneForbidden() const { return m_microphoneForbidden; }
  // What the microphone icon restarts: the audio devices (on) or the
  // playback (off); the audio part sets it.
  void SetMicrophoneRestart(std::function<void(bool on)> restart) {
    m_microphoneRestart = std::move(restart);
  }

  // --- Local settings (MainFrame_LocalSettings.cpp). The two hot keys on
  // or off: ESC (8888, inside the program) and CTRL+ALT+W (9999, for the
  // whole desktop); at start-up as IsDelHotKey1/IsDelHotKey2 say.
  void SetEscHotKey(bool on);
  void SetCaptureHotKey(bool on);
  bool EscHotKeyOn() const;
  bool CaptureHotKeyOn() const;
  // The window's side of the local settings dialogs.
  LocalSettingsFrame& LocalSettings();
  // The local permissions.
  bool CameraForbidden() const { return !m_cameraAllowed; }
  bool ScreenSharingForbidden() const { return !m_screenShareAllowed; }
  bool DocumentsForbidden() const { return !m_documentsAllowed; }
  bool MicrophoneRightWithdrawn() const { return !m_microphoneAllowed; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // MainFrame_Layout.cpp
  void createWindow();
  void createStatusBar();
  void setStatusText(int paneId, const QString& text);
  void createPanes();
  void createTabs();
  void registerHotKeys();
  void unregisterHotKeys();
  void loadSkin(int type);
  QDockWidget* addPane(int id, const char* caption);
  void restoreWindowState();
  void saveWindowState();
  // MainFrame_Video.cpp
  void createVideoViews();
  void registerVideoCommands();
  void registerRoomCommands();
  void unregisterRoomMessages();
  void onVideoToolbar(int id);
  void onTabActivated(int index);
  std::optional<int> tabLayoutCode(int index) const;
  LayoutSync::Facts layoutFacts() const;
  void sendPaneState(bool videoPanes);
  void dockPanes(bool text, bool remote);
  int videoWindowAt(const QPoint& global) const;
  bool videoActionsApply(int index) const;
  videowindows::MenuFacts menuFacts(int index) const;
  // MainFrame_Commands.cpp
  bool commandBuilt(int id) const;
  void createMenus();
  // MainFrame_Whiteboard.cpp
  QWidget* createWhiteboardView();
  // MainFrame_Cobro.cpp
  QWidget* createCobroView();
  void destroyCobroView();
  // MainFrame_Meeting.cpp
  void registerMeetingCommands();
  void unregisterMeetingMessages();
  void onLockMeeting();
  void onPlayer(meetingcommands::Player player);
  void onStartLocalRecording();
  // The local recording into `path`, told and shown in the recording bar.
  void beginLocalRecording(const std::string& path);
  // The file of an own recording of `kind` made now: in its automatic folder
  // at once, else where the save dialog says ("" when it was cancelled).
  void chooseOwnRecordingFile(recording::OwnKind kind, std::function<void(const std::string& path)> answer);
  void registerRecordings();
  void afterRecordingStopped();
  void onOnlineUpgrade();
  bool refused(int commandId);
  void inform(const meetingcommands::Refusal& refusal);
  // MainFrame_Messages.cpp
  void registerMessages();
  void unregisterMessages();
  // MainFrame_Chat.cpp
  void createChat();
  void openTextPane();
  void appendSystemLine(const std::string& text);
  void refreshMemberViews();
  bool sendControlRecord(const ControlPacket& record);
  // ChatHost
  std::string OwnUserName() override;
  bool SendChat(const std::string& target, const std::string& text, const CharFormat& format) override;
  void AddToHistory(const std::string& line) override;
  void ShowSystemText(const std::string& text) override;
  void SetSystemMessagesOn(bool on) override;
  void SendFileCommand() override;
  void OpenUrl(const std::string& url) override;
  std::optional<chat::Prompt> TakePrompt(int id) override;
  void ShowQueuedPrompt(const chat::Prompt& prompt) override;
  void PromptAgreed(const chat::Prompt& prompt) override;
  void PromptRefused(const chat::Prompt& prompt) override;
  // MainFrame_Requests.cpp
  void registerRequestMessages();
  void unregisterRequestMessages();
  void openRequestDialog(int kind, const std::string& caption, const std::string& text,
                         const std::string& requester, std::function<void(bool yes)> answer);
  void askToSpeak();
  // MainFrame_Timers.cpp
  void onTimer(uint32_t timerId);
  // MainFrame_Close.cpp
  void writeLayoutKeys();
  void finishClose();
  // MainFrame.cpp
  void ensureTrueColour();
  // MainFrame_Members.cpp
  void createMemberViews();
  void registerMemberMessages();
  void unregisterMemberMessages();
  void onOwnMicrophone(bool on);
  void onUserControlButton(int id);
  // UserListHost
  std::vector<UserListEntry> ListRows() override;
  memberlist::ClickContext ListClickFacts() override;
  memberlist::Subscriptions ListStreams() override;
  void StoreListClick(const std::vector<UserListEntry>& rows,
                      const memberlist::Subscriptions& streams) override;
  void RunListAction(const memberlist::Action& action) override;
  void SetChatRecipient(const std::string& name) override;
  ui::Prompter& ListPrompter() override { return m_prompter; }
  bool OpenOwnCamera() override;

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
  QByteArray m_savedPlacement;
  bool m_escHotKeyTaken = false;
  std::atomic<bool> m_systemMessagesOn{true};  // read by any thread's PostSystemMessage
  LayoutSync m_layoutSync;

  // Group 1b: the video windows.
  CVideoConferenceVideoView* m_videoView = nullptr;
  CLocalVideoView* m_localView = nullptr;
  std::array<CVideoView*, videowindows::kSmallWindows> m_remoteViews{};
  std::vector<QWidget*> m_videoWindows;
  // The screen viewer's picture-in-picture square while it is open (the
  // window of slot MeetingState::kPipWindow).
  QPointer<QWidget> m_pipWindow;
  struct FullScreenVideo {
    QPointer<QWidget> window, parent;
    QRect rect;
  } m_fullScreenVideo;
  bool m_dualScreen = false;
  std::optional<int> m_dragSource;
  std::string m_dragUser;
  int m_contextWindow = -1;
  std::vector<std::string> m_menuTexts;
  QMenu* m_videoMenu = nullptr;
  ScreenCapture* m_screenCapture = nullptr;
  ScreenView* m_screenView = nullptr;
  class ScreenPart;
  struct ScreenPartDeleter {
    void operator()(ScreenPart* part) const;  // MainFrame_Screen.cpp, where the part is whole
  };
  std::unique_ptr<ScreenPart, ScreenPartDeleter> m_screenPart;
  // The sharing-source dialog, the share bar and the share-type choice.
  class ScreenDialogsPart;
  struct ScreenDialogsPartDeleter {
    void operator()(ScreenDialogsPart* part) const;
  };
  std::unique_ptr<ScreenDialogsPart, ScreenDialogsPartDeleter> m_screenDialogs;
  void registerScreenDialogs();
  QWidget* makeScreenShareView();
  // The region capture tool's maker and its sender (MainFrame_RegionCapture.cpp).
  class RegionCapturePart;
  struct RegionCapturePartDeleter {
    void operator()(RegionCapturePart* part) const;
  };
  std::unique_ptr<RegionCapturePart, RegionCapturePartDeleter> m_regionCapture;
  void registerRegionCapture();
  // "屏幕截屏": the window hidden behind its tray icon, and the tool opened
  // once the window has left the screen, so that the frozen screen does
  // not hold it.
  void openRegionCapture();
  // Document sharing (MainFrame_Documents.cpp).
  class DocumentsPart;
  struct DocumentsPartDeleter {
    void operator()(DocumentsPart* part) const;
  };
  CVideoConferenceOfficeView* m_officeView = nullptr;
  std::unique_ptr<DocumentsPart, DocumentsPartDeleter> m_documents;
  void registerDocuments();
  // Files (MainFrame_Files.cpp).
  class FilesPart;
  struct FilesPartDeleter {
    void operator()(FilesPart* part) const;
  };
  std::unique_ptr<FilesPart, FilesPartDeleter> m_files;
  void registerFiles();
  void filesMembersChanged();
  void queueOfferedFile(const std::string& name);
  void filesListChanged();
  // Real-time speech to text and text to speech (MainFrame_Speech.cpp).
  // Movies and background music (MainFrame_Movies.cpp).
  class MoviesPart;
  struct MoviesPartDeleter {
    void operator()(MoviesPart* part) const;
  };
  std::unique_ptr<MoviesPart, MoviesPartDeleter> m_movies;
  void registerMovies();
  // 1260: the viewer stops what it shows before the question.
  void closeMovieViewer();
  // 1259: the viewer's window shown with the viewer's picture in it.
  void showMovieDisplay(int width, int height);
  // The recording player's binding of the sending library (null before the
  // movies are registered).
  movies::CReelpushLib* recordingBinding();
  // The recordings' dialogs (MainFrame_Recording.cpp).
  class RecordingPart;
  struct RecordingPartDeleter {
    void operator()(RecordingPart* part) const;
  };
  std::unique_ptr<RecordingPart, RecordingPartDeleter> m_recording;
  void registerRecording();
  // The recording bar shown near the window's lower right corner, its clock
  // restarted.
  void showRecordBar();

  class SpeechPart;
  struct SpeechPartDeleter {
    void operator()(SpeechPart* part) const;
  };
  std::unique_ptr<SpeechPart, SpeechPartDeleter> m_speech;
  void registerSpeech();
  bool SpeechToTextRunning() const;
  // Votes and sign-ins (MainFrame_Votes.cpp).
  class VotesPart;
  struct VotesPartDeleter {
    void operator()(VotesPart* part) const;
  };
  std::unique_ptr<VotesPart, VotesPartDeleter> m_votes;
  void registerVotes();
  // At a confirmed close: a running sign-in is stored first.
  void storeRunningSignIn();
  // Administration: the log-in, the own password and the consoles with
  // their pages (MainFrame_Admin.cpp).
  class AdminPart;
  struct AdminPartDeleter {
    void operator()(AdminPart* part) const;
  };
  std::unique_ptr<AdminPart, AdminPartDeleter> m_admin;
  void registerAdmin();
  // The camera head's settings and control dialogs (MainFrame_Cameras.cpp).
  void registerCameras();
  // The virtual background (MainFrame_Background.cpp): "虚拟背景" (33144)
  // runs the picker over the own camera's grabber; the frame keeps the
  // chosen index, and publishes the path and the on flag with the banner.
  void registerBackground();
  void setBackgroundOn(bool on);
  int m_backgroundIndex = 0;
  // At device start: the saved network camera, when it opens at start-up.
  void connectSavedNetworkCamera();
  // At audio start: the own sharer starts, sending while it is watched.
  void startScreenSharer();
  // Message 1336: the sharer re-opened for its new size.
  void reopenScreenSharer();
  void stopScreenSharer();
  VideoPolling m_polling;
  bool m_pollingSubtitles = false;
  bool m_selectionRunning = false;
  bool m_audienceMayPoll = false;
  PollingChoice m_pollingChoice;
  VideoHooks m_videoHooks;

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
  std::unique_ptr<ProgramMedia> m_programMedia;    // stopped after the core's threads
  std::unique_ptr<OwnRecorder> m_ownRecorder;      // the camera's local recording
  std::unique_ptr<EngineDevices> m_engineDevices;  // the devices' commands over the media's audio engine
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

  // The chat area, its questions and its notices.
  CTextView* m_textView = nullptr;
  std::unique_ptr<CChatHistory> m_chatHistory;
  std::map<int, chat::Prompt> m_prompts;  // questions waiting for their answer links
  int m_nextPromptId = 1;
  std::map<int, std::function<void(bool yes)>> m_promptAnswers;  // the dispatcher's, by question
  std::vector<std::string> m_shownMembers;  // the members the chat's targets and hooks know
  std::vector<QPointer<CPopupNotice>> m_popups;
  QPointer<CPopupNotice> m_currentPopup;
  std::vector<QPointer<CDoModelDlg>> m_requestDialogs;
  NoticeSound* m_sound = nullptr;
  std::function<void(const std::string&)> m_openUrl;
  std::function<void(const std::string&, bool)> m_memberHook;
  std::function<void(const std::string&)> m_transcript;
  std::function<void()> m_shareTypeDialog;
  std::function<void(const InstantNotice&)> m_flowingNotice;
  std::function<void(const std::string&)> m_shareBar;
  std::optional<ScreenSize> m_sharedScreenSize, m_moviePictureSize;
  sys::Mutex m_asrTextMutex;
  std::string m_asrText GUARDED_BY(m_asrTextMutex);  // the last recognised speech, at most 160 bytes
  // The room's message settings: notices allowed, their sound, questions
  // before a stream is played.
  bool m_textNoticesAllowed = true, m_soundPrompts = true, m_streamConfirm = true;
  bool m_isSpeaking = false;
  std::string m_streamOfferUser;
  bool m_shareBarShown = false;

  // The member list and the own-media panel.
  CUserListView* m_userListView = nullptr;
  CUserControlView* m_userControlView = nullptr;
  bool m_microphoneForbidden = false;
  std::function<void(bool)> m_microphoneRestart;
  std::function<void(const std::string&)> m_showPtzControl;
  std::unique_ptr<ptz::Control> m_ptz;

  // Shell.
  CTrayIcon m_trayIcon;
  std::vector<std::function<void()>> m_stopSteps;
  std::map<uint32_t, std::function<void()>> m_timerOwners;
  std::function<void(int)> m_onStartupStep;
  std::function<void()> m_onClosed;
  bool m_questionOpen = false;
  bool m_closing = false;  // the shut-down has started
  bool m_closed = false;   // the window may close now
  bool m_threadsStopped = false;

  // Meeting commands.
  std::unique_ptr<FrameDialogs> m_dialogs;
  std::unique_ptr<LocalDevices> m_localDevices;
  std::unique_ptr<RemoteSettingsService> m_remoteSettings;
  // The whiteboard: its link to the meeting, then its host (gone first).
  std::unique_ptr<WhiteboardLink> m_whiteboardLink;
  std::unique_ptr<CWhiteboardHost> m_whiteboard;
  // The co-browsing tab's link to the meeting and its view (a tab page,
  // deleted before the core goes).
  std::unique_ptr<CobroLink> m_cobroLink;
  QPointer<CVideoConferenceCobroView> m_cobroView;
  std::unique_ptr<ProgramContent> m_content;  // the dispatcher's one MeetingContent
  FrameDevices* m_devices = nullptr;
  meetingcommands::Recorder* m_screenRecorder = nullptr;
  meetingcommands::Recorder* m_localRecorder = nullptr;
  ScreenRecordingStart m_startScreenRecording;
  std::string m_updaterFolder;
  std::string m_playbackFile;
  bool m_voiceActivation = false;
  // Rooms and small dialogs.
  QPointer<CAnswerWaitingRoomDlg> m_waitingRoomDlg;
  // The room change.
  std::shared_ptr<RoomHost> m_roomHost;
  QPointer<CRoomNameDlg> m_roomDlg;
  std::vector<RoomEntry> m_rooms;
  std::optional<RoomEntry> m_roomAsked;  // the room the server was asked for
  QPointer<CAboutDlg> m_about;
  QPointer<CTimerControl> m_stopwatch;
  QPointer<CGrogDlg> m_progress;
  std::vector<QPointer<CMessageBoxEx>> m_messageBoxes;
  // The banner, the instant notice and the notes (MainFrame_Notices.cpp);
  // last, so it goes before the content and the core it uses.
  class NoticesPart;
  struct NoticesPartDeleter {
    void operator()(NoticesPart* part) const;
  };
  std::unique_ptr<NoticesPart, NoticesPartDeleter> m_notices;
  void registerNotices();
  void loadBanner();
  // The local settings' side of the window (MainFrame_LocalSettings.cpp).
  class LocalSettingsPart;
  struct LocalSettingsPartDeleter {
    void operator()(LocalSettingsPart* part) const;
  };
  std::unique_ptr<LocalSettingsPart, LocalSettingsPartDeleter> m_localSettings;
  void registerLocalSettings();
};
