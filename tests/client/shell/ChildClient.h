// The two halves of an end-to-end test whose clients are children of the
// test binary: in the child, commands read line by line from standard input,
// each answered with one line of fields; in the test, the child's process
// and the questions put to it. The test binary's main runs the child's part
// when its first argument names it.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/shell/CVideoConferenceApp.h"
#include "client/shell/FrameFixture.h"
#include "client/shell/RunClient.h"
#include "common/util/ProgramFolder.h"
#include "support/SelfProcess.h"
#include "support/ServerFixture.h"
#include "support/ServerProcess.h"
#include "support/TestSupport.h"
#include "ui/ScriptedPrompter.h"

// The child's side: `run` answers each command (its fields); the end of
// the input ends the event loop.
class LineCommands {
 public:
  using Run = std::function<std::vector<std::string>(const std::vector<std::string>& fields)>;

  explicit LineCommands(Run run) : m_run(std::move(run)) {
    m_notifier = new QSocketNotifier(0, QSocketNotifier::Read, qApp);
    QObject::connect(m_notifier, &QSocketNotifier::activated, qApp, [this] { read(); });
  }

 private:
  void read() {
    char chunk[4096];
    const ssize_t got = ::read(0, chunk, sizeof chunk);
    if (got <= 0) {  // the test has gone
      m_notifier->setEnabled(false);
      QCoreApplication::exit(0);
      return;
    }
    m_buffer.append(chunk, static_cast<size_t>(got));
    for (size_t end; (end = m_buffer.find('\n')) != std::string::npos;) {
      const std::string line = m_buffer.substr(0, end);
      m_buffer.erase(0, end + 1);
      const std::string reply = testsupport::ReplyTo(line, [this](const std::string& command) {
        return testsupport::JoinFields(m_run(testsupport::SplitFields(command)));
      });
      const std::string out = reply + "\n";
      if (::write(1, out.data(), out.size()) < 0) QCoreApplication::exit(1);
    }
  }

  Run m_run;
  QSocketNotifier* m_notifier;
  std::string m_buffer;
};

// The commands every child's main window answers alike: "ready" (1 once the
// window is shown and the start-up is done), "grab PATH" (the window's
// picture as a PNG, GrabChecked's verdict), "title" (the window's title)
// and "quit" (a forced close, "bye"). nullopt for any other command, and
// for these but "ready" while there is no main window.
inline std::optional<std::vector<std::string>> MainWindowCommand(CVideoConferenceApp& app,
                                                                 const std::vector<std::string>& f) {
  const std::string& c = f[0];
  CVideoConferenceMainFrame* frame = app.MainFrame();
  if (c == "ready") return {{frame && frame->isVisible() && app.Steps().Completed() ? "1" : "0"}};
  if (!frame) return std::nullopt;
  if (c == "grab" && f.size() == 2) return {{GrabChecked(frame, f[1])}};
  if (c == "title") return {{frame->windowTitle().toStdString()}};
  if (c == "quit") {
    QTimer::singleShot(0, qApp, [frame] { frame->OnForcedClose(); });
    return {{"bye"}};
  }
  return std::nullopt;
}

// The child's program: the client as the program runs it (RunClient), in
// the program folder `home` with `arguments` (none: the login dialogs; six:
// the automatic login), its boxes answered yes by the scripted prompter,
// without the update check, the log's echo or the signal watcher, and a
// `Driver` made over the application and the prompter that reads the test's
// commands. The exit code of its event loop.
template <class Driver>
int RunProgramChild(char* argv0, const std::string& home, const std::vector<std::string>& arguments) {
  ui::ScriptedPrompter prompter;
  prompter.SetDefaultAnswer(true);
  char* qtArgv[] = {argv0, nullptr};
  return RunClient(1, qtArgv,
                   ClientRun{.home = home,
                             .arguments = arguments,
                             .prompter = &prompter,
                             .checkVersion = false,
                             .echoLog = false,
                             .closeOnTermination = false,
                             .attach = [&prompter](CVideoConferenceApp& app) -> std::shared_ptr<void> {
                               return std::make_shared<Driver>(app, prompter);
                             }});
}

// The member part of a test binary, its argv: PART HOME SERVER USER
// PASSWORD ROLE ROOM [ROOM-PASSWORD].
template <class Driver>
int RunMemberChild(int argc, char** argv) {
  if (argc < 8) return 2;
  std::vector<std::string> login(argv + 3, argv + std::min(argc, 9));
  return RunProgramChild<Driver>(argv[0], argv[2], login);
}

// The main of a test binary whose members it runs as children of its own:
// started with `memberPart` first, it is that member; else the tests.
template <class Driver>
int MemberTestMain(int argc, char** argv, const char* memberPart) {
  if (argc > 1 && std::strcmp(argv[1], memberPart) == 0) return RunMemberChild<Driver>(argc, argv);
  ::signal(SIGPIPE, SIG_IGN);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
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
  // Asks until the reply satisfies `done`; the last reply (none when no
  // reply came).
  std::vector<std::string> Until(const std::vector<std::string>& command,
                                 const std::function<bool(const std::vector<std::string>&)>& done,
                                 std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    const std::optional<std::string> reply = process.AskUntil(
        testsupport::JoinFields(command),
        [&](const std::string& r) { return done(testsupport::SplitFields(r)); }, timeout);
    return reply ? testsupport::SplitFields(*reply) : std::vector<std::string>{};
  }
  // Asks until the reply's first field satisfies `done`; that field.
  std::string First(const std::vector<std::string>& command,
                    const std::function<bool(const std::string&)>& done,
                    std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    const auto reply = Until(
        command, [&](const std::vector<std::string>& r) { return !r.empty() && done(r[0]); }, timeout);
    return reply.empty() ? std::string("(no reply)") : reply[0];
  }
  // The end of the child's standard error (its log).
  std::string Log() const {
    std::string log = testsupport::readFile(home / "stderr.txt");
    return log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
  }
};

// The DIZ of a test with two or more clients: in this process's network
// namespace, its database in `folder` with `users` and room 1 "第一会议室".
// Skips the test (the caller checks IsSkipped) without a display or a
// namespace.
inline void StartRoomServer(const std::filesystem::path& folder, testclient::ServerProcess& diz,
                            const std::vector<testclient::TestUser>& users) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (scripts/services start)";
  testclient::StartTestServer(folder, diz, users, {testclient::Room(1, "第一会议室")},
                              {{"PassWordValidate", "1"}, {"WebLogin", "3"}});
}
