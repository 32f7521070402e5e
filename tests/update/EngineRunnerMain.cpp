// Runs the updater's engine without its window on a folder, the way the
// window would with every question answered yes: check, then install
// whatever the versions when asked (--reinstall) or when newer, stopping
// the running program. `--kill-at STEP` ends the process with SIGKILL at
// that step of the install ("before-exchange", "after-exchange").
// Exit codes: 0 installed, 10 up to date, 11 no list, 12 failed,
// 13 cancelled, 2 the start failed.
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/util/CLogFile.h"
#include "update/UpdateEngine.h"

int main(int argc, char** argv) {
  UpdateEngine::Options options;
  std::string killAt, logPath;
  bool reinstall = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--folder" && i + 1 < argc)
      options.folder = argv[++i];
    else if (a == "--kill-at" && i + 1 < argc)
      killAt = argv[++i];
    else if (a == "--log" && i + 1 < argc)
      logPath = argv[++i];
    else if (a == "--reinstall")
      reinstall = true;
  }
  CLogFile log;
  log.SetEcho(false);
  if (!logPath.empty()) log.SetFileName(logPath);
  options.log = &log;
  options.hook = [&killAt](const char* step) {
    if (killAt == step) raise(SIGKILL);
  };
  UpdateEngine engine(options);
  engine.SetStatusSink([](const std::string& s) { std::printf("status: %s\n", s.c_str()); });
  std::string message;
  if (!engine.Load(&message)) {
    std::printf("load: %s\n", message.c_str());
    return 2;
  }
  UpdateEngine::Outcome o = engine.Check();
  if (o.result == UpdateEngine::Result::kNotFound) return 11;
  if (o.result == UpdateEngine::Result::kFailed) return 12;
  if (o.result == UpdateEngine::Result::kUpToDate && !reinstall) return 10;
  o = engine.Install(true);
  switch (o.result) {
    case UpdateEngine::Result::kInstalled:
      return 0;
    case UpdateEngine::Result::kCancelled:
      return 13;
    default:
      return 12;
  }
}
