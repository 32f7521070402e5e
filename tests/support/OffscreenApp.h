// One Qt application per test binary, on Qt's offscreen platform unless the
// binary made one itself: made at the first call and never destroyed (Qt's
// objects must not go in the exit handlers). The binary links Qt Widgets.
#pragma once

#include <QApplication>

namespace testsupport {

inline QApplication& App() {
  static int argc = 1;
  static char arg0[] = "tandora-test";
  static char* argv[] = {arg0, nullptr};
  static QApplication* app = [] {
    // A binary that made its own (on a display of its own) keeps it.
    if (auto* own = qobject_cast<QApplication*>(QCoreApplication::instance())) return own;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

}  // namespace testsupport
