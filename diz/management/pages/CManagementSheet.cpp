#include "diz/management/pages/CManagementSheet.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

CManagementSheet::CManagementSheet(pages::PageContext& context, QWidget* parent) : QDialog(parent) {
  setObjectName("management");
  setWindowTitle("会议管理");
  setWindowIcon(pages::ProgramIcon());
  setSizeGripEnabled(true);
  m_navigator = new QListWidget;
  m_pages = new QStackedWidget;
  m_users = new CUserPerMissionPropertyPage(context);
  m_depts = new CDeptPropertyPage(context);
  m_rooms = new CConferenceRoomSettingPropertyPage(context);
  m_roomUsers = new CUserRoomPropertyPage(context);
  m_admin = new CAdminSettingPropertyPage(context);
  for (QWidget* page : std::initializer_list<QWidget*>{m_users, m_depts, m_rooms, m_roomUsers, m_admin}) {
    m_navigator->addItem(page->windowTitle());
    m_pages->addWidget(page);
  }
  m_navigator->setFixedWidth(context.Scaled(130));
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
  ShowPage(0);
  resize(context.Scaled(1000), context.Scaled(560));
}

void CManagementSheet::ShowPage(int index) { m_navigator->setCurrentRow(index); }
