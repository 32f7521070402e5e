#include "client/media/ui/CBgSelectDlg.h"

#include <QApplication>
#include <QBitmap>
#include <QHBoxLayout>
#include <QImageReader>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "client/media/ui/BackgroundPicture.h"
#include "client/media/video/BackgroundReplacement.h"
#include "client/media/video/CFrameGrabber.h"
#include "ui/Prompter.h"

namespace {

constexpr int kMaxPictures = 7;
const QColor kCanvas(0xF0, 0xF0, 0xF0);
const QColor kListBackground(0xFA, 0xFA, 0xFA);
// COLORREF 0xFF7800: red 0, green 0x78, blue 0xFF.
const QColor kFrame(0x00, 0x78, 0xFF);

double scaleFor(int dpi) { return std::max(1.0, dpi / 96.0); }

// Paints the item, then a frame around the selected item's icon.
class FrameDelegate : public QStyledItemDelegate {
 public:
  FrameDelegate(int width, QObject* parent) : QStyledItemDelegate(parent), m_width(width) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    if (!(option.state & QStyle::State_Selected)) return;
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    QRect icon = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &opt, opt.widget);
    icon.adjust(-1, -1, 1, 1);
    if (icon.top() < 2) icon.setTop(2);
    painter->save();
    painter->setPen(QPen(kFrame, m_width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(icon);
    painter->restore();
  }

 private:
  int m_width;
};

QIcon iconOf(const QPixmap& pixmap) {
  // The same picture when selected: the frame marks the choice, not a tint.
  QIcon icon;
  icon.addPixmap(pixmap, QIcon::Normal);
  icon.addPixmap(pixmap, QIcon::Selected);
  return icon;
}

std::string lowerExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return {};
  std::string ext = name.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

}  // namespace

QSize CBgSelectDlg::ThumbnailSizeFor(int dpi) {
  const double scale = scaleFor(dpi);
  return {static_cast<int>(150 * scale), static_cast<int>(113 * scale)};
}

int CBgSelectDlg::FrameWidthFor(int dpi) { return static_cast<int>(3 * scaleFor(dpi)); }

QImage CBgSelectDlg::MakeThumbnail(const std::string& path, int width, int height) {
  background::BgrPicture picture;
  if (width <= 0 || height <= 0 || !background::LoadBgrPicture(path, picture)) return {};
  const QImage source(picture.pixels.data(), picture.width, picture.height, picture.width * 3,
                      QImage::Format_BGR888);
  QImage canvas(width, height, QImage::Format_RGB888);
  canvas.fill(kCanvas);
  const double scale = std::min(double(width) / picture.width, double(height) / picture.height);
  const int drawnWidth = static_cast<int>(picture.width * scale),
            drawnHeight = static_cast<int>(picture.height * scale);
  QPainter painter(&canvas);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRect((width - drawnWidth) / 2, (height - drawnHeight) / 2, drawnWidth, drawnHeight),
                    source);
  painter.end();
  return canvas;
}

CBgSelectDlg::CBgSelectDlg(Hooks hooks, ui::Prompter& prompter, CFrameGrabber* grabber, int selection,
                           QWidget* parent, BgSelectOptions options)
    : QDialog(parent),
      m_hooks(std::move(hooks)),
      m_prompter(prompter),
      m_grabber(grabber),
      m_selection(selection) {
  setObjectName("357");
  setWindowTitle("选择虚拟背景");
  int dpi = options.dpi;
  if (dpi <= 0) {
    const QScreen* screen = parent ? parent->screen() : QApplication::primaryScreen();
    dpi = screen ? static_cast<int>(screen->logicalDotsPerInchY()) : 96;
  }
  const double scale = scaleFor(dpi);
  m_thumbnail = ThumbnailSizeFor(dpi);
  m_frameWidth = FrameWidthFor(dpi);
  const QSize spacing(static_cast<int>(170 * scale), static_cast<int>(140 * scale));

  m_list = new QListWidget(this);
  m_list->setObjectName("1102");
  m_list->setViewMode(QListView::IconMode);
  m_list->setMovement(QListView::Static);
  m_list->setResizeMode(QListView::Adjust);
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  m_list->setIconSize(m_thumbnail);
  m_list->setGridSize(spacing);
  m_list->setUniformItemSizes(true);
  m_list->setItemDelegate(new FrameDelegate(m_frameWidth, m_list));
  QPalette palette = m_list->palette();
  palette.setColor(QPalette::Base, kListBackground);
  // The selection stays shown when the list loses the focus.
  for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
    palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
  m_list->setPalette(palette);
  m_list->setMinimumSize(spacing.width() * 4 + 24, spacing.height() * 2 + 12);

  m_ok = new QPushButton("确定", this);
  m_customButton = new QPushButton("自定义背景", this);
  m_ok->setObjectName("1");
  m_customButton->setObjectName("2");
  m_ok->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_ok);
  buttons->addWidget(m_customButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_list);
  layout->addLayout(buttons);

  // Item 0: "空白" on white.
  QImage blank(m_thumbnail, QImage::Format_RGB888);
  blank.fill(Qt::white);
  {
    QPainter p(&blank);
    p.setPen(Qt::black);
    p.drawText(blank.rect(), Qt::AlignCenter | Qt::TextSingleLine, "空白");
  }
  m_list->addItem(new QListWidgetItem(iconOf(QPixmap::fromImage(blank)), "空白"));
  m_paths.emplace_back();
  addPictures(options.folder.empty() ? background::BackgroundFolder() : options.folder);

  if (m_selection >= 0 && m_selection < m_list->count()) {
    m_list->setCurrentRow(m_selection);
    m_list->scrollToItem(m_list->item(m_selection));
  }
  // Connected after the preselection: opening applies nothing.
  connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& selected) {
            if (!selected.indexes().isEmpty()) choose(selected.indexes().first().row());
          });
  connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_customButton, &QPushButton::clicked, this, [this] { chooseCustom(); });
}

void CBgSelectDlg::addPictures(const std::string& folder) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec), end;
  int count = 0;
  for (; !ec && it != end && count < kMaxPictures; it.increment(ec)) {
    if (it->is_directory(ec)) continue;
    const std::string ext = lowerExtension(it->path().filename().string());
    if (ext != "bmp" && ext != "jpg" && ext != "png") continue;
    const std::string path = it->path().string();
    const QImage thumbnail = MakeThumbnail(path, m_thumbnail.width(), m_thumbnail.height());
    if (thumbnail.isNull()) continue;
    QPixmap pixmap = QPixmap::fromImage(thumbnail);
    // The canvas around the picture shows the list's background.
    pixmap.setMask(pixmap.createMaskFromColor(kCanvas, Qt::MaskInColor));
    ++count;
    m_list->addItem(new QListWidgetItem(iconOf(pixmap), QString("背景图%1").arg(count)));
    m_paths.push_back(path);
  }
}

void CBgSelectDlg::apply(const std::string& path) {
  if (path.empty()) {
    if (m_grabber) m_grabber->SetBackgroundImage({});
    return;
  }
  if (m_hooks.showOwnVideo) m_hooks.showOwnVideo();
  if (!m_grabber) return;
  background::BgrPicture picture;
  background::LoadBgrPicture(path, picture);
  m_grabber->SetBackgroundImage(std::move(picture));
}

void CBgSelectDlg::choose(int row) {
  if (row < 0 || row >= static_cast<int>(m_paths.size())) return;
  m_selection = row;
  m_picturePath = m_paths[row];
  apply(m_picturePath);
  if (m_hooks.setBackgroundOn) m_hooks.setBackgroundOn(row != 0);
  m_list->viewport()->update();
}

void CBgSelectDlg::chooseCustom() {
  ui::Prompter::FileChoice choice;
  choice.mode = ui::Prompter::FileChoice::Open;
  choice.caption = "自定义背景";
  choice.filter = "图片文件 (*.bmp *.jpg *.png)";
  QPointer<CBgSelectDlg> guard(this);
  m_prompter.ChooseFile(choice, [this, guard](std::string path) {
    if (!guard) return;
    if (path.empty()) {
      reject();
      return;
    }
    if (m_hooks.writeCustomPath) m_hooks.writeCustomPath(path);
    apply(path);
    if (m_hooks.setBackgroundOn) m_hooks.setBackgroundOn(true);
    m_picturePath = path;
    m_selection = -1;
    accept();
  });
}
