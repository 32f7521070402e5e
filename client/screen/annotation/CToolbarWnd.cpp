#include "client/screen/annotation/CToolbarWnd.h"

#include <QColorDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "client/screen/annotation/AnnotationTool.h"
#include "client/settings/CClientSettings.h"

namespace {

QRect ToQRect(const DrawRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

}  // namespace

CToolbarWnd::CToolbarWnd(Services services)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus),
      m_services(std::move(services)),
      m_colour(toolbar::ArgbFromColorref(m_services.settings ? m_services.settings->GetPenColor() : 255)) {
  setWindowTitle(QStringLiteral("VadivavUdoToolbar"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setMouseTracking(true);
  for (QTimer* t : {&m_hideTimer, &m_snapTimer, &m_tipTimer}) t->setSingleShot(true);
  m_hideTimer.setInterval(kHideMs);
  m_snapTimer.setInterval(kFirstSnapMs);
  m_tipTimer.setInterval(kTipMs);
  connect(&m_snapTimer, &QTimer::timeout, this, [this] {
    if (!m_hidden && !m_captured) SnapToEdge();
  });
  connect(&m_tipTimer, &QTimer::timeout, this, [this] { ShowTipFor(m_hovered); });
  connect(&m_hideTimer, &QTimer::timeout, this, [this] {
    if (m_docked && !m_hidden) {
      m_hidden = true;
      MoveTo(m_hiddenRect.topLeft());
    }
  });
}

CToolbarWnd::~CToolbarWnd() {
  m_tip.reset();
  m_shots.reset();
  m_canvas.reset();
}

bool CToolbarWnd::Create() {
  m_canvas = std::make_unique<CCanvasWnd>(m_services.grab);
  if (!m_canvas->Create()) return false;
  m_canvas->SetToolbar([this] { BringToTop(); });
  m_canvas->SetRightPress([this] { SetPassThrough(true); });
  m_canvas->SetColor(m_colour);
  m_canvas->SetWidth(m_width);

  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return false;
  const QRect g = screen->geometry();
  setGeometry(g.x() + g.width() - toolbar::kRightMargin, g.y() + g.height() - toolbar::kBottomMargin,
              toolbar::kWidth, toolbar::kHeight);
  m_buttons = toolbar::LayoutButtons(toolbar::kWidth, toolbar::kHeight);
  LoadButtonImages();
  m_tip = std::make_unique<CTipWnd>();
  m_tip->Create();
  m_shots = std::make_unique<CScreenShots>(m_services.prompter, m_services.grab);

  m_canvas->MoveToRect(MonitorOf(geometry()));
  show();
  m_snapTimer.start();
  repaint();
  return true;
}

QRect CToolbarWnd::MonitorOf(const QRect& r) const {
  QScreen* screen = QGuiApplication::screenAt(r.center());
  if (!screen) {
    // Nearest monitor: the one whose centre is closest.
    int best = -1;
    for (QScreen* s : QGuiApplication::screens()) {
      const int d = (s->geometry().center() - r.center()).manhattanLength();
      if (best < 0 || d < best) best = d, screen = s;
    }
  }
  return screen ? screen->geometry() : QRect();
}

void CToolbarWnd::LoadButtonImages() {
  for (int i = 0; i < toolbar::kButtonCount; ++i) {
    const toolbar::ButtonFace& face = toolbar::Face(i);
    const char* names[2] = {face.normal, face.hover};
    for (int k = 0; k < 2; ++k) {
      m_images[i][k] = QImage();
      if (!names[k]) continue;
      const std::string path = FindAnnotationImage(names[k]);
      if (!path.empty()) m_images[i][k].load(QString::fromStdString(path));
    }
  }
}

void CToolbarWnd::SetPassThrough(bool on) {
  if (m_canvas) m_canvas->SetPassThrough(on);
  BringToTop();
}

void CToolbarWnd::BringToTop() { raise(); }

int CToolbarWnd::HitButton(QPoint client) const {
  return toolbar::HitButton(m_buttons, client.x(), client.y());
}

void CToolbarWnd::RunButton(int i) {
  using namespace toolbar;
  if (i >= kPenButton && i <= kEraserButton) {
    if (m_canvas) m_canvas->SetTool(i - 1);
    SetPassThrough(false);
    return;
  }
  switch (i) {
    case kPassThrough:
      SetPassThrough(true);
      break;
    case kWidthButton:
      ChooseWidth();
      break;
    case kColourButton:
      ChooseColor();
      break;
    case kUndoButton:
      if (m_canvas) m_canvas->Undo();
      break;
    case kRedoButton:
      if (m_canvas) m_canvas->Redo();
      break;
    case kClearButton:
      if (m_canvas) m_canvas->ClearAll();
      break;
    case kScreenshotButton:
      if (m_shots) m_shots->Start();
      break;
    case kCloseButton:
      // The tool's record is cleared by whoever is told; the window goes
      // after this event, not inside it.
      hide();
      if (m_closed) QTimer::singleShot(0, this, [closed = m_closed] { closed(); });
      break;
    default:
      break;
  }
}

void CToolbarWnd::SnapToEdge() {
  const QRect monitor = MonitorOf(geometry());
  if (monitor.isEmpty()) return;
  const QRect g = geometry();
  const std::optional<DrawRect> hidden = toolbar::HiddenRect(
      {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()},
      {monitor.left(), monitor.top(), monitor.left() + monitor.width(), monitor.top() + monitor.height()});
  if (!hidden) {
    m_docked = false;
    return;
  }
  m_docked = true;
  m_shownRect = g;
  m_hiddenRect = ToQRect(*hidden);
  m_hidden = true;
  MoveTo(m_hiddenRect.topLeft());
}

void CToolbarWnd::ShowTipFor(int index) {
  if (!m_tip || index < 0 || index >= static_cast<int>(m_buttons.size())) return;
  const QRect local = ToQRect(m_buttons[static_cast<size_t>(index)]);
  m_tip->ShowAt(toolbar::Face(index).tip, QRect(mapToGlobal(local.topLeft()), local.size()));
}

void CToolbarWnd::paintEvent(QPaintEvent*) {
  QImage buffer(size(), QImage::Format_ARGB32_Premultiplied);
  {
    QPainter p(&buffer);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(buffer.rect(), QColor::fromRgba(0xFF000000));
    for (int i = 0; i < toolbar::kButtonCount && i < static_cast<int>(m_buttons.size()); ++i) {
      const QRect r = ToQRect(m_buttons[static_cast<size_t>(i)]);
      if (i == m_pressed || i == m_hovered) {
        const bool pressed = i == m_pressed;
        p.setBrush(QColor::fromRgba(pressed ? 0x50FFFFFF : 0x32FFFFFF));
        p.setPen(QPen(QColor::fromRgba(pressed ? 0x96FFFFFF : 0x78FFFFFF), 1));
        p.drawRect(r.adjusted(2, 2, -2, -2));
      }
      if (i == toolbar::kColourButton) {
        p.setBrush(QColor::fromRgba(m_colour));
        p.setPen(QPen(Qt::white, 1));
        p.drawRect(r.adjusted(1, 1, -1, -1));
        continue;
      }
      const QImage& hover = m_images[i][1];
      const QImage& face = (i == m_hovered && !hover.isNull()) ? hover : m_images[i][0];
      if (!face.isNull())
        p.drawImage(QRect(r.left() + (r.width() - 32) / 2, r.top() + (r.height() - 32) / 2, 32, 32), face);
      if (i == toolbar::kWidthButton) {
        const QRect badge(r.left() + r.width() - 13, r.top() + r.height() - 13, 11, 11);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(0xFFE23E3E));
        p.drawEllipse(badge);
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(8);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(badge, Qt::AlignCenter, QString::number(m_width));
      }
    }
  }
  QPainter window(this);
  window.drawImage(0, 0, buffer);
}

void CToolbarWnd::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  m_captured = true;
  m_moved = false;
  m_tipTimer.stop();
  CTipWnd::HideIfVisible(m_tip.get());
  m_pressClient = e->position().toPoint();
  m_pressScreen = e->globalPosition().toPoint();
  m_pressed = HitButton(m_pressClient);
  update();
}

void CToolbarWnd::mouseMoveEvent(QMouseEvent* e) {
  if (m_hidden) {
    m_hidden = false;
    MoveTo(m_shownRect.topLeft());
  }
  m_hideTimer.stop();
  const QPoint global = e->globalPosition().toPoint();
  if (m_captured) {
    if (!m_moved && toolbar::BeyondClick(m_pressScreen.x(), m_pressScreen.y(), global.x(), global.y()))
      m_moved = true;
    if (m_moved) MoveTo(global - m_pressClient);
  }
  const int hovered = HitButton(mapFromGlobal(global));
  if (hovered != m_hovered) {
    m_hovered = hovered;
    m_tipTimer.stop();
    if (hovered >= 0 && m_tip)
      m_tipTimer.start();
    else
      CTipWnd::HideIfVisible(m_tip.get());
    update();
  }
}

void CToolbarWnd::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  m_captured = false;
  const int pressed = m_pressed;
  m_pressed = -1;
  const bool moved = m_moved;
  if (!moved && pressed >= 0 && HitButton(e->position().toPoint()) == pressed) RunButton(pressed);
  if (moved) SnapToEdge();
  update();
}

void CToolbarWnd::leaveEvent(QEvent*) {
  if (m_hovered >= 0) {
    m_hovered = -1;
    update();
  }
  m_tipTimer.stop();
  CTipWnd::HideIfVisible(m_tip.get());
  if (m_docked && !m_hidden) m_hideTimer.start();
}

void CToolbarWnd::ChooseWidth() {
  const QRect b = ToQRect(m_buttons[toolbar::kWidthButton]);
  const QPoint at = mapToGlobal(b.bottomLeft() + QPoint(0, 1));
  std::optional<int> chosen;
  if (m_services.chooseWidth) {
    chosen = m_services.chooseWidth(m_width, at);
  } else {
    QMenu menu;
    for (int w : {1, 2, 4, 6}) {
      QAction* a = menu.addAction(QString::fromStdString(toolbar::WidthText(w)));
      a->setData(w);
      a->setCheckable(true);
      a->setChecked(w == m_width);
    }
    if (QAction* a = menu.exec(at)) chosen = a->data().toInt();
  }
  if (!chosen) return;
  m_width = *chosen;
  if (m_canvas) m_canvas->SetWidth(m_width);
  update();
}

void CToolbarWnd::ChooseColor() {
  SetPassThrough(true);
  std::optional<uint32_t> chosen;
  if (m_services.chooseColour) {
    chosen = m_services.chooseColour(m_colour);
  } else {
    const QColor c = QColorDialog::getColor(QColor::fromRgba(m_colour), this);
    if (c.isValid()) chosen = 0xFF000000u | (c.rgb() & 0xFFFFFF);
  }
  if (chosen) {
    m_colour = 0xFF000000u | (*chosen & 0xFFFFFF);
    if (m_canvas) m_canvas->SetColor(m_colour);
    if (m_services.settings) m_services.settings->SetPenColor(toolbar::ColorrefFromArgb(m_colour));
    update();
  }
  SetPassThrough(false);
}
