// The main window's notification-area icon (ui::TrayIcon): its tooltip,
// its menu (the tray rows of the command table; a double click runs the
// first), and the commands go to the owner's `run`. Without a tray host
// (offscreen, a desktop without one) Create fails and the owner has no
// icon.
#pragma once

#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "ui/TrayIcon.h"

class CTrayIcon {
 public:
  CTrayIcon() = default;
  ~CTrayIcon() { RemoveIcon(); }
  CTrayIcon(const CTrayIcon&) = delete;
  CTrayIcon& operator=(const CTrayIcon&) = delete;

  bool Create(const std::string& tooltip, const QIcon& icon, std::function<void(int commandId)> run);
  // Removes the icon when it is added (again: nothing).
  void RemoveIcon();
  bool Added() const { return m_tray.Shown(); }
  QSystemTrayIcon* Icon() const { return m_tray.Icon(); }
  QMenu* Menu() const { return m_menu.get(); }

  // At most `maxBytes` bytes of UTF-8 `text`, cut before a character that
  // would not fit.
  static std::string CutTooltip(std::string_view text, size_t maxBytes = 127) {
    return ui::TrayIcon::CutTip(text, maxBytes);
  }

 private:
  std::unique_ptr<QMenu> m_menu;
  ui::TrayIcon m_tray;  // goes before the menu it shows
};
