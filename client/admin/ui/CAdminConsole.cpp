#include "client/admin/ui/CAdminConsole.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

const char* CAdminConsole::Title(AdminConsoleKind kind) {
  return kind == AdminConsoleKind::SuperManager ? "远程会议管理(超级管理员)" : "远程会议管理(部门管理员)";
}

CAdminConsole::CAdminConsole(const AdminPageList& pages, AdminConsoleKind kind,
                             adminpages::PageContext context, QWidget* parent)
    : QDialog(parent), m_context(context) {
  setObjectName("adminConsole");
  setWindowTitle(Title(kind));
  setSizeGripEnabled(true);
  m_navigator = new QListWidget;
  m_navigator->setObjectName("navigator");
  m_pages = new QStackedWidget;
  for (AdminPage page : AdminPageList::Order(kind)) {
    QWidget* made = pages.Make(page, m_context);
    if (!made) continue;
    m_made.emplace_back(page, made);
    QPushButton* byDefault = nullptr;
    for (QPushButton* button : made->findChildren<QPushButton*>())
      if (!byDefault && button->isDefault()) byDefault = button;
    m_defaults.emplace_back(byDefault);
    m_navigator->addItem(made->windowTitle());
    m_pages->addWidget(made);
  }
  m_navigator->setFixedWidth(m_context.dpi.Scaled(130));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  buttons->button(QDialogButtonBox::Close)->setText("关闭");
  auto* row = new QHBoxLayout;
  row->addWidget(m_navigator);
  row->addWidget(m_pages, 1);
  auto* outer = new QVBoxLayout(this);
  outer->addLayout(row, 1);
  outer->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(m_navigator, &QListWidget::currentRowChanged, m_pages, &QStackedWidget::setCurrentIndex);
  // A page's default button was made before the page joined the dialog:
  // made the dialog's default again when its page shows, so that Return
  // presses it.
  connect(m_pages, &QStackedWidget::currentChanged, this, [this](int index) { defaultOf(index); });
  ShowPage(0);
  defaultOf(0);
  resize(m_context.dpi.Scaled(1100), m_context.dpi.Scaled(560));
}

void CAdminConsole::defaultOf(int index) {
  if (index < 0 || index >= static_cast<int>(m_defaults.size())) return;
  if (QPushButton* button = m_defaults[static_cast<size_t>(index)]) {
    button->setDefault(false);
    button->setDefault(true);
  }
}

QWidget* CAdminConsole::Page(AdminPage page) const {
  for (const auto& [kind, widget] : m_made)
    if (kind == page) return widget;
  return nullptr;
}
