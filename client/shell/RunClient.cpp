#include "client/shell/RunClient.h"

#include <QApplication>
#include <QMetaObject>
#include <cstdio>
#include <optional>

#include "client/settings/CClientSettings.h"
#include "client/settings/WindowMessages.h"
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

int RunClient(int argc, char** argv, const ClientRun& run) {
  // The web view of a loaded plug-in shares OpenGL contexts: before the application exists.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // Before any thread starts, so that only the watcher takes them.
  if (run.closeOnTermination) TerminationSignals::Block();

  if (!ProgramFolder::Init("Tandora", run.home)) {
    std::fprintf(stderr, "Tandora: no program folder (set --home DIR or TANDORA_HOME)\n");
    return 1;
  }
  int qtArgc = argc;
  QApplication qt(qtArgc, argv);
  QApplication::setApplicationName("Tandora");
  QApplication::setQuitOnLastWindowClosed(false);

  CLogFile log;
  log.SetEcho(run.echoLog);
  log.SetFileName("Tandora_log.txt");
  if (!ui::InstallQtChineseTranslations(qt)) log.Write("Qt的中文翻译未安装, 标准按钮显示英文");
  CClientSettings settings;
  ui::MessageWindow window;
  ui::QtLoopBinding binding(window);
  ui::QtPrompter qtPrompter;
  ui::Prompter& prompter = run.prompter ? *run.prompter : qtPrompter;

  int exitCode = 0;
  {
    // The login's update check posts its question to the window, where the
    // open login dialog takes it.
    std::optional<VersionCheck> check;
    if (run.checkVersion) {
      VersionCheck::Options checkOptions;
      checkOptions.window = &window;
      checkOptions.log = &log;
      check.emplace(checkOptions);
    }
    CStartupDialogs dialogs(window, check ? &*check : nullptr);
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
        .mainWindowCreated = [&qtPrompter](QWidget* frame) { qtPrompter.SetParent(frame); },
    });
    std::optional<TerminationSignals> termination;
    if (run.closeOnTermination) termination.emplace([&window](int) { window.Post(wm::kForcedClose); });
    const std::shared_ptr<void> attached = run.attach ? run.attach(app) : nullptr;
    // The arguments are never logged: the third one is a password.
    const std::vector<std::string> arguments =
        run.arguments ? *run.arguments : PositionalArguments(qtArgc, argv);
    if (app.InitInstance(arguments)) exitCode = QApplication::exec();
  }
  window.Close();
  return exitCode;
}
