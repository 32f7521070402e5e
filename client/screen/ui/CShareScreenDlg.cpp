#include "client/screen/ui/CShareScreenDlg.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "client/screen/ui/CVideoConferenceScreenShareView.h"
#include "client/screen/ui/ScreenShareFrame.h"
#include "client/screen/ui/VirtualKeys.h"
#include "render/VideoWidget.h"

using remoteinput::Mouse;

namespace {

int mouseFlags(const QMouseEvent& e) {
  int flags = 0;
  const Qt::MouseButtons b = e.buttons();
  if (b & Qt::LeftButton) flags |= remoteinput::kMkLeft;
  if (b & Qt::RightButton) flags |= remoteinput::kMkRight;
  if (b & Qt::MiddleButton) flags |= remoteinput::kMkMiddle;
  if (e.modifiers() & Qt::ShiftModifier) flags |= remoteinput::kMkShift;
  if (e.modifiers() & Qt::ControlModifier) flags |= remoteinput::kMkControl;
  return flags;
}

// The button's down, up and double-click kinds; false for other buttons.
bool kinds(Qt::MouseButton button, Mouse& down, Mouse& up, Mouse& twice) {
  switch (button) {
    case Qt::LeftButton:
      down = Mouse::LeftDown, up = Mouse::LeftUp, twice = Mouse::LeftDouble;
      return true;
    case Qt::MiddleButton:
      down = Mouse::MiddleDown, up = Mouse::MiddleUp, twice = Mouse::MiddleDouble;
      return true;
    case Qt::RightButton:
      down = Mouse::RightDown, up = Mouse::RightUp, twice = Mouse::RightDouble;
      return true;
    default:
      return false;
  }
}

}  // namespace

CShareScreenDlg::CShareScreenDlg(CVideoConferenceScreenShareView& view, ScreenShareFrame& frame,
                                 QWidget* parent)
    : QWidget(parent),
      m_view(view),
      m_frame(frame),
      m_picture(new render::VideoWidget(this)),
      m_pip(new render::VideoWidget(this)),
      m_menu(new QMenu(this)) {
  setObjectName("CShareScreenDlg");
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // The viewer takes the mouse over the picture; the picture only shows.
  m_picture->setObjectName("screenPicture");
  m_picture->setAttribute(Qt::WA_TransparentForMouseEvents);
  m_picture->setGeometry(rect());
  m_pip->setObjectName("pipVideo");
  m_pip->setAttribute(Qt::WA_TransparentForMouseEvents);
  m_pip->hide();
}

CShareScreenDlg::~CShareScreenDlg() = default;

void CShareScreenDlg::resizeEvent(QResizeEvent*) {
  m_picture->setGeometry(rect());
  if (m_pipShown) PlacePip();
}

QPoint CShareScreenDlg::RemotePoint(const QPoint& local) const {
  const QSize image = m_view.RemoteSize();
  const double zoom = m_view.Zoom();
  double x = local.x(), y = local.y();
  if (zoom > 0) {
    x = std::trunc(x * (1.0 / zoom));
    y = std::trunc(y * (1.0 / zoom));
  } else {
    // At fit the picture is stretched over the viewer.
    x = width() > 0 ? std::trunc(x * image.width() / width()) : 0;
    y = height() > 0 ? std::trunc(y * image.height() / height()) : 0;
  }
  x = std::clamp(x, 0.0, std::max(0.0, image.width() - 1.0));
  y = std::clamp(y, 0.0, std::max(0.0, image.height() - 1.0));
  return {static_cast<int>(x), static_cast<int>(y)};
}

void CShareScreenDlg::send(const std::string& text) {
  if (text.empty() || !gateOpen()) return;
  m_frame.SendRemoteInput(m_displayedUser, text);
}

void CShareScreenDlg::sendMouse(Mouse kind, QMouseEvent* event) {
  if (!gateOpen()) return;
  const QPoint p = RemotePoint(event->position().toPoint());
  send(remoteinput::MouseText(kind, p.x(), p.y(), mouseFlags(*event)));
}

void CShareScreenDlg::mouseMoveEvent(QMouseEvent* event) { sendMouse(Mouse::Move, event); }

void CShareScreenDlg::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  Mouse down, up, twice;
  if (kinds(event->button(), down, up, twice)) sendMouse(down, event);
}

void CShareScreenDlg::mouseReleaseEvent(QMouseEvent* event) {
  Mouse down, up, twice;
  if (!kinds(event->button(), down, up, twice)) return;
  if (event->button() == Qt::RightButton && !gateOpen()) {
    OpenContextMenu(event->globalPosition().toPoint());
    return;
  }
  sendMouse(up, event);
}

void CShareScreenDlg::mouseDoubleClickEvent(QMouseEvent* event) {
  Mouse down, up, twice;
  if (!kinds(event->button(), down, up, twice)) return;
  if (event->button() == Qt::LeftButton) {
    // Whatever the gate: a full-screen display is left, else entered.
    if (m_frame.IsFullScreen())
      m_frame.LeaveFullScreen();
    else
      m_view.OnFullScreen();
  }
  sendMouse(twice, event);
}

void CShareScreenDlg::keyPressEvent(QKeyEvent* event) { KeyEvent(event, true); }
void CShareScreenDlg::keyReleaseEvent(QKeyEvent* event) { KeyEvent(event, false); }

void CShareScreenDlg::KeyEvent(QKeyEvent* event, bool down) {
  event->accept();
  // System keys (Alt combinations) are not sent, nor the release half of
  // an auto-repeat.
  if (event->modifiers() & Qt::AltModifier) return;
  if (!down && event->isAutoRepeat()) return;
  const int vk = screenkeys::VirtualKeyOf(*event);
  if (vk == 0) return;
  send(remoteinput::KeyText(down, vk, 1, screenkeys::KeyFlagsOf(*event, down)));
}

QMenu* CShareScreenDlg::OpenContextMenu(const QPoint& global) {
  m_menu->clear();
  m_menuTexts.clear();
  auto add = [this](int id, const char* text, bool checked = false) {
    QAction* a = m_menu->addAction(QString::fromUtf8(text));
    a->setData(id);
    if (checked) {
      a->setCheckable(true);
      a->setChecked(true);
    }
    connect(a, &QAction::triggered, this, [this, id] { OnMenuCommand(id); });
    m_menuTexts.emplace_back(text);
  };
  add(kFit, "自适应显示");
  add(kFullSize, "100%显示");
  add(kPip, "画中画视频", m_pipShown);
  const QSize screen = m_view.ScreenSize();
  const QSize window = m_view.WindowSize();
  if (window.width() != screen.width() && window.height() != screen.height()) {
    add(kScreenVideoLayout, "屏幕视频模式");
    add(kDefaultScreenLayout, "默认屏幕模式");
    add(kWindowLayout, "窗口布局");
    add(kFullScreen, "全屏显示");
  }
  const QSize size = m_menu->sizeHint();
  m_menu->popup(QPoint(global.x() - size.width() / 2, global.y()));
  return m_menu;
}

void CShareScreenDlg::OnMenuCommand(int id) {
  const size_t index = static_cast<size_t>(id - kFit);
  if (id < kFit || index >= m_menuTexts.size()) return;
  const std::string text = m_menuTexts[index];
  if (text == "自适应显示") {
    m_view.SetZoomItem(0);
  } else if (text == "100%显示") {
    m_view.SetZoomItem(1);
  } else if (text == "屏幕视频模式") {
    m_view.OnZoomChange();
    if (m_frame.LayoutModel() != kScreenVideoModel) m_frame.ApplyAndSyncLayoutModel(kScreenVideoModel);
  } else if (text == "默认屏幕模式") {
    if (m_frame.LayoutModel() != kDefaultScreenModel) m_frame.ApplyAndSyncLayoutModel(kDefaultScreenModel);
  } else if (text == "画中画视频") {
    m_pipShown ? HidePipVideo() : ShowPipVideo();
  } else if (text == "窗口布局") {
    m_frame.SelectLayout();
  } else if (text == "全屏显示") {
    m_view.OnFullScreen();
  }
}

void CShareScreenDlg::PlacePip() {
  const int q = height() / 4;
  m_pip->setGeometry(width() - q, height() - q, q, q);
}

void CShareScreenDlg::ShowPipVideo() {
  PlacePip();
  if (!m_pipUser.empty()) m_frame.ShowPipVideo(m_pipUser, m_pip);
  m_pip->show();
  m_pip->raise();
  m_pipShown = true;
}

void CShareScreenDlg::HidePipVideo() {
  m_pip->hide();
  m_pipShown = false;
  m_frame.HidePipVideo(m_pip);
}
