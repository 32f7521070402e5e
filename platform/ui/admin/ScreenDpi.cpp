#include "ui/admin/ScreenDpi.h"

#include <QGuiApplication>
#include <QScreen>

namespace adminui {

ScreenDpi ScreenDpi::Read() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int dpi = screen ? static_cast<int>(screen->logicalDotsPerInchY() + 0.5) : 96;
  return ScreenDpi{dpi < 96 ? 96 : dpi};
}

}  // namespace adminui
