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
