#include "diz/management/pages/PageKit.h"

#include <QPainter>
#include <QPixmap>

namespace pages {

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }
std::string S(const QString& text) { return text.toStdString(); }

QPushButton* Button(const char* text, const char* id) {
  auto* b = new QPushButton(QString::fromUtf8(text));
  b->setObjectName(id);
  return b;
}

QLineEdit* Edit(const char* id, bool password) {
  auto* e = new QLineEdit;
  e->setObjectName(id);
  if (password) e->setEchoMode(QLineEdit::Password);
  return e;
}

QIcon ProgramIcon() {
  QPixmap picture(64, 64);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient fill(0, 0, 0, 64);
  fill.setColorAt(0, QColor(0x3d, 0x8b, 0xe0));
  fill.setColorAt(1, QColor(0x12, 0x4a, 0x9a));
  p.setBrush(fill);
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(2, 2, 60, 60, 12, 12);
  p.setPen(Qt::white);
  QFont font("DejaVu Sans", 18, QFont::Bold);
  p.setFont(font);
  p.drawText(QRect(0, 0, 64, 64), Qt::AlignCenter, "DIZ");
  return QIcon(picture);
}

}  // namespace pages
