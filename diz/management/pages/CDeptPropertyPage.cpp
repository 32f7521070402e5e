#include "diz/management/pages/CDeptPropertyPage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "common/xmldocs/CXmlMessageDoc.h"

using pages::Q;
using pages::S;

CDeptPropertyPage::CDeptPropertyPage(pages::PageContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
  setObjectName("137");
  setWindowTitle("部门管理");
  m_list = new pages::ReportList({{"部门ID", 0}, {"部门名称", 120}, {"管理员姓名", 120}, {"联系电话", 120}},
                                 context.Dpi());
  m_list->setObjectName("1000");
  m_name = pages::Edit("1010");
  m_manager = pages::Edit("1011");
  m_phone = pages::Edit("1007");
  auto* add = pages::Button("添加", "1");
  add->setDefault(true);
  auto* remove = pages::Button("删除", "1008");
  auto* modify = pages::Button("修改", "1009");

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
  LoadDepartments();
}

QStringList CDeptPropertyPage::rowTexts(const DeptRecord& d) {
  return {Q(d.deptID), Q(d.deptName), Q(d.deptManager), Q(d.deptPhone)};
}

void CDeptPropertyPage::LoadDepartments() {
  const auto depts = m_context.admin.Depts(AdminScope::Super());
  if (!depts) return;
  m_depts = *depts;
  m_list->setRowCount(0);
  for (const DeptRecord& d : m_depts) m_list->AppendRow(rowTexts(d));
}

void CDeptPropertyPage::OnDeptListClick() {
  const int r = m_list->FirstSelectedRow();
  if (r < 0 || r >= static_cast<int>(m_depts.size())) return;
  const DeptRecord& d = m_depts[r];
  m_selectedId = LeadingInteger(d.deptID);
  m_name->setText(Q(d.deptName));
  m_manager->setText(Q(d.deptManager));
  m_phone->setText(Q(d.deptPhone));
}

void CDeptPropertyPage::OnAddDept() {
  DeptRecord d;
  d.deptName = S(m_name->text());
  if (d.deptName.empty()) return m_context.prompter.Warn("警告", "部门名称不能为空");
  const auto taken = m_context.admin.DeptNameTaken(d.deptName);
  if (!taken || *taken) return m_context.prompter.Warn("警告", "部门名称重复");
  d.deptManager = S(m_manager->text());
  d.deptPhone = S(m_phone->text());
  const auto made = m_context.admin.AddDept(d);
  if (!made) return;
  m_depts.push_back(*made);
  m_list->AppendRow(rowTexts(*made));
}

void CDeptPropertyPage::OnModifyDept() {
  if (m_selectedId == -1) return;
  DeptRecord d;
  d.deptID = std::to_string(m_selectedId);
  d.deptName = S(m_name->text());
  d.deptManager = S(m_manager->text());
  d.deptPhone = S(m_phone->text());
  const auto changed = m_context.admin.UpdateDept(d);
  if (!changed) return m_context.prompter.Warn("警告", "部门名称重复");
  if (const int i = pages::IndexOf(m_depts, m_selectedId, &DeptRecord::deptID); i >= 0) {
    m_depts[i] = *changed;
    m_list->SetRow(i, rowTexts(*changed));
  }
  m_selectedId = -1;
}

void CDeptPropertyPage::OnDeleteDept() {
  const int r = m_list->FirstSelectedRow();
  if (r < 0) return m_context.prompter.Inform("提示", "请选择一项在删除!");
  if (m_selectedId == -1) return;
  if (!m_context.admin.DeleteDept(std::to_string(m_selectedId))) return;
  if (const int i = pages::IndexOf(m_depts, m_selectedId, &DeptRecord::deptID); i >= 0) {
    m_depts.erase(m_depts.begin() + i);
    m_list->RemoveRowSelectingAbove(i);
  }
  m_selectedId = -1;
}
