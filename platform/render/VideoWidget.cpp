#include "render/VideoWidget.h"

#include <QEvent>
#include <QImage>
#include <QMetaObject>
#include <QPainter>
#include <cstring>
#include <mutex>

namespace render {

class VideoWidget::Mailbox : public VideoSurface {
 public:
  explicit Mailbox(VideoWidget* widget) : m_widget(widget) {}

  bool IsAlive() const override {
    std::lock_guard g(m_lock);
    return m_widget != nullptr;
  }
  Size GetSize() const override {
    std::lock_guard g(m_lock);
    return m_size;
  }
  std::string GetTitle() const override {
    std::lock_guard g(m_lock);
    return m_title;
  }
  bool PrefersOwnSize() const override { return true; }
  void Recreate(int, int) override {}
  bool Present(const uint8_t* bgrx, int width, int height) override {
    if (!bgrx || width <= 0 || height <= 0) return false;
    // The back picture belongs to the presenter that holds this lock; the
    // mailbox's lock is held only to swap it in, so that the window thread
    // never waits for a scale.
    std::lock_guard presenting(m_presentLock);
    Size target;
    {
      std::lock_guard g(m_lock);
      if (!m_widget) return false;
      target = m_size;
    }
    // The picture is scaled to the window here, on the presenter's thread,
    // so that the window thread only copies it onto the screen. A window
    // without a size yet takes the picture as it is.
    const bool scale =
        target.width > 0 && target.height > 0 && (target.width != width || target.height != height);
    const QSize want = scale ? QSize(target.width, target.height) : QSize(width, height);
    // Made anew only at a new size, or while the window thread still paints
    // from it.
    if (m_back.size() != want || !m_back.isDetached()) m_back = QImage(want, QImage::Format_RGB32);
    if (m_back.isNull()) return false;
    const QImage source(bgrx, width, height, qsizetype(width) * 4, QImage::Format_RGB32);
    if (scale) {
      QPainter painter(&m_back);
      painter.setCompositionMode(QPainter::CompositionMode_Source);
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      painter.drawImage(m_back.rect(), source);
    } else {
      for (int y = 0; y < height; ++y)
        std::memcpy(m_back.scanLine(y), source.constScanLine(y), size_t(width) * 4);
    }
    std::lock_guard g(m_lock);
    if (!m_widget) return false;
    std::swap(m_latest, m_back);
    if (!m_updatePending) {
      // Posted while the lock is held: the widget's destructor takes the
      // lock before the object goes, and an object's destruction drops the
      // events posted to it.
      m_updatePending = true;
      QMetaObject::invokeMethod(
          m_widget, [w = m_widget] { w->update(); }, Qt::QueuedConnection);
    }
    return true;
  }

  // Window thread.
  QImage Take() {
    std::lock_guard g(m_lock);
    m_updatePending = false;
    return m_latest;
  }
  void SetSize(Size s) {
    std::lock_guard g(m_lock);
    m_size = s;
  }
  void SetTitle(std::string t) {
    std::lock_guard g(m_lock);
    m_title = std::move(t);
  }
  void Drop() {
    std::lock_guard g(m_lock);
    m_latest = QImage();
  }
  void Detach() {
    std::lock_guard g(m_lock);
    m_widget = nullptr;
  }

 private:
  std::mutex m_presentLock;
  QImage m_back;  // guarded by m_presentLock
  mutable std::mutex m_lock;
  VideoWidget* m_widget;
  Size m_size;
  std::string m_title;
  QImage m_latest;
  bool m_updatePending = false;
};

VideoWidget::VideoWidget(QWidget* parent) : QWidget(parent), m_state(std::make_shared<Mailbox>(this)) {
  m_surface = m_state;
  setAttribute(Qt::WA_OpaquePaintEvent);
  m_state->SetSize({width(), height()});
}

VideoWidget::~VideoWidget() { m_state->Detach(); }

int VideoWidget::PaintedFrames() const { return m_painted; }

void VideoWidget::Clear() {
  m_state->Drop();
  update();
}

void VideoWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QImage picture = m_state->Take();
  if (picture.isNull()) {
    painter.fillRect(rect(), Qt::black);
    return;
  }
  if (picture.size() == size()) {
    painter.drawImage(0, 0, picture);
  } else {
    // A picture presented before the last resize.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), picture);
  }
  ++m_painted;
}

void VideoWidget::resizeEvent(QResizeEvent* event) {
  m_state->SetSize({width(), height()});
  QWidget::resizeEvent(event);
}

void VideoWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::WindowTitleChange) m_state->SetTitle(windowTitle().toStdString());
  QWidget::changeEvent(event);
}

}  // namespace render
