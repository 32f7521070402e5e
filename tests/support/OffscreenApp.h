// One Qt application per test binary, on Qt's offscreen platform: made at
// the first call and never destroyed (Qt's objects must not go in the exit
// handlers). The binary links Qt Widgets.
#pragma once

#include <QApplication>

namespace testsupport {

inline QApplication& App() {
  static int argc = 1;
  static char arg0[] = "tandora-test";
  static char* argv[] = {arg0, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

}  // namespace testsupport
