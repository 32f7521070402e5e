#include "cobro/CobroFrames.h"

#include <QtGlobal>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <set>

#include "cobro/CMainFrame.h"

namespace cobro {
namespace {

std::mutex& lock() {
  static std::mutex m;
  return m;
}
std::set<const QWidget*>& frames() {
  static std::set<const QWidget*> s;
  return s;
}

}  // namespace

void AddFrame(CMainFrame* frame) {
  std::lock_guard guard(lock());
  frames().insert(frame);
}

void RemoveFrame(CMainFrame* frame) {
  std::lock_guard guard(lock());
  frames().erase(frame);
}

bool WithFrame(QWidget* widget, const std::function<void(CMainFrame&)>& use) {
  std::lock_guard guard(lock());
  if (!widget || !frames().count(widget)) return false;
  use(*static_cast<CMainFrame*>(widget));
  return true;
}

void Log(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  qInfo("Cobro: %s", line);
}

}  // namespace cobro
