#include "client/shell/CSplashDlg.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QRegion>
#include <QScreen>

namespace {

// 365 x 268 dialog units of the 8-point dialog font; the bar is 9 units high.
constexpr int kWidth = 548, kHeight = 436, kBarHeight = 15;

}  // namespace

CSplashDlg::CSplashDlg(std::function<void()> closedByUser)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint), m_closedByUser(std::move(closedByUser)) {
  setObjectName("165");
  setAttribute(Qt::WA_DeleteOnClose, false);
  setWindowTitle("Tandora");
  setFixedSize(kWidth, kHeight);
  m_progress = new QProgressBar(this);
  m_progress->setObjectName("1133");
  m_progress->setRange(0, 40);
  m_progress->setValue(0);
  m_progress->setTextVisible(false);
  m_progress->setGeometry(0, kHeight - kBarHeight, kWidth, kBarHeight);
  // Centred on the screen (a desktop without a window manager places nothing).
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

void CSplashDlg::Advance() {
  m_progress->setValue(std::min(m_progress->maximum(), m_progress->value() + 10));
}

int CSplashDlg::Progress() const { return m_progress->value(); }

void CSplashDlg::Finish() {
  m_finishing = true;
  close();
}

void CSplashDlg::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  if (!m_finishing && m_closedByUser) m_closedByUser();
}

void CSplashDlg::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Rounded corners: ellipses of 30 x 30 pixels.
  QPainterPath path;
  path.addRoundedRect(rect(), 15, 15);
  setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void CSplashDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QLinearGradient sky(0, 0, 0, height());
  sky.setColorAt(0, QColor(0x1f, 0x5f, 0xa8));
  sky.setColorAt(1, QColor(0x9c, 0xc8, 0xf0));
  p.fillRect(rect(), sky);
  p.setPen(Qt::white);
  QFont title = font();
  title.setPixelSize(34);
  title.setBold(true);
  p.setFont(title);
  p.drawText(QRect(0, height() / 3 - 30, width(), 60), Qt::AlignCenter, "Tandora");
  QFont line = font();
  line.setPixelSize(20);
  p.setFont(line);
  p.drawText(QRect(0, height() / 3 + 30, width(), 40), Qt::AlignCenter, "多媒体视频会议系统");
  line.setPixelSize(14);
  p.setFont(line);
  p.drawText(QRect(0, height() - 60, width(), 30), Qt::AlignCenter, "正在连接服务器……");
}
