#include "client/screen/ui/CScreenShareModuleDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <optional>

#include "client/screen/CScreenGrabber.h"

namespace {

using Kind = CScreenShareModuleDlg::Source::Kind;

const char* const kQualities[] = {"高质量", "中质量", "低质量"};  // screenQuality 2, 3, 4
const char* const kAudioInputs[] = {"麦克风接入", "电脑音频接入", "麦克风、电脑音频同时接入"};

QImage ImageOf(const desktop::Picture& p, bool alpha) {
  if (p.Empty()) return {};
  return QImage(p.pixels.data(), p.width, p.height, p.Stride(),
                alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32)
      .copy();
}

// The picture scaled to fit, kept in proportion and centred on black.
QImage Fitted(const QImage& picture, QSize size, bool frame) {
  QImage out(size, QImage::Format_RGB32);
  out.fill(Qt::black);
  if (picture.isNull()) return out;
  const QImage scaled = picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  QPainter painter(&out);
  const QPoint at((size.width() - scaled.width()) / 2, (size.height() - scaled.height()) / 2);
  painter.drawImage(at, scaled);
  if (frame) {
    painter.setPen(QPen(QColor(100, 148, 237), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(at, scaled.size()).adjusted(1, 1, -1, -1));
  }
  return out;
}

struct Key {
  Kind kind = Kind::Screen;
  uint32_t window = 0;
  std::string monitor;
  bool Matches(const CScreenShareModuleDlg::Source& s) const {
    if (s.kind != kind) return false;
    if (kind == Kind::Window) return s.window == window;
    if (kind == Kind::Monitor) return s.monitor == monitor;
    return true;
  }
};

}  // namespace

CScreenShareModuleDlg::Sizes CScreenShareModuleDlg::SizesFor(double dpi) {
  const double s = std::max(1.0, dpi / 96.0);
  return {int(180 * s), int(100 * s), int(180 * s) + int(20 * s), int(100 * s) + int(40 * s),
          int(15 * s),  int(10 * s)};
}

QPoint CScreenShareModuleDlg::CellOrigin(int k, const Sizes& sizes) {
  return {(k % kColumns) * sizes.cellWidth + sizes.left, (k / kColumns) * sizes.cellHeight + sizes.top};
}

std::vector<CScreenShareModuleDlg::Source> CScreenShareModuleDlg::ListSources(
    const std::vector<desktop::SharableWindow>& windows, const std::vector<desktop::NamedMonitor>& monitors,
    uint32_t splitArea) {
  std::vector<Source> out;
  out.push_back({Kind::Screen, 0, {}, "屏幕共享", {}, false});
  for (const desktop::NamedMonitor& m : monitors)
    if (!m.primary) out.push_back({Kind::Monitor, 0, m.name, m.title, m.rect, false});
  for (const desktop::SharableWindow& w : windows)
    if (w.id != 0 && w.id != splitArea) out.push_back({Kind::Window, w.id, {}, w.title, {}, w.minimised});
  return out;
}

CScreenShareModuleDlg::CScreenShareModuleDlg(ScreenSourceHost& host, desktop::WindowCatalog& catalog,
                                             CScreenGrabber* grabber, QWidget* parent)
    : QDialog(parent), m_host(host), m_catalog(catalog), m_grabber(grabber) {
  setWindowTitle("请选择共享窗口");
  m_sizes = SizesFor(logicalDpiY());

  m_list = new QListWidget(this);
  m_list->setViewMode(QListView::IconMode);
  m_list->setMovement(QListView::Static);
  m_list->setFlow(QListView::LeftToRight);
  m_list->setWrapping(true);
  m_list->setResizeMode(QListView::Adjust);
  m_list->setDragEnabled(false);
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  m_list->setIconSize({m_sizes.thumbWidth, m_sizes.thumbHeight});
  m_list->setGridSize({m_sizes.cellWidth, m_sizes.cellHeight});
  m_list->setSpacing(0);
  m_list->setWordWrap(true);
  // Four cells to a row, whatever the dialog's width.
  m_list->setFixedWidth(kColumns * m_sizes.cellWidth + 2 * m_sizes.left + 24);
  m_list->setMinimumHeight(2 * m_sizes.cellHeight + m_sizes.top);
  m_picture = new QLabel(this);
  m_picture->hide();
  m_status = new QLabel(this);
  m_quality = new QComboBox(this);
  for (const char* q : kQualities) m_quality->addItem(q);
  const int quality = m_host.ScreenQuality();
  m_quality->setCurrentIndex(quality >= 2 && quality <= 4 ? quality - 2 : -1);
  m_frameRate = new QComboBox(this);
  m_frameRate->setEditable(true);
  for (int fps = 3; fps <= 20; ++fps) m_frameRate->addItem(QString::number(fps));
  m_frameRate->setValidator(new QIntValidator(3, 20, m_frameRate));
  m_frameRate->setEditText(QString::number(m_host.ScreenFps()));
  m_audio = new QComboBox(this);
  for (const char* a : kAudioInputs) m_audio->addItem(a);
  m_audio->setCurrentIndex(std::clamp(m_host.AudioInputMode(), 0, 2));
  m_save = new QPushButton("保存设置", this);
  m_close = new QPushButton("关闭", this);

  auto* grid = new QGridLayout(this);
  grid->addWidget(m_list, 0, 0, 1, 8);
  grid->addWidget(m_status, 1, 0, 1, 8);
  grid->addWidget(new QLabel("屏幕质量", this), 2, 0);
  grid->addWidget(m_quality, 2, 1);
  grid->addWidget(new QLabel("屏幕帧数", this), 2, 2);
  grid->addWidget(m_frameRate, 2, 3);
  grid->addWidget(new QLabel("音频输入", this), 2, 4);
  grid->addWidget(m_audio, 2, 5);
  grid->addWidget(m_save, 2, 6);
  grid->addWidget(m_close, 2, 7);

  connect(m_save, &QPushButton::clicked, this, [this] { Save(); });
  connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_audio, qOverload<int>(&QComboBox::activated), this,
          [this](int entry) { OnAudioInputChanged(entry); });
  connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { onSelectionChanged(); });
  connect(m_list, &QListWidget::itemDoubleClicked, this, [this] {
    if (SelectedItem() >= 0) Save();
  });

  m_save->setEnabled(false);
  RefreshSources();
  m_status->setText("请选择要共享的窗口，然后点击\"确定\"");
  m_timer = new QTimer(this);
  connect(m_timer, &QTimer::timeout, this, [this] { RefreshSources(); });
  m_timer->start(kRefreshMs);
}

CScreenShareModuleDlg::~CScreenShareModuleDlg() = default;

int CScreenShareModuleDlg::SelectedItem() const {
  const QList<QListWidgetItem*> selected = m_list->selectedItems();
  return selected.isEmpty() ? -1 : m_list->row(selected.front());
}

void CScreenShareModuleDlg::SelectItem(int item) {
  if (QListWidgetItem* it = m_list->item(item)) {
    m_list->setCurrentItem(it);
    it->setSelected(true);
  }
}

QString CScreenShareModuleDlg::StatusText() const { return m_status->text(); }

QImage CScreenShareModuleDlg::thumbnail(const Source& source) {
  const QSize size(m_sizes.thumbWidth, m_sizes.thumbHeight);
  switch (source.kind) {
    case Kind::Screen: {
      const std::vector<desktop::NamedMonitor> monitors = m_catalog.Monitors();
      desktop::Rect primary = monitors.empty() ? desktop::Rect{} : monitors.front().rect;
      return Fitted(ImageOf(m_catalog.ScreenImage({0, 0, primary.width, primary.height}), false), size, true);
    }
    case Kind::Monitor:
      return Fitted(ImageOf(m_catalog.ScreenImage(source.rect), false), size, false);
    case Kind::Window:
      break;
  }
  if (source.minimised) {
    QImage icon = ImageOf(m_catalog.Icon(source.window), true);
    if (icon.isNull()) icon = style()->standardIcon(QStyle::SP_DesktopIcon).pixmap(64, 64).toImage();
    QImage out(size, QImage::Format_RGB32);
    out.fill(Qt::black);
    const int side = std::min(size.width(), size.height()) / 2;
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect((size.width() - side) / 2, (size.height() - side) / 2, side, side), icon);
    return out;
  }
  const QImage picture = ImageOf(m_catalog.WindowImage(source.window), false);
  if (picture.isNull()) return {};
  return Fitted(picture, size, false);
}

void CScreenShareModuleDlg::RefreshSources() {
  m_refreshing = true;
  std::optional<Key> remembered;
  const int selected = SelectedItem();
  if (selected >= 0 && selected < int(m_sources.size())) {
    const Source& s = m_sources[size_t(selected)];
    remembered = Key{s.kind, s.window, s.monitor};
  } else if (m_grabber) {
    if (!m_grabber->SelectedMonitor().empty())
      remembered = Key{Kind::Monitor, 0, m_grabber->SelectedMonitor()};
    else if (m_grabber->GetTargetWindow() != 0)
      remembered = Key{Kind::Window, m_grabber->GetTargetWindow(), {}};
  }

  m_list->setUpdatesEnabled(false);
  m_list->clear();
  m_sources = ListSources(m_catalog.Windows(), m_catalog.Monitors(), m_host.SplitAreaWindow());
  for (size_t k = 0; k < m_sources.size(); ++k) {
    const Source& s = m_sources[k];
    auto* item = new QListWidgetItem(QString::fromStdString(s.text));
    const QImage picture = thumbnail(s);
    if (!picture.isNull()) item->setIcon(QIcon(QPixmap::fromImage(picture)));
    item->setSizeHint({m_sizes.cellWidth, m_sizes.cellHeight});
    m_list->addItem(item);
  }
  int select = 0;
  if (remembered)
    for (size_t k = 0; k < m_sources.size(); ++k)
      if (remembered->Matches(m_sources[k])) select = int(k);
  SelectItem(select);
  if (QListWidgetItem* it = m_list->item(select)) m_list->scrollToItem(it);
  m_list->setUpdatesEnabled(true);
  m_refreshing = false;
  m_save->setEnabled(saveAllowed());
  m_status->setText(QString("已找到 %1 个可共享的程序窗口").arg(m_list->count() - 1));
}

bool CScreenShareModuleDlg::saveAllowed() const {
  const int selected = SelectedItem();
  if (!m_host.SharerSending() || selected < 0 || selected >= int(m_sources.size())) return false;
  const Source& s = m_sources[size_t(selected)];
  const uint32_t split = m_host.SplitAreaWindow();
  return !(s.kind == Kind::Window && split != 0 && s.window == split);
}

void CScreenShareModuleDlg::onSelectionChanged() {
  if (m_refreshing) return;
  const int selected = SelectedItem();
  if (selected < 0 || selected >= int(m_sources.size())) {
    m_save->setEnabled(false);
    return;
  }
  m_save->setEnabled(saveAllowed());
  const Source& s = m_sources[size_t(selected)];
  if (QListWidgetItem* it = m_list->item(selected))
    m_picture->setPixmap(it->icon().pixmap(m_sizes.thumbWidth, m_sizes.thumbHeight));
  switch (s.kind) {
    case Kind::Monitor:
      m_status->setText(QString("已选择显示器：%1").arg(QString::fromStdString(s.text)));
      break;
    case Kind::Window:
      m_status->setText(QString("已选择：%1").arg(QString::fromStdString(s.text)));
      break;
    case Kind::Screen:
      m_status->setText("已选择：屏幕共享（整个桌面）");
      break;
  }
}

void CScreenShareModuleDlg::Save() {
  const int quality = m_quality->currentIndex();
  if (quality >= 0 && quality <= 2) m_host.SetScreenQuality(quality + 2);
  // Only the listed rates are taken: the sharer divides by the rate.
  bool number = false;
  const int fps = m_frameRate->currentText().trimmed().toInt(&number);
  if (number && fps >= 3 && fps <= 20)
    m_host.SetScreenFps(fps);
  else
    m_host.PostSystemMessage("屏幕帧数只能是3到20之间的整数");
  if (!m_host.SharerSending()) {
    m_host.PostSystemMessage("还没进行屏幕共享，请申请屏幕共享再设置需要的共享窗口");
    return;
  }
  const int selected = SelectedItem();
  if (selected < 0 || selected >= int(m_sources.size())) {
    m_host.PostSystemMessage("请先选择要共享的窗口！");
    return;
  }
  const Source& s = m_sources[size_t(selected)];
  const uint32_t split = m_host.SplitAreaWindow();
  if (s.kind == Kind::Window && split != 0 && s.window == split) {
    m_host.PostSystemMessage("该处不能进行视频分屏共享设置，请在视频分屏处右键进行设置");
    accept();
    return;
  }
  if (m_grabber) {
    if (s.kind == Kind::Monitor)
      m_grabber->SelectMonitor(s.monitor);
    else
      m_grabber->SetTargetWindow(s.window);
  }
  m_host.PostSystemMessage("选择共享的窗口成功！");
  accept();
}

void CScreenShareModuleDlg::OnAudioInputChanged(int entry) {
  switch (entry) {
    case 0:
      if (m_host.HasComputerSound()) m_host.PostSystemMessage("已选择麦克风作为音频接入");
      break;
    case 1:
      m_host.PostSystemMessage(
          "已选择电脑音频作为音频接入，如需单独麦克风的声音请在音频输入设置中选择麦克风接入");
      break;
    case 2:
      m_host.PostSystemMessage(
          "已选择麦克风和电脑音频同时接入，如需单独麦克风的声音请在音频输入设置中选择麦克风接入");
      break;
    default:
      return;
  }
  m_host.SetAudioInputMode(entry);
}
