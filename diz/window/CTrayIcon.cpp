#include "diz/window/CTrayIcon.h"

#include "common/util/TextBytes.h"

bool CTrayIcon::AddIcon(const std::string& tip, const QIcon& icon, QMenu* popup,
                        std::function<void()> doubleClick) {
  RemoveIcon();
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
  if (popup && !popup->actions().isEmpty()) popup->setDefaultAction(popup->actions().front());
  m_icon = std::make_unique<QSystemTrayIcon>(icon);
  m_icon->setToolTip(QString::fromStdString(tip.substr(0, textbytes::CutLength(tip, 127))));
  m_icon->setContextMenu(popup);
  QObject::connect(m_icon.get(), &QSystemTrayIcon::activated, m_icon.get(),
                   [doubleClick = std::move(doubleClick)](QSystemTrayIcon::ActivationReason reason) {
                     if (reason == QSystemTrayIcon::DoubleClick && doubleClick) doubleClick();
                   });
  m_icon->show();
  return true;
}

void CTrayIcon::RemoveIcon() {
  if (!m_icon) return;
  m_icon->hide();
  m_icon.reset();
}
