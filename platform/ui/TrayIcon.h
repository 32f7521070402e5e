// A program's notification-area icon: its tip (at most 127 bytes of UTF-8,
// never a character cut in two), its popup (the owner's; its first item
// the default) and a double click handed to the owner. Without a tray host
// (offscreen, a desktop without one) AddIcon fails and the owner has no
// icon.
#pragma once

#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace ui {

class TrayIcon {
 public:
  TrayIcon() = default;
  ~TrayIcon() { RemoveIcon(); }
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // `popup` stays the owner's and outlives the icon; `doubleClick` runs on
  // a double click.
  bool AddIcon(const std::string& tip, const QIcon& icon, QMenu* popup, std::function<void()> doubleClick);
  // Removes the icon when it is shown (again: nothing).
  void RemoveIcon();
  bool Shown() const { return m_icon != nullptr; }
  QSystemTrayIcon* Icon() const { return m_icon.get(); }

  // At most `maxBytes` bytes of UTF-8 `text`, cut before a character that
  // would not fit.
  static std::string CutTip(std::string_view text, size_t maxBytes = 127);

 private:
  std::unique_ptr<QSystemTrayIcon> m_icon;
};

}  // namespace ui
