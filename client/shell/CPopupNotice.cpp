#include "client/shell/CPopupNotice.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

CPopupNotice::CPopupNotice(const QString& text)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("popupNotice");
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFixedSize(kWidth, kHeight);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor(239, 244, 250));
  setPalette(p);

  auto* icon = new QLabel(this);
  icon->setGeometry(8, 21, 32, 32);
  icon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
  m_title = new QLabel("Tandora多媒体视频会议系统", this);
  QFont bold = m_title->font();
  bold.setBold(true);
  m_title->setFont(bold);
  m_title->setGeometry(46, 16, 270 - 46, 41 - 16);
  m_title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_text = new QLabel(text, this);
  m_text->setObjectName("text");
  m_text->setTextFormat(Qt::PlainText);
  m_text->setWordWrap(true);
  m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_text->setGeometry(46, 35, 270 - 46, 80 - 35);
  auto* close = new QToolButton(this);
  close->setObjectName("close");
  close->setAutoRaise(true);
  close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  close->setIconSize(QSize(16, 16));
  close->setGeometry(308, 14, 16, 16);
  connect(close, &QToolButton::clicked, this, &QWidget::close);

  m_life = new QTimer(this);
  m_life->setSingleShot(true);
  connect(m_life, &QTimer::timeout, this, [this] { fadeOut(); });
  m_fade = new QPropertyAnimation(this, "windowOpacity", this);
  m_fade->setDuration(kAnimationMs);
}

QString CPopupNotice::Text() const { return m_text->text(); }

void CPopupNotice::ShowAt(const QPoint& topLeft) {
  move(topLeft);
  setWindowOpacity(0.0);
  show();
  m_fade->stop();
  m_fade->setStartValue(0.0);
  m_fade->setEndValue(kOpacity);
  m_fade->start();
  m_life->start(kAnimationMs + kShowMs);
}

void CPopupNotice::fadeOut() {
  if (m_closing) return;
  m_closing = true;
  m_fade->stop();
  m_fade->setStartValue(windowOpacity());
  m_fade->setEndValue(0.0);
  connect(m_fade, &QPropertyAnimation::finished, this, &QWidget::close);
  m_fade->start();
}
