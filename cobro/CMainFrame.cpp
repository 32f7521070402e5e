#include "cobro/CMainFrame.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QToolBar>

#include "cobro/CCobroView.h"
#include "cobro/CTabView.h"
#include "cobro/CTabWnd.h"
#include "cobro/CobroFrames.h"
#include "cobro/sync/CobroSyncRecord.h"
#include "kernel/CZqKernel_String.h"

namespace {

std::function<int()>& dpiSource() {
  static std::function<int()> source;
  return source;
}

// The toolbar's pictures, drawn for the row's button size.
QPixmap toolbarImage(int command, int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = size, m = s * 0.18, w = std::max<qreal>(1.5, s / 11);
  p.setPen(QPen(QColor(30, 90, 160), w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  QPainterPath path;
  switch (command) {
    case CMainFrame::kBack:
    case CMainFrame::kForward: {
      const bool back = command == CMainFrame::kBack;
      const qreal tip = back ? m : s - m, tail = back ? s - m : m, head = back ? s * 0.45 : s * 0.55;
      p.setBrush(QColor(60, 150, 60));
      p.setPen(QPen(QColor(30, 100, 30), w / 2));
      path.moveTo(tip, s / 2);
      path.lineTo(head, m);
      path.lineTo(head, s * 0.36);
      path.lineTo(tail, s * 0.36);
      path.lineTo(tail, s * 0.64);
      path.lineTo(head, s * 0.64);
      path.lineTo(head, s - m);
      path.closeSubpath();
      p.drawPath(path);
      break;
    }
    case CMainFrame::kStop:
      p.setBrush(QColor(200, 40, 40));
      p.setPen(Qt::NoPen);
      p.drawEllipse(QRectF(m / 2, m / 2, s - m, s - m));
      p.setPen(QPen(Qt::white, w * 1.3, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(s * 0.35, s * 0.35), QPointF(s * 0.65, s * 0.65));
      p.drawLine(QPointF(s * 0.65, s * 0.35), QPointF(s * 0.35, s * 0.65));
      break;
    case CMainFrame::kRefresh: {
      const QRectF ring(m, m, s - 2 * m, s - 2 * m);
      p.drawArc(ring, 60 * 16, 300 * 16);
      const QPointF end(ring.center().x() + ring.width() / 2 * 0.5, ring.top() + ring.height() * 0.067);
      p.setBrush(QColor(30, 90, 160));
      QPolygonF arrow{end + QPointF(-s * 0.02, -s * 0.14), end + QPointF(s * 0.16, s * 0.02),
                      end + QPointF(-s * 0.06, s * 0.12)};
      p.drawPolygon(arrow);
      break;
    }
    default: {  // open an address: a globe
      const QRectF globe(m / 1.5, m / 1.5, s - m * 1.33, s - m * 1.33);
      p.setBrush(QColor(220, 235, 250));
      p.drawEllipse(globe);
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(globe.adjusted(globe.width() * 0.3, 0, -globe.width() * 0.3, 0));
      p.drawLine(QPointF(globe.left(), globe.center().y()), QPointF(globe.right(), globe.center().y()));
      break;
    }
  }
  return pixmap;
}

struct ToolbarButton {
  int command;
  const char* text;
};
constexpr ToolbarButton kStandardButtons[] = {{CMainFrame::kOpenAddress, "打开网址"},
                                              {CMainFrame::kBack, "向后"},
                                              {CMainFrame::kForward, "向前"},
                                              {CMainFrame::kStop, "停止"},
                                              {CMainFrame::kRefresh, "刷新"}};
constexpr const char* kTextSizeItems[] = {"最大", "较大", "中等", "较小", "最小"};

}  // namespace

QString CMainFrame::FileFilters() {
  return QStringLiteral("网页文件(*.html,*.htm,*.jsp,*.asp) (*.html *.htm *.jsp *.asp);;所有文件(*.*) (*)");
}

void CMainFrame::SetDpiSource(std::function<int()> dpi) { dpiSource() = std::move(dpi); }

int CMainFrame::ScreenDpi() {
  if (dpiSource()) return dpiSource()();
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? qRound(screen->logicalDotsPerInchY()) : 96;
}

CMainFrame::CMainFrame(QWidget* owner) : QMainWindow(owner, Qt::Window | Qt::FramelessWindowHint) {
  setWindowTitle(QStringLiteral("协同浏览"));
  setAttribute(Qt::WA_DeleteOnClose, false);
  m_chooser = [](QWidget* parent, const QString& filters) {
    return QFileDialog::getOpenFileName(parent, QString(), QString(), filters);
  };
  buildBars();
  m_tabView = new CTabView(*this, this);
  setCentralWidget(m_tabView);
  cobro::AddFrame(this);
  hide();
}

CMainFrame::~CMainFrame() {
  // First: nothing may be posted to the frame from now on.
  cobro::RemoveFrame(this);
}

void CMainFrame::buildBars() {
  m_toolbarRow = cobro::ToolbarRow(ScreenDpi());
  const int size = cobro::ToolbarButtonSize(m_toolbarRow);

  m_addressBar = new QToolBar(QStringLiteral("Address"), this);
  m_addressBar->setObjectName(QStringLiteral("Address"));
  m_addressBar->setMovable(false);
  m_addressBox = new QComboBox(m_addressBar);
  m_addressBox->setEditable(true);
  m_addressBox->setInsertPolicy(QComboBox::NoInsert);
  m_addressBox->setFixedWidth(kAddressWidth);
  m_addressEdit = m_addressBox->lineEdit();
  // The box hands its keys to its edit directly (past any event filter);
  // the edit reports Enter, and Enter always opens a new page.
  connect(m_addressEdit, &QLineEdit::returnPressed, this, [this] { OpenAddress(); });
  m_addressBar->addWidget(m_addressBox);
  addToolBar(Qt::TopToolBarArea, m_addressBar);

  m_standard = new QToolBar(QStringLiteral("Standard"), this);
  m_standard->setObjectName(QStringLiteral("Standard"));
  m_standard->setMovable(false);
  m_standard->setIconSize(QSize(size, size));
  for (const ToolbarButton& button : kStandardButtons) {
    QAction* action =
        m_standard->addAction(QIcon(toolbarImage(button.command, size)), QString::fromUtf8(button.text));
    action->setData(button.command);
    connect(action, &QAction::triggered, this, [this, id = button.command] { RunCommand(id); });
  }
  addToolBar(Qt::TopToolBarArea, m_standard);
}

void CMainFrame::SetHost(CobroSyncCallback callback, intptr_t user, std::string senderName) {
  m_callback = callback;
  m_user = user;
  m_sync = CobroFrameSync(std::move(senderName));
}

CTabWnd* CMainFrame::Tabs() const { return m_tabView->Tabs(); }

CCobroView* CMainFrame::NewUserPage() {
  const std::vector<int32_t> live = Tabs()->PageIds();
  return m_tabView->NewPage(m_sync.NewPageId(live), m_sync.SenderName(), true);
}

void CMainFrame::OpenAddress() {
  const QString text = m_addressEdit->text().trimmed();
  if (text.isEmpty()) return;
  if (CCobroView* page = NewUserPage()) page->setUrl(QUrl::fromUserInput(text));
}

void CMainFrame::OpenFavorite(const QString& url) {
  if (url.isEmpty()) return;
  m_addressEdit->setText(url);
  if (CCobroView* page = m_tabView->PageAt(-1)) {
    page->Sync().UserCommand();
    page->setUrl(QUrl::fromUserInput(url));
  } else {
    OpenAddress();
  }
}

int CMainFrame::Navigate(int32_t pageId, const std::string& urlAnsi) {
  const std::vector<int32_t> ids = Tabs()->PageIds();
  std::string why;
  const auto route = CobroFrameSync::Route(pageId, urlAnsi, ids, &why);
  if (!route) {
    cobro::Log("received navigation dropped: %s", why.c_str());
    return 1;
  }
  const QUrl url(QString::fromStdString(CZqKernel_String::Ansi2UTF8Lossy(route->url)), QUrl::StrictMode);
  if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
    cobro::Log("received navigation dropped: URL not valid");
    return 1;
  }
  CCobroView* page =
      route->index ? m_tabView->PageAt(int(*route->index)) : m_tabView->NewPage(pageId, {}, false);
  if (page) page->NavigateReceived(url);
  return 1;
}

void CMainFrame::PageNavigateComplete(CCobroView& page, const QUrl& url) {
  const QByteArray location = url.toEncoded();
  if (auto record =
          page.Sync().NavigationCompleted(std::string_view(location.constData(), location.size()))) {
    if (m_callback) m_callback(m_user, this, record->data(), static_cast<int>(record->size()));
  } else if (page.Sync().LastTooLong()) {
    cobro::Log("navigation of %d bytes not shared: its record would pass 1000 bytes", int(location.size()));
  }
  m_addressEdit->setText(url.toString());
}

void CMainFrame::RunCommand(int id) {
  CCobroView* page = m_tabView->PageAt(-1);
  const int level = cobro::TextSizeLevelOf(id);
  if (level >= 0) {
    if (page) page->SetTextSizeLevel(level);
    return;
  }
  switch (id) {
    case kOpenAddress:
      OpenAddress();
      return;
    case kOpenFile:
      openFile();
      return;
    case kTextSizeMenu:
      showTextSizeMenu();
      return;
    case kFavorites:
    case kHistory:
      return;  // the frame makes neither bar
    default:
      break;
  }
  if (!page) return;
  switch (id) {
    case kBack:
      page->Sync().UserCommand();
      page->back();
      break;
    case kForward:
      page->Sync().UserCommand();
      page->forward();
      break;
    case kStop:
      page->stop();
      break;
    case kRefresh:
      page->reload();
      break;
    case kHome:
      page->Sync().UserCommand();
      page->setUrl(QUrl(QString::fromLatin1(kBlankPage)));
      break;
    case kSearch:
      page->setUrl(QUrl(QString::fromLatin1(kBlankPage)));
      break;
    default:
      break;
  }
}

void CMainFrame::showTextSizeMenu() {
  CCobroView* page = m_tabView->PageAt(-1);
  if (!page) return;
  auto* menu = new QMenu(QStringLiteral("子体"), this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (int i = 0; i < cobro::kTextSizeLevels; ++i) {
    QAction* item = menu->addAction(QString::fromUtf8(kTextSizeItems[i]));
    item->setCheckable(true);
    item->setChecked(i == cobro::kTextSizeLevels - 1 - page->TextSizeLevel());
    connect(item, &QAction::triggered, this, [this, id = kTextSizeLargest + i] { RunCommand(id); });
  }
  m_textSizeMenu = menu;
  menu->popup(m_standard->mapToGlobal(QPoint(0, m_standard->height() + 1)));
}

void CMainFrame::openFile() {
  const QString path = m_chooser ? m_chooser(this, FileFilters()) : QString();
  if (path.isEmpty()) return;
  m_addressEdit->setText(path);
  OpenAddress();
}
