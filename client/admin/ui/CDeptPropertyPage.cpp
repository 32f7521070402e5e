#include "client/admin/ui/CDeptPropertyPage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "client/admin/AdminRules.h"

using namespace adminpages;

CDeptPropertyPage::CDeptPropertyPage(PageContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
  setObjectName("137");
  setWindowTitle("部门管理");
  m_list = new adminui::ReportList({{"部门ID", 0}, {"部门名称", 120}, {"管理员姓名", 120}, {"联系电话", 120}},
                                   context.dpi);
  m_list->setObjectName("1000");
  m_name = Edit("1014");
  m_manager = Edit("1015");
  m_phone = Edit("1006");
  auto* remove = Button("删除", "1016");
  auto* modify = Button("修改", "1017");
  auto* add = Button("添加", "1");
  add->setDefault(true);

  auto* group = new QGroupBox("部门管理");
  auto* grid = new QGridLayout(group);
  grid->addWidget(m_list, 0, 0, 1, 6);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(remove);
  buttons->addWidget(modify);
  buttons->addStretch();
  buttons->addWidget(add);
  grid->addLayout(buttons, 0, 6);
  grid->addWidget(new QLabel("部门名称"), 1, 0);
  grid->addWidget(m_name, 1, 1);
  grid->addWidget(new QLabel("部门管理员"), 1, 2);
  grid->addWidget(m_manager, 1, 3);
  grid->addWidget(new QLabel("联系电话"), 1, 4);
  grid->addWidget(m_phone, 1, 5);
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(group);

  connect(m_list, &QTableWidget::cellClicked, this, [this] { OnDeptListClick(); });
  connect(add, &QPushButton::clicked, this, [this] { OnAddDept(); });
  connect(remove, &QPushButton::clicked, this, [this] { OnDeleteDept(); });
  connect(modify, &QPushButton::clicked, this, [this] { OnModifyDept(); });
  m_timer = new QTimer(this);
  connect(m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
  m_timer->start(kRedrawMs);
  m_context.link.SendBare(admin::kListDepts);
}

void CDeptPropertyPage::OnTimer() {
  // The copy and the clearing of the mark are one step: a reply that comes
  // meanwhile keeps its mark for the next tick.
  AdminLists lists;
  bool redraw = false;
  m_context.link.UpdateLists([&](AdminLists& l) {
    lists = l;
    redraw = static_cast<int>(l.departments.size()) != m_rowsDrawn || l.departmentsChanged;
    if (redraw) l.departmentsChanged = false;
  });
  if (!redraw) return;
  m_list->setRowCount(0);
  for (const DeptRecord& d : lists.departments)
    m_list->AppendRow({Q(d.deptID), Q(d.deptName), Q(d.deptManager), Q(d.deptPhone)});
  m_rowsDrawn = static_cast<int>(lists.departments.size());
}

void CDeptPropertyPage::OnDeptListClick() {
  const int row = m_list->FirstSelectedRow();
  if (row < 0) return;
  const AdminLists lists = m_context.link.Lists();
  if (row >= static_cast<int>(lists.departments.size())) return;
  const DeptRecord& d = lists.departments[static_cast<size_t>(row)];
  m_selectedId = LeadingInteger(d.deptID);
  m_name->setText(Q(d.deptName));
  m_manager->setText(Q(d.deptManager));
  m_phone->setText(Q(d.deptPhone));
}

void CDeptPropertyPage::OnAddDept() {
  DeptRecord d;
  d.deptName = S(m_name->text());
  if (d.deptName.empty()) return m_context.prompter.Warn("警告", "部门名称不能为空");
  d.deptID = "-1";
  d.deptManager = S(m_manager->text());
  d.deptPhone = S(m_phone->text());
  m_context.link.SendText(admin::kAddDept, admin::DeptDocument(d));
}

void CDeptPropertyPage::OnModifyDept() {
  if (m_selectedId == -1) return;
  DeptRecord d;
  d.deptID = std::to_string(m_selectedId);
  d.deptName = S(m_name->text());
  d.deptManager = S(m_manager->text());
  d.deptPhone = S(m_phone->text());
  m_context.link.SendText(admin::kUpdateDept, admin::DeptDocument(d));
}

void CDeptPropertyPage::OnDeleteDept() {
  if (m_list->FirstSelectedRow() < 0) return m_context.prompter.Inform("提示", "请选择一项在删除!");
  if (m_selectedId == -1) return;
  const std::string id = std::to_string(m_selectedId);
  if (!m_context.link.SendText(admin::kDeleteDept, id)) return;
  // The server does not answer a delete: the list asked for again shows
  // what it kept.
  m_context.link.UpdateLists(
      [&](AdminLists& l) { admin::RemoveFirst(l.departments, id, &DeptRecord::deptID); });
  m_context.link.SendBare(admin::kListDepts);
}
