#include "ui/TrayIcon.h"

namespace ui {

bool TrayIcon::AddIcon(const std::string& tip, const QIcon& icon, QMenu* popup,
                       std::function<void()> doubleClick) {
  RemoveIcon();
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
  if (popup && !popup->actions().isEmpty()) popup->setDefaultAction(popup->actions().front());
  m_icon = std::make_unique<QSystemTrayIcon>(icon);
  m_icon->setToolTip(QString::fromStdString(CutTip(tip)));
  m_icon->setContextMenu(popup);
  QObject::connect(m_icon.get(), &QSystemTrayIcon::activated, m_icon.get(),
                   [doubleClick = std::move(doubleClick)](QSystemTrayIcon::ActivationReason reason) {
                     if (reason == QSystemTrayIcon::DoubleClick && doubleClick) doubleClick();
                   });
  m_icon->show();
  return true;
}

void TrayIcon::RemoveIcon() {
  if (!m_icon) return;
  m_icon->hide();
  m_icon.reset();
}

std::string TrayIcon::CutTip(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  size_t end = maxBytes;
  // Back up to the start of the character that does not fit.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

}  // namespace ui
