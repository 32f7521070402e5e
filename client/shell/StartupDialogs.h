// The three dialogs of the interactive start-up, as the application calls
// them: the login dialog, the slave-DIZ choice and the room choice. Each
// runs on the GUI thread without blocking it and reports once through
// `done` (true: OK). They work on the application's login phase and
// settings and leave their choices in the application (ChooseRoom,
// ChooseSlave, SetLoginAsChairman).
#pragma once

#include <functional>

class CVideoConferenceApp;

class StartupDialogs {
 public:
  virtual ~StartupDialogs() = default;
  // OK once the server's room list is complete.
  virtual void RunLogin(CVideoConferenceApp& app, std::function<void(bool ok)> done) = 0;
  // Only when the login listed slave DIZs.
  virtual void RunSlaveChoice(CVideoConferenceApp& app, std::function<void(bool ok)> done) = 0;
  // OK once a room is chosen and the server admitted this user to it.
  virtual void RunRoomChoice(CVideoConferenceApp& app, std::function<void(bool ok)> done) = 0;
};
