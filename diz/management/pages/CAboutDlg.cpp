#include "diz/management/pages/CAboutDlg.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "diz/management/pages/PageKit.h"

CAboutDlg::CAboutDlg(const std::string& version, QWidget* parent) : QDialog(parent) {
  setObjectName("135");
  setWindowTitle("关于");
  setWindowIcon(pages::ProgramIcon());
  auto* maker = new QLabel("Tandora 开发组");
  auto* title = new QLabel(QString::fromStdString("Tandora多媒体视频会议系统 DIZ服务器 " + version));
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  auto* contact = new QLabel("问题与建议请联系系统管理员");
  auto* layout = new QVBoxLayout(this);
  layout->addStretch(39);
  for (QLabel* l : {maker, title, contact}) {
    l->setAlignment(Qt::AlignCenter);
    l->setAttribute(Qt::WA_TranslucentBackground);
    layout->addWidget(l);
  }
  layout->addStretch(10);
  resize(338, 132);
}

void CAboutDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int band = static_cast<int>(height() * 0.3909);
  QLinearGradient fill(0, 0, width(), band);
  fill.setColorAt(0, QColor(0x12, 0x4a, 0x9a));
  fill.setColorAt(1, QColor(0x3d, 0x8b, 0xe0));
  p.fillRect(QRect(0, 0, width(), band), fill);
  p.drawPixmap(QRect(8, 4, band - 8, band - 8), pages::ProgramIcon().pixmap(64, 64));
  p.setPen(Qt::white);
  QFont font = p.font();
  font.setPixelSize(band / 3);
  font.setBold(true);
  p.setFont(font);
  p.drawText(QRect(band + 4, 0, width() - band - 8, band), Qt::AlignVCenter | Qt::AlignLeft, "Tandora DIZ");
}
