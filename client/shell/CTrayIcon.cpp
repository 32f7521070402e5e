#include "client/shell/CTrayIcon.h"

#include "client/shell/rules/CommandTable.h"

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
    if (!first) first = row.id;
    QObject::connect(action, &QAction::triggered, m_menu.get(), [run, id = row.id] { run(id); });
  }
  return m_tray.AddIcon(tooltip, icon, m_menu.get(), [run, first] {
    if (first) run(first);
  });
}

void CTrayIcon::RemoveIcon() {
  m_tray.RemoveIcon();
  m_menu.reset();
}
