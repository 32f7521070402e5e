#include "client/screen/ui/CScreenLittleDlg.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>

CScreenLittleDlg::CScreenLittleDlg(ShareBarHost& host, sharebar::Side& dock, QWidget* parent)
    : QWidget(parent,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      m_host(host),
      m_dock(dock) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setObjectName("shareBar");
  setFixedSize(kWidth, kHeight);
  m_status = new QLineEdit(this);
  m_status->setReadOnly(true);
  m_status->setFocusPolicy(Qt::NoFocus);
  m_settings = new QPushButton("屏幕设置", this);
  m_annotation = new QPushButton("注释工具", this);
  m_stop = new QPushButton("停止共享", this);
  auto* row = new QHBoxLayout(this);
  // The frame around the controls is what stays visible of a hidden bar.
  row->setContentsMargins(sharebar::kStrip, sharebar::kStrip, sharebar::kStrip, sharebar::kStrip);
  row->setSpacing(2);
  row->addWidget(m_status, 1);
  for (QPushButton* b : {m_settings, m_annotation, m_stop}) {
    b->setFocusPolicy(Qt::NoFocus);
    row->addWidget(b);
  }
  connect(m_settings, &QPushButton::clicked, this, [this] { OnScreenSettings(); });
  connect(m_annotation, &QPushButton::clicked, this, [this] { OnAnnotationTool(); });
  connect(m_stop, &QPushButton::clicked, this, [this] { OnStopSharing(); });
  m_timer = new QTimer(this);
  connect(m_timer, &QTimer::timeout, this, [this] { OnSlideTimer(QCursor::pos()); });
}

CScreenLittleDlg::~CScreenLittleDlg() = default;

void CScreenLittleDlg::Start() {
  const QScreen* primary = QGuiApplication::primaryScreen();
  m_screenWidth = primary ? primary->geometry().width() : kWidth;
  m_screenHeight = primary ? primary->geometry().height() : kHeight;
  sharebar::Box b = sharebar::StartBox(m_screenWidth, width(), height());
  move(b.left, b.top);
  m_timer->start(kFirstHideMs);
  b = box();
  m_dock = sharebar::DockAtStart(b, m_screenWidth);
  if (b != box()) move(b.left, b.top);
}

void CScreenLittleDlg::SetStatusText(const std::string& text) {
  m_status->setText(QString::fromStdString(text));
}

std::string CScreenLittleDlg::StatusText() const { return m_status->text().toStdString(); }

sharebar::Box CScreenLittleDlg::box() const {
  const QRect r = frameGeometry();
  return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void CScreenLittleDlg::OnStopSharing() {
  QPointer<CScreenLittleDlg> self(this);
  m_host.Ask("是否确定取消自己的屏幕共享？", [this, self](bool yes) {
    if (!self || !yes) return;
    m_host.StopOwnSharing();
    hide();
  });
}

void CScreenLittleDlg::OnScreenSettings() {
  QPointer<CScreenLittleDlg> self(this);
  m_host.RunScreenSource(this, [this, self](bool ok) {
    if (!self || !ok) return;
    const uint32_t target = m_host.TargetWindow();
    if (target == 0) return;
    m_host.MinimiseMainWindow();
    m_host.ActivateWindow(target);
  });
}

void CScreenLittleDlg::OnAnnotationTool() {
  if (!m_host.AnnotationToolOpen())
    m_host.OpenAnnotationTool();
  else
    m_host.CloseAnnotationTool();
}

void CScreenLittleDlg::OnSlideTimer(QPoint pointer) {
  if (frameGeometry().contains(pointer)) return;
  m_timer->stop();
  SlideOut();
}

void CScreenLittleDlg::slide(const std::optional<sharebar::Slide>& s) {
  if (!s) return;
  for (int i = 0; i < 2; ++i) {
    move(pos() + QPoint(s->step.x, s->step.y));
    repaint();
    QThread::msleep(kSlidePauseMs);
  }
  move(s->final.x, s->final.y);
}

void CScreenLittleDlg::SlideOut() { slide(sharebar::SlideOut(m_dock, box(), m_screenWidth)); }

void CScreenLittleDlg::SlideIn() {
  const auto s = sharebar::SlideIn(m_dock, box(), m_screenWidth);
  if (!s) return;
  slide(s);
  m_timer->start(kWatchMs);
}

void CScreenLittleDlg::MoveBy(QPoint proposed, QPoint pointer) {
  sharebar::Box b{proposed.x(), proposed.y(), proposed.x() + width(), proposed.y() + height()};
  m_dock = sharebar::DockWhileMoving(m_dock, b, {pointer.x(), pointer.y()}, m_screenWidth);
  move(b.left, b.top);
}

void CScreenLittleDlg::enterEvent(QEnterEvent*) { SlideIn(); }

void CScreenLittleDlg::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) m_dragOffset = event->globalPosition().toPoint() - pos();
}

void CScreenLittleDlg::mouseMoveEvent(QMouseEvent* event) {
  if (!m_dragOffset) return;
  const QPoint pointer = event->globalPosition().toPoint();
  MoveBy(pointer - *m_dragOffset, pointer);
}

void CScreenLittleDlg::mouseReleaseEvent(QMouseEvent*) { m_dragOffset.reset(); }

void CScreenLittleDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(0x2B, 0x57, 0x9A));
}
