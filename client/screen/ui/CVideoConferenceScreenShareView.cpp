#include "client/screen/ui/CVideoConferenceScreenShareView.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QToolBar>
#include <algorithm>
#include <cmath>

#include "client/screen/ui/CShareScreenDlg.h"
#include "client/screen/ui/ScreenShareFrame.h"
#include "render/VideoWidget.h"

namespace {

struct ZoomItem {
  const char* text;
  double zoom;
};
constexpr ZoomItem kZoomItems[] = {{"自适应", 0}, {"100%", 1.0}, {"90%", 0.9}, {"80%", 0.8},
                                   {"70%", 0.7},  {"60%", 0.6},  {"50%", 0.5}};

const char* const kRequestText = "申请远程控制";
const char* const kCancelText = "取消屏幕控制";

int scaled(int size, double zoom) { return static_cast<int>(std::trunc(size * zoom)); }

}  // namespace

// The scrolling area: its scroll bars move the viewer, its resizes lay the
// viewer out, its right clicks outside the viewer open the view's menu.
class CVideoConferenceScreenShareView::ScrollArea : public QAbstractScrollArea {
 public:
  ScrollArea(CVideoConferenceScreenShareView& view, QWidget* parent)
      : QAbstractScrollArea(parent), m_view(view) {
    setObjectName("screenShareArea");
    horizontalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setPageStep(48);
    verticalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setPageStep(64);
    viewport()->setAutoFillBackground(true);
    QPalette p = viewport()->palette();
    p.setColor(QPalette::Window, Qt::white);
    viewport()->setPalette(p);
  }

 protected:
  void scrollContentsBy(int, int) override { m_view.scrolled(); }
  void resizeEvent(QResizeEvent* event) override {
    QAbstractScrollArea::resizeEvent(event);
    if (isWindow())
      m_view.placeFullScreen();
    else
      m_view.layOut(false);
  }
  void keyPressEvent(QKeyEvent* event) override { m_view.keyPressEvent(event); }
  void keyReleaseEvent(QKeyEvent* event) override { m_view.keyReleaseEvent(event); }

 private:
  CVideoConferenceScreenShareView& m_view;
};

CVideoConferenceScreenShareView::CVideoConferenceScreenShareView(ScreenShareFrame& frame, QWidget* parent)
    : QWidget(parent), m_frame(frame), m_toolbar(new QToolBar(this)), m_area(new ScrollArea(*this, this)) {
  setObjectName("CVideoConferenceScreenShareView");
  m_viewer = new CShareScreenDlg(*this, frame, m_area->viewport());
  m_viewer->setGeometry(0, 0, 1024, 768);
  m_viewer->hide();
  m_area->viewport()->installEventFilter(this);

  m_toolbar->setObjectName("screenShareToolBar");
  m_toolbar->setMovable(false);
  struct ButtonInfo {
    int id, width;
    const char* text;
  };
  const ButtonInfo buttons[] = {{kSourceSettings, 130, "本地屏幕共享设置"},
                                {kRemoteControl, 100, kRequestText},
                                {kWindowLayout, 80, "窗口布局"},
                                {kScreenTool, 80, "屏幕工具"},
                                {kFullScreenButton, 50, "全屏"}};
  for (const ButtonInfo& b : buttons) {
    auto* button = new QPushButton(QString::fromUtf8(b.text), m_toolbar);
    button->setObjectName(QString::number(b.id));
    button->setFixedWidth(b.width);
    connect(button, &QPushButton::clicked, this, [this, id = b.id] { RunCommand(id); });
    m_toolbar->addWidget(button);
    m_buttons.push_back(button);
  }
  // Nothing to control while no screen is shown.
  Button(kRemoteControl)->setEnabled(false);
  m_zoom = new QComboBox(m_toolbar);
  m_zoom->setObjectName(QString::number(kZoomCombo));
  m_zoom->setFixedWidth(80);
  for (const ZoomItem& z : kZoomItems) m_zoom->addItem(QString::fromUtf8(z.text));
  m_zoom->setCurrentIndex(0);
  connect(m_zoom, &QComboBox::currentIndexChanged, this, [this](int) { OnZoomChange(); });
  m_toolbar->addWidget(m_zoom);
  m_state = new QLineEdit(m_toolbar);
  m_state->setObjectName(QString::number(kStateEdit));
  m_state->setFixedWidth(200);
  m_state->setAlignment(Qt::AlignCenter);
  m_state->setReadOnly(true);
  m_toolbar->addWidget(m_state);
  m_menu = new QMenu(this);
}

CVideoConferenceScreenShareView::~CVideoConferenceScreenShareView() = default;

QPushButton* CVideoConferenceScreenShareView::Button(int id) const {
  for (QPushButton* b : m_buttons)
    if (b->objectName() == QString::number(id)) return b;
  return nullptr;
}

QAbstractScrollArea* CVideoConferenceScreenShareView::Area() const { return m_area; }

QSize CVideoConferenceScreenShareView::ScreenSize() const {
  if (m_screenOverride.isValid()) return m_screenOverride;
  QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  return s ? s->size() : QSize(1920, 1080);
}

QSize CVideoConferenceScreenShareView::WindowSize() const { return m_area->size(); }

void CVideoConferenceScreenShareView::resizeEvent(QResizeEvent*) {
  const int bar = m_toolbar->sizeHint().height();
  m_toolbar->setGeometry(0, 0, width(), bar);
  // While full screen the area is a window of its own.
  if (!m_area->isWindow()) m_area->setGeometry(0, bar, width(), std::max(0, height() - bar));
}

// --- Geometry

void CVideoConferenceScreenShareView::setScrollSize(QSize size) {
  m_scrollSize = size;
  const QSize port = m_area->viewport()->size();
  m_area->horizontalScrollBar()->setRange(0, std::max(0, size.width() - port.width()));
  m_area->verticalScrollBar()->setRange(0, std::max(0, size.height() - port.height()));
}

void CVideoConferenceScreenShareView::placeViewer(const QRect& rect) {
  m_viewerBase = rect.topLeft();
  const QPoint offset(m_area->horizontalScrollBar()->value(), m_area->verticalScrollBar()->value());
  m_viewer->setGeometry(QRect(rect.topLeft() - offset, rect.size()));
  if (m_viewer->PipShown()) m_viewer->PlacePip();
}

void CVideoConferenceScreenShareView::scrolled() {
  const QPoint offset(m_area->horizontalScrollBar()->value(), m_area->verticalScrollBar()->value());
  m_viewer->move(m_viewerBase - offset);
}

void CVideoConferenceScreenShareView::layOut(bool synthetic) {
  if (m_area->isWindow()) return placeFullScreen();
  m_fullScreenPlaced = false;
  if (m_zoomFactor != 0) {
    const int w = scaled(m_remote.width(), m_zoomFactor), h = scaled(m_remote.height(), m_zoomFactor);
    if (w > 0 && h > 0) setScrollSize({w, h});
    placeViewer({0, 0, w, h});
    return;
  }
  if (!synthetic) {
    const QSize port = m_area->viewport()->size();
    setScrollSize(port);
    placeViewer({QPoint(0, 0), port});
    return;
  }
  // The zoom's own re-layout at fit: the window's whole rectangle.
  const QSize r = m_area->size();
  setScrollSize({std::max(0, r.width() - 100), std::max(0, r.height() - 100)});
  placeViewer({QPoint(0, 0), r});
}

void CVideoConferenceScreenShareView::placeFullScreen() {
  m_fullScreenPlaced = true;
  const QSize window = m_area->size();
  m_area->horizontalScrollBar()->setValue(0);
  m_area->verticalScrollBar()->setValue(0);
  if (m_zoomFactor == 0) {
    setScrollSize({0, 0});
    placeViewer({0, -2, window.width(), window.height()});
    return;
  }
  const int sw = scaled(m_remote.width(), m_zoomFactor), sh = scaled(m_remote.height(), m_zoomFactor);
  if (window.width() > sw && window.height() > sh)
    placeViewer({(window.width() - sw) / 2, (window.height() - sh) / 2, sw, sh});
  else
    placeViewer({0, -2, sw, sh});
}

void CVideoConferenceScreenShareView::OnFullScreen() {
  if (!m_frame.IsFullScreen()) m_frame.EnterFullScreen(m_area);
  placeFullScreen();
}

void CVideoConferenceScreenShareView::OnZoomChange() {
  const QString text = m_zoom->currentText();
  for (const ZoomItem& z : kZoomItems)
    if (text == QString::fromUtf8(z.text)) m_zoomFactor = z.zoom;
  m_area->horizontalScrollBar()->setValue(0);
  m_area->verticalScrollBar()->setValue(0);
  layOut(true);
}

void CVideoConferenceScreenShareView::SetZoomItem(int index) {
  {
    const QSignalBlocker quiet(m_zoom);
    m_zoom->setCurrentIndex(index);
  }
  OnZoomChange();
  // At full size a screen-sized window shows the picture full screen.
  if (index == 1 && WindowSize() == ScreenSize()) {
    setScrollSize(ScreenSize());
    OnFullScreen();
  }
}

void CVideoConferenceScreenShareView::ResetScroll() {
  m_area->horizontalScrollBar()->setValue(0);
  m_area->verticalScrollBar()->setValue(0);
  scrolled();
}

// --- What the frame tells

void CVideoConferenceScreenShareView::ShowScreen(QSize screen, QSize scroll) {
  m_remote = screen;
  setScrollSize(scroll);
  m_viewer->show();
  Button(kRemoteControl)->setEnabled(true);
  layOut(false);
}

void CVideoConferenceScreenShareView::SetCaption(const std::string& text, bool, bool) {
  m_state->setText(QString::fromStdString(text));
}

void CVideoConferenceScreenShareView::ResetViewer() {
  if (m_area->isWindow()) m_frame.LeaveFullScreen();
  m_viewer->SetDisplayedUser({});
  m_viewer->Picture()->Clear();
  // The sharer's camera goes with his screen.
  if (m_viewer->PipShown()) m_viewer->HidePipVideo();
  m_viewer->setGeometry(0, 0, 320, 240);
  m_viewer->hide();
  Button(kRemoteControl)->setEnabled(!m_viewer->ControlledUser().empty());
}

void CVideoConferenceScreenShareView::RemoteControlGranted(const std::string& sharer) {
  m_viewer->SetControlledUser(sharer);
  Button(kRemoteControl)->setText(QString::fromUtf8(sharer.empty() ? kRequestText : kCancelText));
  if (sharer.empty()) {
    Button(kRemoteControl)->setEnabled(m_viewer->isVisible());
    return;
  }
  SetZoomItem(1);
}

// --- Commands

void CVideoConferenceScreenShareView::RunCommand(int id) {
  switch (id) {
    case kSourceSettings:
      return m_frame.OpenScreenSource();
    case kRemoteControl:
      return onRemoteControlButton();
    case kWindowLayout:
      return m_frame.SelectLayout();
    case kFullScreenButton:
      return OnFullScreen();
    case kScreenTool:
      return onScreenTool();
    case kRequestScreenShare:
      return m_frame.RequestScreenShare();
    default:
      return;
  }
}

void CVideoConferenceScreenShareView::onRemoteControlButton() {
  if (!m_viewer->ControlledUser().empty()) {
    // Nothing more is sent from here on.
    m_frame.CancelRemoteControl();
    RemoteControlGranted({});
    return;
  }
  // A request goes out without a question, only while a screen is shown.
  if (m_viewer->DisplayedUser().empty()) return;
  m_frame.RequestRemoteControl(m_viewer->DisplayedUser());
}

void CVideoConferenceScreenShareView::onScreenTool() {
  if (!m_frame.SharingOwnScreen()) {
    m_frame.ShowMessage("您没有进行屏幕共享，不能使用屏幕注释工具", "提示");
    return;
  }
  if (m_frame.AnnotationToolOpen())
    m_frame.CloseAnnotationTool();
  else
    m_frame.OpenAnnotationTool();
}

QMenu* CVideoConferenceScreenShareView::OpenContextMenu(const QPoint& global) {
  if (m_frame.PointerOverSmallVideo()) return nullptr;
  m_menu->clear();
  m_menuTexts.clear();
  const std::pair<int, const char*> items[] = {{kMenuSource, "本地屏幕共享设置"},
                                               {kMenuScreenVideo, "屏幕视频模式"},
                                               {kMenuDefaultScreen, "默认屏幕模式"}};
  for (const auto& [id, text] : items) {
    QAction* a = m_menu->addAction(QString::fromUtf8(text));
    connect(a, &QAction::triggered, this, [this, id = id] { OnScreenMenuCommand(id); });
    m_menuTexts.emplace_back(text);
  }
  const QSize size = m_menu->sizeHint();
  m_menu->popup(QPoint(global.x() - size.width() / 2, global.y()));
  return m_menu;
}

void CVideoConferenceScreenShareView::OnScreenMenuCommand(int id) {
  const size_t index = static_cast<size_t>(id - kMenuSource);
  if (id < kMenuSource || index >= m_menuTexts.size()) return;
  const std::string& text = m_menuTexts[index];
  if (text == "本地屏幕共享设置") {
    RunCommand(kSourceSettings);
  } else if (text == "屏幕视频模式") {
    if (m_frame.LayoutModel() != CShareScreenDlg::kScreenVideoModel)
      m_frame.ApplyAndSyncLayoutModel(CShareScreenDlg::kScreenVideoModel);
  } else if (text == "默认屏幕模式") {
    if (m_frame.LayoutModel() != CShareScreenDlg::kDefaultScreenModel)
      m_frame.ApplyAndSyncLayoutModel(CShareScreenDlg::kDefaultScreenModel);
  } else if (text == "窗口布局") {
    m_frame.SelectLayout();
  }
}

bool CVideoConferenceScreenShareView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_area->viewport() && event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::RightButton) OpenContextMenu(mouse->globalPosition().toPoint());
  }
  return QWidget::eventFilter(watched, event);
}

void CVideoConferenceScreenShareView::keyPressEvent(QKeyEvent* event) { m_viewer->KeyEvent(event, true); }
void CVideoConferenceScreenShareView::keyReleaseEvent(QKeyEvent* event) { m_viewer->KeyEvent(event, false); }
