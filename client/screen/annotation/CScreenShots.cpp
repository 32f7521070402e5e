#include "client/screen/annotation/CScreenShots.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "client/screen/annotation/AnnotationTool.h"
#include "client/screen/annotation/CCanvasWnd.h"
#include "image/ImageCodec.h"
#include "ui/Prompter.h"

namespace {

std::tm LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return t;
}

QImage LoadPicture(const char* name) {
  const std::string path = FindAnnotationImage(name);
  QImage image;
  if (!path.empty()) image.load(QString::fromStdString(path));
  return image;
}

}  // namespace

CScreenShots::CScreenShots(ui::Prompter* prompter, ScreenGrab grab, Clock clock)
    : QWidget(nullptr,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint),
      m_prompter(prompter),
      m_grab(grab ? std::move(grab) : ScreenGrab(&CCanvasWnd::GrabPrimaryScreen)),
      m_clock(clock ? std::move(clock) : Clock(&LocalNow)) {
  setWindowTitle(QStringLiteral("VadivavUdoShots"));
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_NoSystemBackground);
  setCursor(Qt::CrossCursor);
}

CScreenShots::~CScreenShots() = default;

bool CScreenShots::Create() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return false;
  setGeometry(QRect(QPoint(0, 0), screen->geometry().size()));
  m_okPicture = LoadPicture("ok.png");
  m_cancelPicture = LoadPicture("cancel.png");
  m_created = true;
  return true;
}

void CScreenShots::Start() {
  if (!m_created && !Create()) return;
  m_selection = {};
  m_buttons = {};
  m_selecting = false;
  UpdateInputShape();
  show();
  raise();
  Render();
}

void CScreenShots::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.fillRect(rect(), QColor::fromRgba(0x78000000));
  const DrawRect& s = m_selection;
  if (!s.Empty() && s.Width() > 2 && s.Height() > 2) {
    const QRect hole(s.left, s.top, s.Width(), s.Height());
    p.fillRect(hole, Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor::fromRgba(0xFFFF0000), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(hole));
    if (!m_selecting) {
      if (!m_okPicture.isNull()) p.drawImage(m_buttons.ok.left, m_buttons.ok.top, m_okPicture);
      if (!m_cancelPicture.isNull())
        p.drawImage(m_buttons.cancel.left, m_buttons.cancel.top, m_cancelPicture);
    }
  }
}

void CScreenShots::mousePressEvent(QMouseEvent* e) {
  const QPoint pt = e->position().toPoint();
  if (e->button() == Qt::RightButton) {
    Cancel();
    return;
  }
  if (e->button() != Qt::LeftButton) return;
  if (!m_selecting && !m_buttons.ok.Empty()) {
    if (m_buttons.ok.Contains(pt.x(), pt.y())) {
      Confirm();
      return;
    }
    if (m_buttons.cancel.Contains(pt.x(), pt.y())) {
      Cancel();
      return;
    }
  }
  m_pressX = pt.x();
  m_pressY = pt.y();
  m_selecting = true;
  m_selection = {pt.x(), pt.y(), pt.x(), pt.y()};
  m_buttons = {};
  UpdateInputShape();
  Render();
}

void CScreenShots::mouseMoveEvent(QMouseEvent* e) {
  if (!m_selecting) return;
  const QPoint pt = e->position().toPoint();
  m_selection = DrawRect::Spanned(m_pressX, m_pressY, pt.x(), pt.y());
  Render();
}

void CScreenShots::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !m_selecting) return;
  m_selecting = false;
  if (!shots::Selected(m_selection))
    m_selection = {};
  else
    LayoutButtons();
  UpdateInputShape();
  Render();
}

void CScreenShots::LayoutButtons() {
  m_buttons = shots::LayoutButtons(m_selection, m_okPicture.width(), m_okPicture.height(),
                                   m_cancelPicture.width(), m_cancelPicture.height(), height());
}

void CScreenShots::UpdateInputShape() {
  // A finished selection is a hole in the window itself, so that the screen
  // shows through it and clicks there reach the windows beneath.
  QWindow* w = windowHandle();
  if (!w) return;
  if (m_selecting || !shots::Selected(m_selection)) {
    w->setMask(QRegion());
    return;
  }
  QRegion shape(QRect(QPoint(0, 0), size()));
  shape -= QRegion(m_selection.left, m_selection.top, m_selection.Width(), m_selection.Height());
  w->setMask(shape);
}

void CScreenShots::Confirm() {
  const DrawRect area = m_selection;
  hide();
  // The dimming must have left the screen before it is read: the
  // compositor repaints after the overlay is gone.
  QTimer::singleShot(kSettleMs, this, [this, area] {
    CaptureSelection(area);
    Cancel();
  });
}

void CScreenShots::CaptureSelection(const DrawRect& area) {
  if (area.Empty()) return;
  const QImage picture = m_grab(area.left, area.top, area.Width(), area.Height());
  if (picture.isNull()) return;
  const std::string folder = PictureFolder();
  m_lastSaved = folder.empty() ? std::string() : SavePicture(picture, folder, m_clock());
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setImage(picture);
  if (!m_lastSaved.empty() && m_prompter)
    m_prompter->Inform("画图提示", std::string("截图已保存：") + "\n" + m_lastSaved);
  if (m_saved) m_saved(m_lastSaved);
}

void CScreenShots::Cancel() {
  m_selection = {};
  m_buttons = {};
  m_selecting = false;
  UpdateInputShape();
  hide();
}

std::string CScreenShots::PictureFolder() {
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (pictures.isEmpty()) return {};
  return (pictures + QStringLiteral("/") + QString::fromUtf8("画笔消息提示")).toStdString();
}

std::string CScreenShots::SavePicture(const QImage& picture, const std::string& folder,
                                      const std::tm& local) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (!std::filesystem::is_directory(folder, ec)) return {};
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB888).rgbSwapped();
  std::vector<uint8_t> jpeg;
  if (!image::EncodeJpeg(rgb.constBits(), rgb.width(), rgb.height(), static_cast<int>(rgb.bytesPerLine()),
                         false, 75, jpeg)
           .ok)
    return {};
  // Written whole under a private name first; the link to the final name
  // fails rather than replace a picture taken in the same second.
  std::string temporary = folder + "/.shot-XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return {};
  size_t done = 0;
  while (done < jpeg.size()) {
    const ssize_t n = write(fd, jpeg.data() + done, jpeg.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  const bool written = done == jpeg.size() && fsync(fd) == 0;
  ::close(fd);
  std::string saved;
  for (int attempt = 1; written && attempt < 1000; ++attempt) {
    const std::string name = shots::PictureName(folder, local, attempt);
    if (link(temporary.c_str(), name.c_str()) == 0) {
      saved = name;
      break;
    }
    if (errno != EEXIST) break;
  }
  unlink(temporary.c_str());
  if (!saved.empty()) chmod(saved.c_str(), 0644);
  return saved;
}
