// The messages the server's window takes on its window thread, posted by
// the conference core's threads (ServerEvents), the single-instance
// listener and the signal thread; and the ids of its commands.
#pragma once

#include <cstdint>

namespace dizwindow {

// Messages.
constexpr uint32_t kNewVersion = 1125;    // a newer version: the update question
constexpr uint32_t kRestore = 1131;       // a second start: shown, raised, topmost
constexpr uint32_t kPortNotBound = 1140;  // payload: the box's text (std::string); wParam the port
constexpr uint32_t kDatabaseNotOpened = 1141;
constexpr uint32_t kTerminate = 1142;  // SIGTERM or SIGINT: closed without the question

// Commands.
enum Command : int {
  kCommandRestore = 32773,
  kExit = 32774,
  kPassWordValidate = 32780,
  kSelectP2P = 32789,  // no menu item
  kOnlineUpdate = 32791,
  kAbout = 32797,
  kManagement = 32803,
  kAutoUpdate = 32805,  // no menu item
  kBootRun = 32809,
  kBackup = 32813,
  kRestoreDatabase = 32814,
  kLocalIP = 32816,
  kAppAbout = 57664,
};

}  // namespace dizwindow
