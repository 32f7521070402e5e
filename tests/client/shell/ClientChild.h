// A running client in a child process of the test binary: the program's
// start-up with its six-argument login, under the display of
// scripts/services, answering the test's line commands (SelfProcess) on
// its window thread. The test binary's main runs RunClientChild when its
// first argument names the child part; the test drives it through
// ChildClient.
#pragma once

#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QSocketNotifier>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "client/shell/CClientSettings.h"
#include "client/shell/CVideoConferenceApp.h"
#include "common/util/CLogFile.h"
#include "common/util/ProgramFolder.h"
#include "support/SelfProcess.h"
#include "support/ServerProcess.h"
#include "support/TestSupport.h"
#include "ui/MessageWindow.h"
#include "ui/QtLoopBinding.h"
#include "ui/ScriptedPrompter.h"

namespace clientchild {

// One command (its fields) to its reply's fields.
using Commands =
    std::function<std::vector<std::string>(CVideoConferenceApp& app, const std::vector<std::string>& fields)>;

// argv: PART HOME SERVER USER PASSWORD ROLE ROOM. Commands come on standard
// input, one a line; the child ends when its input closes.
inline int RunClientChild(int argc, char** argv, const Commands& commands) {
  if (argc < 8) return 2;
  if (!ProgramFolder::Init("Tandora", argv[2])) return 3;
  int qtArgc = 1;
  QApplication qt(qtArgc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  CLogFile log;
  log.SetEcho(false);
  log.SetFileName("Tandora_log.txt");
  CClientSettings settings;
  ui::MessageWindow window;
  ui::QtLoopBinding binding(window);
  ui::ScriptedPrompter prompter;
  prompter.SetDefaultAnswer(true);
  int code = 0;
  {
    CVideoConferenceApp app(CVideoConferenceApp::Parts{
        .window = window,
        .settings = settings,
        .log = log,
        .prompter = prompter,
        .quit =
            [](int exitCode) {
              QMetaObject::invokeMethod(
                  qApp, [exitCode] { QCoreApplication::exit(exitCode); }, Qt::QueuedConnection);
            },
    });
    std::string buffer;
    QSocketNotifier notifier(0, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, qApp, [&] {
      char chunk[4096];
      const ssize_t got = ::read(0, chunk, sizeof chunk);
      if (got <= 0) {  // the test has gone
        notifier.setEnabled(false);
        QCoreApplication::exit(0);
        return;
      }
      buffer.append(chunk, static_cast<size_t>(got));
      for (size_t end; (end = buffer.find('\n')) != std::string::npos;) {
        const std::string line = buffer.substr(0, end);
        buffer.erase(0, end + 1);
        const std::string reply = testsupport::ReplyTo(line,
                                                       [&](const std::string& command) {
                                                         return testsupport::JoinFields(commands(
                                                             app, testsupport::SplitFields(command)));
                                                       }) +
                                  "\n";
        if (::write(1, reply.data(), reply.size()) < 0) QCoreApplication::exit(1);
      }
    });
    if (app.InitInstance({argv[3], argv[4], argv[5], argv[6], argv[7]})) code = QApplication::exec();
  }
  window.Close();
  return code;
}

// The test's side of one child.
struct ChildClient {
  std::string name;
  std::filesystem::path home;
  testsupport::SelfProcess process;

  std::vector<std::string> Ask(const std::vector<std::string>& command) {
    const std::optional<std::string> reply = process.Ask(testsupport::JoinFields(command));
    return reply ? testsupport::SplitFields(*reply) : std::vector<std::string>{};
  }
  std::string One(const std::vector<std::string>& command) {
    const auto reply = Ask(command);
    return reply.empty() ? std::string("(no reply)") : reply[0];
  }
  // Asks until the reply satisfies `done`; the last reply.
  std::vector<std::string> Until(const std::vector<std::string>& command,
                                 const std::function<bool(const std::vector<std::string>&)>& done,
                                 std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    const std::optional<std::string> reply = process.AskUntil(
        testsupport::JoinFields(command),
        [&](const std::string& r) { return done(testsupport::SplitFields(r)); }, timeout);
    return reply ? testsupport::SplitFields(*reply) : std::vector<std::string>{};
  }
  std::string Log() const {
    std::string log = testsupport::readFile(home / "stderr.txt");
    return log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
  }
};

// The DIZ of a test with two clients: in this process's network namespace,
// its database in `folder` with `users` and room 1 "第一会议室". Skips the
// test (the caller checks IsSkipped) without a display or a namespace.
inline void StartRoomServer(const std::filesystem::path& folder, testclient::ServerProcess& diz,
                            const std::vector<testclient::TestUser>& users) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (scripts/services start)";
  if (!testclient::EnterOwnNetworkNamespace()) GTEST_SKIP() << "no network namespace (needs root)";
  std::vector<testclient::TestRoom> rooms(1);
  rooms[0].roomId = 1;
  rooms[0].name = "第一会议室";
  std::string error;
  ASSERT_TRUE(testclient::MakeTestDatabase(folder, "adminpw", users, rooms, &error)) << error;
  testclient::WriteSettings(folder, {{"PassWordValidate", "1"}, {"WebLogin", "3"}});
  ASSERT_TRUE(diz.Start(folder));
  ASSERT_TRUE(diz.WaitListening());
}

}  // namespace clientchild
