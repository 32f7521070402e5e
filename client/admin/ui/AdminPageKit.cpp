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

}  // namespace adminpages
