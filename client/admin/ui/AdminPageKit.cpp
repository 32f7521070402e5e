#include "client/admin/ui/AdminPageKit.h"

namespace adminpages {

QPushButton* Button(const char* text, const char* id) {
  auto* b = new QPushButton(QString::fromUtf8(text));
  b->setObjectName(id);
  b->setAutoDefault(false);
  return b;
}

QLineEdit* Edit(const char* id, bool password) {
  auto* e = new QLineEdit;
  e->setObjectName(id);
  if (password) e->setEchoMode(QLineEdit::Password);
  return e;
}

QComboBox* EditableCombo(const char* id) {
  auto* c = new QComboBox;
  c->setObjectName(id);
  c->setEditable(true);
  c->setInsertPolicy(QComboBox::NoInsert);
  return c;
}

void RefreshDepartmentBox(QComboBox& box, const AdminLists& lists) {
  if (box.count() == static_cast<int>(lists.departments.size()) + 1 && !lists.departmentsChanged) return;
  box.clear();
  box.addItem("无");
  for (const DeptRecord& d : lists.departments) box.addItem(Q(d.deptName));
  if (lists.departmentFilter == -1) {
    box.setCurrentIndex(0);
  } else {
    box.setCurrentIndex(box.count() > 1 ? 1 : 0);
    box.setEnabled(false);
  }
}

}  // namespace adminpages
