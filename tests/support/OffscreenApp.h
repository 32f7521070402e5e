// One Qt application per test binary, on Qt's offscreen platform: made at
// the first call and never destroyed (Qt's objects must not go in the exit
// handlers), unless the binary made one of its own before (on a display it
// chose). The binary links Qt Widgets.
#pragma once

#include <QApplication>

namespace testsupport {

inline QApplication& App() {
  static int argc = 1;
  static char arg0[] = "tandora-test";
  static char* argv[] = {arg0, nullptr};
  static QApplication* app = [] {
    if (auto* own = qobject_cast<QApplication*>(QCoreApplication::instance())) return own;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

}  // namespace testsupport
