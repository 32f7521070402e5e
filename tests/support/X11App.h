// A Qt application on Qt's xcb platform over an X display of the test's own
// (testx11::PrivateDisplay): the display first, then the application on it;
// both go with the object, the application first (it must leave the
// display before the display goes). For window tests that need real X
// windows: their ids, the window manager's activation, xdotool's input.
// The binary links Qt Widgets.
#pragma once

#include <QApplication>
#include <memory>
#include <string>
#include <vector>

#include "support/X11Windows.h"

namespace testx11 {

class X11App {
 public:
  explicit X11App(const std::vector<std::string>& screens = {"1280x800"}, bool trayHost = false,
                  bool compositor = false)
      : m_display(std::make_unique<PrivateDisplay>(screens, trayHost, compositor)) {
    if (!m_display->Ready()) return;
    static int argc = 1;
    static char arg0[] = "tandora-test";
    static char* argv[] = {arg0, nullptr};
    qputenv("QT_QPA_PLATFORM", "xcb");
    m_app = std::make_unique<QApplication>(argc, argv);
  }
  X11App(const X11App&) = delete;
  X11App& operator=(const X11App&) = delete;
  bool Ready() const { return m_app != nullptr; }

 private:
  // Declared in this order: the application goes first.
  std::unique_ptr<PrivateDisplay> m_display;
  std::unique_ptr<QApplication> m_app;
};

}  // namespace testx11
