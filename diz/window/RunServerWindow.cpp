#include "diz/window/RunServerWindow.h"

#include <pthread.h>
#include <unistd.h>

#include <QApplication>
#include <atomic>
#include <cstdio>
#include <thread>

#include "diz/window/CMainFrameWindow.h"
#include "diz/window/WindowMessages.h"
#include "ui/QtPrompter.h"
#include "ui/QtTranslations.h"

int RunServerWindow(int argc, char** argv, ServerProgram& server, sys::SingleInstance& instance,
                    const sigset_t& stopSignals) {
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  if (!ui::InstallQtChineseTranslations(app))
    std::fprintf(stderr, "DIZ: Qt's Chinese translations are not installed: standard buttons stay English\n");
  ui::QtPrompter prompter;
  CMainFrameWindow window(server, prompter);
  prompter.SetParent(&window);
  int code = 0;
  window.OnFinished([&code](const CMainFrameWindow::Ending& ending) {
    code = ending.started ? 0 : 2;
    QApplication::exit(code);
  });

  // The stop signals, taken one at a time until the window has closed.
  std::atomic<bool> ending{false};
  std::thread signalThread([&] {
    for (;;) {
      int number = 0;
      if (sigwait(&stopSignals, &number) != 0 || ending) return;
      server.Log().Write("收到信号%d, DIZ服务器正在关闭", number);
      window.Messages().Post(dizwindow::kTerminate);
    }
  });
  instance.Listen([&window, &server](const std::string&, std::stop_token) {
    server.Log().Write("DIZ已经在运行 (第二次启动)");
    window.OnSecondStart();
    return std::string();
  });

  if (window.StartServer()) {
    const std::string adminPassword = server.Database().TakeGeneratedAdminPassword();
    std::printf(
        "DIZ listens on UDP ports %u (control), %u (audio), %u (video), %u (file) of every local address\n",
        CMainFrame::kControlPort, CMainFrame::kAudioPort, CMainFrame::kVideoPort, CMainFrame::kFilePort);
    if (!adminPassword.empty())
      std::printf("A new database was made. Administrator \"adm\", initial password: %s\n",
                  adminPassword.c_str());
    std::printf("Stop it with: the window's menu, kill -TERM %d or Ctrl+C\n", static_cast<int>(getpid()));
    std::fflush(stdout);
  }
  QApplication::exec();
  instance.Stop();
  ending = true;
  pthread_kill(signalThread.native_handle(), SIGTERM);
  signalThread.join();
  server.Log().Write("DIZ服务器已经关闭");
  return code;
}
