// The main window's commands as one table: the id, the menu it sits in
// (the main menu's submenus, or the tray menu), its text and the rule that
// decides whether it is enabled, ticked or renamed. The window builds its
// menus from the table and runs a command through the handler registered
// for its id; a command without a handler shows disabled.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>

enum class CommandMenu {
  UserControl,   // "用户控制(&U)"
  Chairman,      // "主席控制(&M)"
  MeetingSplit,  // "会议布局(&L)"
  System,        // "系统设置(&E)"
  Video,         // "视频(&V)"
  Window,        // "窗口布局(&W)"
  Data,          // "数据功能(&F)"
  Speech,        // "语音文字转换"
  Streaming,     // "流媒体播放(&B)"
  Recording,     // "录像(&R)"
  Help,          // "帮助(&H)"
  Tray,          // the tray icon's menu 179
};
constexpr size_t kMainMenuCount = 11;
const char* MenuTitle(CommandMenu menu);

enum class StateRule {
  Always,               // enabled (once a handler is registered)
  Chairman,             // enabled for the chairman
  NotChairman,          // enabled while this user is not the chairman
  ChairmanFreeMode,     // chairman; ticked in free mode
  ChairmanControlMode,  // chairman; ticked in chairman-control mode
  ChairmanAutoSync,     // chairman; ticked while the automatic video sync is on
  ChairmanLocked,       // chairman; ticked while the meeting is locked
  LocalRecordIdle,
  LocalRecording,
  ScreenRecordIdle,
  ScreenRecording,
  SpeakText,  // "取消发言" while this user may speak
  DualMonitorTick,
  AutoRunTick,
  PtzToolbarTick,
  VoiceActivationTick,
  WaitingRoom,  // chairman of a room that uses the waiting room
  SplitTick,    // a split of the video view; ticked while it is the active one
};

// The commands by name, as the window's handlers register and run them;
// the number beside each is its id, the one the table's rows, the menus and
// the tests give.
enum class Command : int {
  // UserControl
  RequestSpeak = 32894,
  RequestChairman = 32895,
  VoiceActivation = 33148,
  PointToPointCall = 33110,
  PointToMultipointAudio = 33122,
  ChangeRoom = 40002,        // this program's own id
  PeerFileTransfer = 40003,  // this program's own id
  // Chairman
  ChairmanTurn = 33106,
  FreeMode = 32919,
  ChairmanControlMode = 32918,
  AutoVideoSync = 33006,
  QuickSetupMode = 33100,
  LockMeeting = 33015,
  CloseAllSwitched = 32921,
  RemoteVideoSettings = 33023,
  RemoteAudioSettings = 33025,
  WaitingRoom = 33146,
  VideoPolling = 32939,
  UnsyncedVideoSwitch = 33048,
  MeetingParameters = 33063,
  MeetingManagementSuper = 33004,
  MeetingManagementDepartment = 33096,
  // MeetingSplit
  Split1 = 32812,
  Split2 = 33029,
  Split4 = 32808,
  Split6 = 32967,
  Split8 = 33043,
  Split9 = 32811,
  Split12 = 33092,
  Split16 = 32957,
  Split25 = 33039,
  Split1FullScreen = 32963,
  Split2FullScreen = 33031,
  Split4FullScreen = 32964,
  Split6FullScreen = 32969,
  Split8FullScreen = 33045,
  Split9FullScreen = 32965,
  Split12FullScreen = 33193,
  Split16FullScreen = 32959,
  Split25FullScreen = 33041,
  // System
  AudioSettings = 32913,
  LocalPermissions = 33139,
  DualScreen = 33057,
  BannerSettings = 32977,
  HotKeys = 33142,
  AutoLogin = 33102,
  ChangePassword = 33094,
  NetworkSettings = 40001,  // this program's own id
  // Video
  VideoSettings = 32911,
  VideoEffects = 32908,
  VirtualBackground = 33144,
  CaptureCardInput = 32999,
  PtzSettings = 32934,
  LocalPtzControl = 32928,
  SurveillanceCameras = 33108,
  // Window
  CloseVideoWindow = 32814,
  OpenVideoWindow = 32816,
  CloseTextPane = 32819,
  OpenTextPane = 32820,
  LayoutSelect = 33001,
  Whiteboard = 32899,
  Cobrowse = 32901,
  WhiteboardFullScreen = 32990,
  // Data
  SharedDocuments = 32981,
  RoomSettings = 33027,
  FileShare = 32946,
  InstantNotice = 33037,
  MessageHistory = 33114,
  VoteManagement = 32978,
  OnlineVote = 32980,
  SignIn = 33124,
  ScreenCapture = 32975,
  PersonalNotes = 33133,
  Stopwatch = 33127,
  ReceiveStatistics = 33112,
  // Speech
  SpeechToText = 33135,
  TextToSpeech = 33137,
  // Streaming
  BackgroundMusic = 33008,
  StreamingMovie = 33010,
  RemoteStreaming = 33061,
  // Recording
  StartScreenRecording = 32996,
  StopScreenRecording = 32997,
  StartLocalRecording = 32838,
  StopLocalRecording = 32839,
  AutoRecordSettings = 33116,
  ServerRecordings = 33131,
  LocalPlayback = 33013,
  // Help
  CompanyWebsite = 32932,
  OnlineUpgrade = 32943,
  About = 32897,
  // Tray
  RestoreFromTray = 32844,
  Exit = 32843,
  // Without a menu item: the chat's send-file button, the Escape key.
  SendFile = 33149,
  Escape = 8888,
};
constexpr int CommandId(Command command) { return static_cast<int>(command); }

struct CommandRow {
  int id;
  CommandMenu menu;
  const char* text;
  StateRule rule;
  // The submenu of its menu it sits in (null: the menu itself), where two
  // items would otherwise read alike.
  const char* group = nullptr;
};

std::span<const CommandRow> Commands();
const CommandRow* FindCommand(int id);

// What the rules read.
struct CommandFacts {
  bool chairman = false;
  int conferenceMode = 0;
  bool autoVideoSync = true;
  bool meetingLocked = false;
  bool localRecording = false;
  bool screenRecording = false;
  bool maySpeak = false;
  bool dualMonitor = false;
  bool autoRun = false;
  bool ptzToolbarShown = false;
  bool voiceActivation = false;
  bool roomUsesWaitingRoom = false;
  int videoPanes = 0;  // the video view's pane count
};

struct CommandState {
  bool enabled = false;
  bool checkable = false;
  bool checked = false;
  std::optional<std::string> text;  // set when the rule renames the item
  bool operator==(const CommandState&) const = default;
};
// The state of `row` given whether a handler exists.
CommandState StateOf(const CommandRow& row, bool hasHandler, const CommandFacts& facts);
