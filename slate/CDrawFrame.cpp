#include "slate/CDrawFrame.h"

#include <dlfcn.h>

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDockWidget>
#include <QDynamicPropertyChangeEvent>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <filesystem>
#include <system_error>

#include "slate/CDrawView.h"
#include "slate/Slate.h"
#include "slate/SlateHost.h"

namespace slate {

namespace {

// The colour box's entries as COLORREFs (red in the low byte).
constexpr uint32_t Rgb(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }
constexpr uint32_t kColours[28] = {
    Rgb(0, 0, 0),     Rgb(255, 255, 255), Rgb(128, 128, 128), Rgb(192, 192, 192), Rgb(128, 0, 0),
    Rgb(255, 0, 0),   Rgb(128, 128, 0),   Rgb(255, 255, 0),   Rgb(0, 128, 0),     Rgb(0, 255, 0),
    Rgb(0, 128, 128), Rgb(0, 255, 255),   Rgb(0, 0, 128),     Rgb(0, 0, 255),     Rgb(128, 0, 128),
    Rgb(255, 0, 255), Rgb(128, 128, 52),  Rgb(255, 255, 128), Rgb(0, 52, 52),     Rgb(0, 255, 128),
    Rgb(0, 128, 255), Rgb(128, 255, 255), Rgb(0, 52, 128),    Rgb(128, 128, 255), Rgb(52, 0, 255),
    Rgb(255, 0, 128), Rgb(128, 52, 0),    Rgb(255, 128, 52),
};
constexpr const char* kZooms[13] = {"200%", "150%", "125%", "100%", "90%", "80%", "70%",
                                    "60%",  "50%",  "40%",  "30%",  "20%", "10%"};
constexpr int kColourBox = 32782, kWidthBox = 32787, kZoomBox = 32835, kPageBox = 32839, kThumbnails = 32840;

QColor ColourOf(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The colour and width boxes' entries: a swatch, or a line of the width.
class SwatchDelegate : public QStyledItemDelegate {
 public:
  SwatchDelegate(bool colours, QObject* parent) : QStyledItemDelegate(parent), m_colours(colours) {}
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    p->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
    const QRect r = option.rect.adjusted(2, 2, -2, -2);
    const uint32_t value = index.data(Qt::UserRole).toUInt();
    if (m_colours) {
      p->fillRect(r, ColourOf(value));
      p->setPen(Qt::black);
      p->drawRect(r.adjusted(0, 0, -1, -1));
    } else {
      p->setPen(QPen(selected ? QColor(128, 128, 128) : QColor(Qt::black), int(value)));
      p->drawLine(r.left(), r.center().y(), r.right(), r.center().y());
    }
  }
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {60, 16}; }

 private:
  bool m_colours;
};

// The closed box's face: the chosen colour, or a line of the chosen width.
QIcon Swatch(bool colours, uint32_t value) {
  QPixmap pixmap(40, 14);
  pixmap.fill(Qt::white);
  QPainter p(&pixmap);
  if (colours) {
    p.fillRect(QRect(1, 1, 38, 12), ColourOf(value));
    p.setPen(Qt::black);
    p.drawRect(QRect(1, 1, 37, 11));
  } else {
    p.setPen(QPen(Qt::black, int(value)));
    p.drawLine(2, 7, 37, 7);
  }
  p.end();
  return QIcon(pixmap);
}

QComboBox* MakeBox(const char* name, int width) {
  auto* box = new QComboBox;
  box->setObjectName(name);
  box->setFixedWidth(width);
  return box;
}

// One button's picture, drawn for the toolbar's button size.
QIcon DrawnIcon(int command, const QString& tip, int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(size * 0.2, size * 0.2, size * 0.6, size * 0.6);
  p.setPen(QPen(Qt::black, std::max(1, size / 16)));
  switch (command) {
    case kToolLine:
      p.drawLine(r.bottomLeft(), r.topRight());
      break;
    case kToolHollowRectangle:
      p.drawRect(r);
      break;
    case kToolFilledRectangle:
      p.setBrush(Qt::black);
      p.drawRect(r);
      break;
    case kToolHollowEllipse:
      p.drawEllipse(r);
      break;
    case kToolFilledEllipse:
      p.setBrush(Qt::black);
      p.drawEllipse(r);
      break;
    default: {
      QFont font = p.font();
      font.setPixelSize(std::max(8, size / 2));
      p.setFont(font);
      p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, tip.left(1));
    }
  }
  p.end();
  return QIcon(QPixmap::fromImage(image));
}

}  // namespace

ToolbarRow ToolbarRowFor(int dpi) {
  if (dpi < 120) return {4000, 4006, 25, 19, 4020};
  if (dpi < 144) return {4001, 4007, 32, 24, 4021};
  if (dpi < 192) return {4002, 4009, 38, 29, 4022};
  return {4003, 4011, 50, 38, 4023};
}

namespace {

void SubstituteFonts() {
  // The board's text font is not on a Linux desktop: the Chinese text falls
  // back to the font family the packages install, not to one that lacks
  // the glyphs. Once per process; a system that has the font keeps it.
  static const bool done = [] {
    QFont::insertSubstitution(QString::fromUtf8("微软雅黑"), "WenQuanYi Micro Hei");
    return true;
  }();
  (void)done;
}

}  // namespace

CDrawFrame::CDrawFrame(QWidget* host) : QMainWindow(host, Qt::Window) {
  SubstituteFonts();
  setObjectName("slateFrame");
  setWindowTitle("电子白板");
  m_view = new CDrawView(this);
  setCentralWidget(m_view);
  buildToolbars();
  AddLiveFrame(this);
}

CDrawFrame::~CDrawFrame() { RemoveLiveFrame(this); }

int CDrawFrame::Dpi() const {
  const QVariant forced = property("slateDpi");
  if (forced.isValid() && forced.toInt() > 0) return forced.toInt();
  const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  const int dpi = s ? int(s->logicalDotsPerInchY() + 0.5) : 0;
  return dpi > 0 ? dpi : 96;
}

QAction* CDrawFrame::addCommand(QToolBar* bar, int command, const char* tip, bool checkable) {
  QAction* action = bar->addAction(QString::fromUtf8(tip));
  action->setToolTip(QString::fromUtf8(tip));
  action->setData(command);
  action->setCheckable(checkable);
  m_commands[command] = action;
  return action;
}

void CDrawFrame::buildToolbars() {
  m_drawing = addToolBar("电子白板工具栏");
  m_drawing->setObjectName("slateDrawingToolbar");
  m_drawing->setMovable(false);
  m_drawing->setFloatable(false);
  m_drawing->toggleViewAction()->setEnabled(false);
  m_drawing->setContextMenuPolicy(Qt::PreventContextMenu);
  struct Button {
    int command;
    const char* tip;
  };
  const Button tools[] = {{kToolPointer, "指示器"},
                          {0, nullptr},
                          {kToolSelect, "选择"},
                          {kToolEraser, "擦除"},
                          {0, nullptr},
                          {kToolPen, "笔"},
                          {kToolLine, "线"},
                          {kToolHollowRectangle, "空心矩形"},
                          {kToolFilledRectangle, "实心矩形"},
                          {kToolHollowEllipse, "空心圆形"},
                          {kToolFilledEllipse, "实心圆形"},
                          {kToolText, "字体"},
                          {0, nullptr}};
  for (const Button& b : tools) {
    if (!b.tip) {
      m_drawing->addSeparator();
      continue;
    }
    QAction* a = addCommand(m_drawing, b.command, b.tip, true);
    QObject::connect(a, &QAction::triggered, this, [this, c = b.command] { m_view->SelectTool(c); });
  }
  QAction* thumbnails = addCommand(m_drawing, kThumbnails, "缩略图", false);
  QObject::connect(thumbnails, &QAction::triggered, this, [this] { ToggleThumbnails(); });

  m_colour = MakeBox("slateColourBox", 80);
  m_colour->setIconSize(QSize(40, 14));
  m_colour->setToolTip("颜色类型");
  m_colour->setItemDelegate(new SwatchDelegate(true, m_colour));
  for (uint32_t c : kColours) m_colour->addItem(Swatch(true, c), QString::number(c), c);
  m_width = MakeBox("slateWidthBox", 80);
  m_width->setIconSize(QSize(40, 14));
  m_width->setToolTip("线的类型");
  m_width->setItemDelegate(new SwatchDelegate(false, m_width));
  for (int w = 1; w <= 9; ++w) m_width->addItem(Swatch(false, uint32_t(w)), QString::number(w), w);
  m_zoom = MakeBox("slateZoomBox", 80);
  m_zoom->setToolTip("放大缩小");
  for (const char* z : kZooms) m_zoom->addItem(z);
  m_zoom->setCurrentIndex(3);
  m_page = MakeBox("slatePageBox", 80);
  m_page->setToolTip("文件页数");
  m_colour->setCurrentIndex(0);
  m_width->setCurrentIndex(0);
  for (QComboBox* box : {m_colour, m_width, m_zoom, m_page}) m_drawing->addWidget(box);
  // The user's choices only: what the exports select says nothing.
  QObject::connect(m_colour, &QComboBox::activated, this,
                   [this](int i) { m_view->OnColour(m_colour->itemData(i).toUInt()); });
  QObject::connect(m_width, &QComboBox::activated, this,
                   [this](int i) { m_view->OnWidth(m_width->itemData(i).toInt()); });
  QObject::connect(m_zoom, &QComboBox::activated, this, [](int i) { SendToHost(kSlateZoom, i, 0); });
  QObject::connect(m_page, &QComboBox::activated, this, [](int i) { SendToHost(kSlateGotoPage, i + 1, 0); });

  m_document = new QToolBar("OFFICE文档工具栏", this);
  m_document->setObjectName("slateDocumentToolbar");
  addToolBar(Qt::BottomToolBarArea, m_document);
  m_document->setMovable(false);
  m_document->setFloatable(false);
  m_document->toggleViewAction()->setEnabled(false);
  m_document->setContextMenuPolicy(Qt::PreventContextMenu);
  const Button documents[] = {{32841, "打开文档"},
                              {32826, "打开PowerPoint文档"},
                              {32825, "打开WORD文档"},
                              {32842, "截图"},
                              {0, nullptr},
                              {32843, "粘贴"},
                              {32831, "上一页"},
                              {32830, "下一页"},
                              {32832, "关闭"}};
  const std::map<int, int> messages = {{32842, kSlateCapture},        {32843, kSlatePaste},
                                       {32841, kSlateOpenDocument},   {32825, kSlateOpenWord},
                                       {32826, kSlateOpenPowerPoint}, {32830, kSlateNextPage},
                                       {32831, kSlatePrevPage},       {32832, kSlateCloseDocument}};
  for (const Button& b : documents) {
    if (!b.tip) {
      m_document->addSeparator();
      continue;
    }
    QAction* a = addCommand(m_document, b.command, b.tip, false);
    QObject::connect(a, &QAction::triggered, this, [m = messages.at(b.command)] { SendToHost(m, 0, 0); });
  }
  m_status = new QLineEdit;
  m_status->setObjectName("slateStatusEdit");
  m_status->setFixedWidth(350);
  m_status->setReadOnly(true);
  m_document->addWidget(m_status);
  drawToolbarPictures();
  MarkTool(m_view->Board().ActiveTool());
}

void CDrawFrame::drawToolbarPictures() {
  m_row = ToolbarRowFor(Dpi());
  m_drawing->setIconSize(QSize(m_row.drawingButton, m_row.drawingButton));
  m_document->setIconSize(QSize(m_row.documentButton, m_row.documentButton));
  for (auto& [command, action] : m_commands) {
    const bool onDocument = action->parent() == m_document || m_document->actions().contains(action);
    action->setIcon(
        DrawnIcon(command, action->toolTip(), onDocument ? m_row.documentButton : m_row.drawingButton));
  }
  setProperty("slateDrawingRow", m_row.drawing);
  setProperty("slateDocumentRow", m_row.document);
  setProperty("slatePointerRow", m_row.pointer);
}

void CDrawFrame::MarkTool(int command) {
  for (auto& [id, action] : m_commands)
    if (action->isCheckable()) action->setChecked(id == command);
}

void CDrawFrame::ShowStatusText(const QString& text) {
  if (m_status->text() != text) m_status->setText(text);
}

void CDrawFrame::SelectZoom100() { m_zoom->setCurrentIndex(3); }

void CDrawFrame::SetPageCount(int count) {
  m_page->clear();
  for (int i = 1; i <= count; ++i) m_page->addItem(QString("%1/%2").arg(i).arg(count));
  m_page->setCurrentIndex(-1);
}

void CDrawFrame::SelectPage(int page) {
  if (page >= 1 && page <= m_page->count()) m_page->setCurrentIndex(page - 1);
}

void CDrawFrame::ensurePane() {
  if (m_pane) return;
  m_pane = new QDockWidget("缩略图", this);
  m_pane->setObjectName("slateThumbnailPane");
  m_thumbnails = new QListWidget(m_pane);
  m_thumbnails->setObjectName("slateThumbnails");
  m_thumbnails->setViewMode(QListView::IconMode);
  m_thumbnails->setIconSize(QSize(96, 96));
  m_thumbnails->setResizeMode(QListView::Adjust);
  m_pane->setWidget(m_thumbnails);
  m_pane->resize(150, 150);
  addDockWidget(Qt::RightDockWidgetArea, m_pane);
  QObject::connect(m_thumbnails, &QListWidget::itemClicked, this, [](QListWidgetItem* item) {
    SendToHost(kSlateThumbnailClicked, item->data(Qt::UserRole).toInt(), 0);
  });
  QObject::connect(m_pane, &QDockWidget::visibilityChanged, this, [this](bool visible) {
    if (!visible && m_pane->isHidden()) m_thumbnailsShown = false;
  });
  m_pane->hide();
}

void CDrawFrame::ShowThumbnails(bool show) {
  if (show && !m_thumbnailsShown) {
    ensurePane();
    m_pane->show();
    m_thumbnailsShown = true;
  } else if (!show && m_thumbnailsShown) {
    m_thumbnails->clear();
    m_pane->hide();
    m_thumbnailsShown = false;
  }
}

void CDrawFrame::ToggleThumbnails() {
  if (m_thumbnailsShown) {
    // Closed from the toolbar, the pane keeps its pictures.
    m_pane->hide();
    m_thumbnailsShown = false;
  } else {
    ShowThumbnails(true);
  }
}

void CDrawFrame::AddThumbnail(int page) {
  if (page == -1) {
    if (m_thumbnails) m_thumbnails->clear();
    return;
  }
  QString folder = m_pageFolder;
  if (folder.isEmpty()) {
    Dl_info info{};
    // The library's own folder, as the pictures' writer expects it.
    if (dladdr(reinterpret_cast<void*>(&ToolbarRowFor), &info) && info.dli_fname)
      folder = QString::fromStdString(std::filesystem::path(info.dli_fname).parent_path().string());
  }
  const QString file = folder + "/tmp/" + QString::number(page) + ".jpg";
  QImage picture;
  if (!picture.load(file)) return;
  ensurePane();
  auto* item = new QListWidgetItem(
      QIcon(QPixmap::fromImage(picture.scaled(96, 96, Qt::IgnoreAspectRatio, Qt::SmoothTransformation))),
      QString("第%1页").arg(page));
  // The page the picture shows, for its label and its click.
  item->setData(Qt::UserRole, page);
  m_thumbnails->addItem(item);
}

bool CDrawFrame::event(QEvent* e) {
  if (e->type() == SlateHostEvent::kType) {
    auto* message = static_cast<SlateHostEvent*>(e);
    if (message->message == kSlateShowThumbnails) {
      ShowThumbnails(message->wParam != 0);
      message->result = 1;
    } else if (message->message == kSlateReshow) {
      hide();
      showMaximized();
      message->result = 1;
    }
    return true;
  }
  if (e->type() == QEvent::DynamicPropertyChange &&
      static_cast<QDynamicPropertyChangeEvent*>(e)->propertyName() == "slateDpi" && m_drawing)
    drawToolbarPictures();
  return QMainWindow::event(e);
}

void CDrawFrame::closeEvent(QCloseEvent* e) {
  // The whiteboard lives as long as the host: closing only hides it.
  e->ignore();
  hide();
}

}  // namespace slate
