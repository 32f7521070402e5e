// Tandora, the conference client: the program folder, the settings, the
// log and the window thread's message layer are made here and handed to
// the start-up, which logs in and opens the main window.
//   Tandora [--home DIR] [SERVER USER PASSWORD ROLE ROOM [ROOM_PASSWORD]]
//   Tandora [--home DIR] "tandora://HOST/?user=NAME&room=N"
// SIGTERM and SIGINT close it as a forced close does (no question), exit 0.
#include <QApplication>
#include <QMetaObject>
#include <cstdio>

#include "client/settings/CClientSettings.h"
#include "client/shell/CStartupDialogs.h"
#include "client/shell/CVideoConferenceApp.h"
#include "client/shell/rules/StartupRules.h"
#include "client/shell/rules/TerminationSignals.h"
#include "client/shell/rules/VersionCheck.h"
#include "common/util/CLogFile.h"
#include "common/util/ProgramFolder.h"
#include "ui/MessageWindow.h"
#include "ui/QtLoopBinding.h"
#include "ui/QtPrompter.h"
#include "ui/QtTranslations.h"

int main(int argc, char** argv) {
  // The web view of a loaded plug-in shares OpenGL contexts: before the application exists.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // Before any thread starts, so that only the watcher takes them.
  TerminationSignals::Block();

  if (!ProgramFolder::Init("Tandora", ProgramFolder::FindHomeOption(argc, argv))) {
    std::fprintf(stderr, "Tandora: no program folder (set --home DIR or TANDORA_HOME)\n");
    return 1;
  }
  QApplication qt(argc, argv);
  QApplication::setApplicationName("Tandora");
  QApplication::setQuitOnLastWindowClosed(false);

  CLogFile log;
  log.SetFileName("Tandora_log.txt");
  if (!ui::InstallQtChineseTranslations(qt)) log.Write("Qt的中文翻译未安装, 标准按钮显示英文");
  CClientSettings settings;
  ui::MessageWindow window;
  ui::QtLoopBinding binding(window);
  ui::QtPrompter prompter;

  int exitCode = 0;
  {
    // The login's update check posts its question to the window, where the
    // open login dialog takes it.
    VersionCheck::Options checkOptions;
    checkOptions.window = &window;
    checkOptions.log = &log;
    VersionCheck check(checkOptions);
    CStartupDialogs dialogs(window, &check);
    CVideoConferenceApp app(CVideoConferenceApp::Parts{
        .window = window,
        .settings = settings,
        .log = log,
        .prompter = prompter,
        .quit =
            [](int code) {
              QMetaObject::invokeMethod(
                  qApp, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
            },
        .dialogs = &dialogs,
        .mainWindowCreated = [&prompter](QWidget* frame) { prompter.SetParent(frame); },
    });
    TerminationSignals termination([&window](int) { window.Post(wm::kForcedClose); });
    // The arguments are never logged: the third one is a password.
    if (app.InitInstance(PositionalArguments(argc, argv))) exitCode = QApplication::exec();
  }
  window.Close();
  return exitCode;
}
