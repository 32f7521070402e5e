#include "client/content/CFlowTextDlg.h"

#include <QFontMetrics>
#include <QPainter>
#include <utility>

#include "client/controls/CBannerStatic.h"

namespace {

// 263 x 14 dialog units, the banner 263 x 13, in the dialog font.
QSize DialogUnits(const QFont& font, int x, int y) {
  const QFontMetrics m(font);
  return {x * m.averageCharWidth() / 4, y * m.height() / 8};
}

// The banner's speed for a factor; a factor whose speed the banner would
// not take stays out of its range rather than wrapping.
int BannerSpeed(int factor) {
  const int64_t speed = int64_t(factor) * 100;
  return speed > 1000 || speed < -1000 ? 1001 : int(speed);
}

}  // namespace

std::optional<InstantNotice> CFlowTextDlg::Checked(const InstantNotice& notice) {
  if (notice.duration < 0) return std::nullopt;
  InstantNotice n = notice;
  if (n.duration > kMaxDurationSeconds) n.duration = kMaxDurationSeconds;
  return n;
}

CFlowTextDlg::CFlowTextDlg(Placement placement)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), m_placement(std::move(placement)) {
  setObjectName("279");
  // No caption shows it; the title names the window to the desktop.
  setWindowTitle("即时公告");
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_ShowWithoutActivating);
  resize(DialogUnits(font(), 263, 14));
  m_banner = new CBannerStatic(this);
  m_banner->setObjectName("1213");
  m_banner->setGeometry(QRect(QPoint(0, 0), DialogUnits(font(), 263, 13)));
  m_closeTimer.setSingleShot(true);
  connect(&m_closeTimer, &QTimer::timeout, this, &QWidget::close);
  move(0, 0);
}

CFlowTextDlg::~CFlowTextDlg() { forget(); }

void CFlowTextDlg::forget() {
  // At the close itself, so a window that is replaced never clears the flag
  // of the one that follows it.
  if (auto setShown = std::exchange(m_placement.setShown, nullptr)) setShown(false);
}

void CFlowTextDlg::closeEvent(QCloseEvent* event) {
  forget();
  m_closeTimer.stop();
  m_banner->SetSpeed(0);
  QWidget::closeEvent(event);
}

void CFlowTextDlg::Open() {
  m_closeTimer.start(m_duration * 1000);
  ApplyPosition(m_position);
  m_banner->SetBkColor(m_background);
  m_banner->SetSpeed(BannerSpeed(m_speed));
  m_banner->AddText(m_text, m_textColour & CTextPiece::kColourMask);
  show();
}

void CFlowTextDlg::ApplyPosition(int p) {
  if (m_placement.setShown) m_placement.setShown(true);
  // Both taken before the window moves.
  const QRect banner(m_banner->mapToGlobal(QPoint(0, 0)), m_banner->size());
  const QRect statusBar = m_placement.statusBar ? m_placement.statusBar() : QRect();
  switch (p) {
    case 2:
      setGeometry(statusBar.x() + statusBar.width() - (banner.x() + banner.width()), statusBar.y(),
                  statusBar.width(), statusBar.height());
      break;
    case 1: {
      QRect placed = geometry();
      placed.moveCenter((m_placement.owner ? m_placement.owner() : QRect()).center());
      move(placed.topLeft());
      break;
    }
    case 0:
      setGeometry(400, 0, banner.x() + banner.width(), 20);
      break;
    default:
      break;
  }
}

void CFlowTextDlg::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Qt::white); }
