// The server's notification-area icon: its tip, the "DIZ设置" popup (its
// first item the default) and a double click, which restores the window.
// Without a tray host AddIcon fails and the owner has no icon.
#pragma once

#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>
#include <string>

class CTrayIcon {
 public:
  CTrayIcon() = default;
  ~CTrayIcon() { RemoveIcon(); }
  CTrayIcon(const CTrayIcon&) = delete;
  CTrayIcon& operator=(const CTrayIcon&) = delete;

  // `popup` stays the owner's; `doubleClick` runs on a double click.
  bool AddIcon(const std::string& tip, const QIcon& icon, QMenu* popup, std::function<void()> doubleClick);
  // Removes the icon when it is shown (again: nothing).
  void RemoveIcon();
  bool Shown() const { return m_icon != nullptr; }
  QSystemTrayIcon* Icon() const { return m_icon.get(); }

 private:
  std::unique_ptr<QSystemTrayIcon> m_icon;
};
