// The client put together: the program folder, the Qt application, the log,
// the settings, the window thread's message layer, the start-up dialogs
// and the application, run until its event loop ends. The program's main
// and the end-to-end tests' child clients both run it; the tests change
// only what the options below name.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CVideoConferenceApp;
namespace ui {
class Prompter;
}

struct ClientRun {
  // The program folder ("": TANDORA_HOME or the default).
  std::string home{};
  // The arguments after the program name without --home (none: the login
  // dialogs; five or six: the automatic login; one: a launch address);
  // nullopt: those of argv once Qt has taken its own options.
  std::optional<std::vector<std::string>> arguments{};
  // Who answers the message boxes; null: Qt's boxes, over the main window
  // once it exists.
  ui::Prompter* prompter = nullptr;
  // The login's update check.
  bool checkVersion = true;
  // The log's lines also on standard error.
  bool echoLog = true;
  // SIGTERM and SIGINT close the client as a forced close does (exit 0).
  bool closeOnTermination = true;
  // Called once the application exists, before it starts; what it returns
  // lives until the event loop has ended (a test's driver).
  std::function<std::shared_ptr<void>(CVideoConferenceApp& app)> attach{};
};

// Runs the client; `argc`/`argv` go to Qt. The exit code of its event loop:
// 0 also when another instance came forward; 1 without a program folder.
int RunClient(int argc, char** argv, const ClientRun& run);
