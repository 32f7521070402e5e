#include "client/shell/CTrayIcon.h"

#include "client/shell/CommandTable.h"

bool CTrayIcon::Create(const std::string& tooltip, const QIcon& icon, std::function<void(int)> run) {
  RemoveIcon();
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
  m_menu = std::make_unique<QMenu>();
  m_menu->setObjectName("179");
  int first = 0;
  for (const CommandRow& row : Commands()) {
    if (row.menu != CommandMenu::Tray) continue;
    QAction* action = m_menu->addAction(QString::fromUtf8(row.text));
    action->setObjectName(QString::number(row.id));
    if (!first) {
      first = row.id;
      m_menu->setDefaultAction(action);
    }
    QObject::connect(action, &QAction::triggered, m_menu.get(), [run, id = row.id] { run(id); });
  }
  m_icon = std::make_unique<QSystemTrayIcon>(icon);
  m_icon->setToolTip(QString::fromStdString(CutTooltip(tooltip)));
  m_icon->setContextMenu(m_menu.get());
  QObject::connect(m_icon.get(), &QSystemTrayIcon::activated, m_icon.get(),
                   [run, first](QSystemTrayIcon::ActivationReason reason) {
                     if (reason == QSystemTrayIcon::DoubleClick && first) run(first);
                   });
  m_icon->show();
  return true;
}

void CTrayIcon::RemoveIcon() {
  if (!m_icon) return;
  m_icon->hide();
  m_icon.reset();
  m_menu.reset();
}

std::string CTrayIcon::CutTooltip(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  size_t end = maxBytes;
  // Back up to the start of the character that does not fit.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}
