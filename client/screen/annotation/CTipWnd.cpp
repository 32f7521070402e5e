#include "client/screen/annotation/CTipWnd.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "client/screen/annotation/ToolbarRules.h"

CTipWnd::CTipWnd()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus |
                           Qt::WindowTransparentForInput) {
  setWindowTitle(QStringLiteral("VadivavUdoTip"));
  setAttribute(Qt::WA_ShowWithoutActivating);
}

QFont CTipWnd::TipFont() {
  QFont font;
  font.setFamilies({QStringLiteral("Microsoft YaHei"), QStringLiteral("WenQuanYi Micro Hei")});
  font.setPixelSize(12);
  return font;
}

void CTipWnd::ShowAt(const std::string& text, const QRect& button) {
  if (text.empty()) {
    HideIfVisible(this);
    return;
  }
  m_text = text;
  const QFontMetrics metrics(TipFont());
  const QRect measured = metrics.boundingRect(QRect(0, 0, 1000, 100), Qt::AlignLeft | Qt::AlignTop,
                                              QString::fromStdString(text));
  const int width = measured.x() + measured.width() + 22;
  const DrawRect b{button.left(), button.top(), button.left() + button.width(),
                   button.top() + button.height()};
  QScreen* screen = QGuiApplication::screenAt(QPoint(b.left + (b.Width() - width) / 2, b.top - 32));
  if (!screen) screen = QGuiApplication::screenAt(button.center());
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRect g = screen ? screen->geometry() : QRect(0, 0, 1 << 16, 1 << 16);
  const toolbar::Point p =
      toolbar::TipPosition(b, width, {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()});
  setGeometry(p.x, p.y, width, toolbar::kTipHeight);
  show();
  raise();
  repaint();
}

void CTipWnd::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.fillRect(rect(), QColor::fromRgba(0xFF2D2D30));
  p.setPen(QColor::fromRgba(0xFF5A5A5F));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(0.5, 0.5, width() - 1, height() - 1));
  p.setPen(QColor::fromRgba(0xFFEBEBEB));
  p.setFont(TipFont());
  p.drawText(rect(), Qt::AlignCenter, QString::fromStdString(m_text));
}
