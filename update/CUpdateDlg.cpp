#include "update/CUpdateDlg.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "update/UpdateEngine.h"

namespace {

const char kNext[] = "下一步(&N)";
const char kUpdate[] = "更新(&U)";
const char kDone[] = "完成(&O)";

// The product picture on the left: drawn, so the updater needs no file.
QPixmap productPicture(QSize size) {
  QPixmap pixmap(size);
  QPainter p(&pixmap);
  QLinearGradient g(0, 0, 0, size.height());
  g.setColorAt(0, QColor(0x1f, 0x5f, 0xa8));
  g.setColorAt(1, QColor(0x0b, 0x2a, 0x55));
  p.fillRect(pixmap.rect(), g);
  p.setPen(QColor(255, 255, 255, 40));
  for (int r = size.width() / 3; r < size.width() * 2; r += size.width() / 5)
    p.drawEllipse(QPoint(size.width() / 2, size.height() * 2 / 5), r, r);
  p.setPen(Qt::white);
  QFont title = p.font();
  title.setPointSizeF(title.pointSizeF() * 2);
  title.setBold(true);
  p.setFont(title);
  p.drawText(QRect(0, size.height() / 3 - 20, size.width(), 40), Qt::AlignCenter, "Tandora");
  QFont sub = p.font();
  sub.setPointSizeF(sub.pointSizeF() / 2);
  sub.setBold(false);
  p.setFont(sub);
  p.drawText(QRect(0, size.height() / 3 + 20, size.width(), 24), Qt::AlignCenter,
             QString::fromUtf8("视频会议系统"));
  return pixmap;
}

}  // namespace

CUpdateDlg::CUpdateDlg(UpdateEngine& engine, QWidget* parent)
    : QDialog(parent), m_engine(engine), m_ask(AskWithBox) {
  setWindowTitle(QString::fromUtf8("Tandora 升级程序"));
  // Laid out in dialog units: a quarter of the average character width
  // across, an eighth of the line height down.
  const QFontMetrics fm(font());
  const double ux = fm.averageCharWidth() / 4.0, uy = fm.height() / 8.0;
  auto at = [ux, uy](int x, int y, int w, int h) {
    return QRect(qRound(x * ux), qRound(y * uy), qRound(w * ux), qRound(h * uy));
  };
  setFixedSize(at(0, 0, 298, 185).size());

  auto* picture = new QLabel(this);
  picture->setGeometry(at(0, 0, 112, 185));
  picture->setPixmap(productPicture(picture->size()));
  auto* thanks = new QLabel(QString::fromUtf8("感谢使用Tandora视频会议系统！"), this);
  thanks->setGeometry(at(119, 9, 170, 12));
  auto* installed = new QLabel(QString::fromUtf8("以下产品安装在您的系统上："), this);
  installed->setGeometry(at(119, 26, 170, 12));
  m_list = new QListWidget(this);
  m_list->setGeometry(at(119, 43, 170, 82));
  m_list->addItem(QString::fromStdString(m_engine.ListLine()));
  m_progress = new QProgressBar(this);
  m_progress->setGeometry(at(119, 132, 170, 7));
  m_progress->setRange(0, 100);
  m_progress->setValue(0);
  m_progress->setTextVisible(false);
  m_status = new QLabel(this);
  m_status->setGeometry(at(119, 143, 170, 12));
  setStatus(QString::fromUtf8("点击下一步查看可用的更新"));
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  line->setGeometry(at(119, 157, 170, 2));
  m_default = new QPushButton(QString::fromUtf8(kNext), this);
  m_default->setGeometry(at(120, 166, 50, 14));
  m_default->setDefault(true);
  m_reinstall = new QPushButton(QString::fromUtf8("重新下载"), this);
  m_reinstall->setGeometry(at(181, 166, 50, 14));
  m_cancel = new QPushButton(QString::fromUtf8("取消(&C)"), this);
  m_cancel->setGeometry(at(239, 166, 50, 14));

  m_progressTimer = new QTimer(this);
  m_progressTimer->setInterval(50);
  connect(m_progressTimer, &QTimer::timeout, this, [this] { m_progress->setValue(m_engine.Percent()); });
  connect(m_default, &QPushButton::clicked, this, &CUpdateDlg::onDefault);
  connect(m_reinstall, &QPushButton::clicked, this, &CUpdateDlg::onReinstall);
  connect(m_cancel, &QPushButton::clicked, this, &CUpdateDlg::reject);

  m_engine.SetStatusSink([this](const std::string& text) {
    QMetaObject::invokeMethod(
        this, [this, t = QString::fromStdString(text)] { setStatus(t); }, Qt::QueuedConnection);
  });
}

CUpdateDlg::~CUpdateDlg() {
  if (m_worker.joinable()) {
    m_engine.Cancel();
    m_worker.join();
  }
  m_engine.SetStatusSink({});
}

QMessageBox::StandardButton CUpdateDlg::AskWithBox(QMessageBox::Icon icon, const QString& caption,
                                                   const QString& text,
                                                   QMessageBox::StandardButtons buttons) {
  QMessageBox box(icon, caption, text, buttons, QApplication::activeWindow());
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString CUpdateDlg::StatusText() const { return m_statusText; }
QString CUpdateDlg::ListLine() const { return m_list->count() ? m_list->item(0)->text() : QString(); }
int CUpdateDlg::Progress() const { return m_progress->value(); }

void CUpdateDlg::setStatus(const QString& text) {
  if (m_closing) return;
  // One line: what does not fit is cut at the end, and the whole text is
  // the tooltip.
  m_statusText = text;
  m_status->setText(m_status->fontMetrics().elidedText(text, Qt::ElideRight, m_status->width()));
  m_status->setToolTip(text);
}

void CUpdateDlg::setBusy(bool busy) {
  m_default->setEnabled(!busy && m_defaultEnabled);
  m_reinstall->setEnabled(!busy);
  if (busy) {
    m_progressTimer->start();
  } else {
    m_progressTimer->stop();
    m_progress->setValue(m_engine.Percent());
  }
}

void CUpdateDlg::showFailure(const std::string& message) {
  if (!message.empty())
    m_ask(QMessageBox::Critical, QString::fromUtf8("提示"), QString::fromStdString(message), QMessageBox::Ok);
}

void CUpdateDlg::runOnWorker(std::function<void()> work) {
  finishWorker();
  setBusy(true);
  m_worker = std::thread(std::move(work));
}

void CUpdateDlg::finishWorker() {
  if (m_worker.joinable()) m_worker.join();
}

void CUpdateDlg::onDefault() {
  const QString caption = m_default->text();
  if (caption == QString::fromUtf8(kUpdate)) return startInstall();
  if (caption == QString::fromUtf8(kDone)) {
    std::string error;
    m_restarted = m_engine.Restart(&error);
    if (!m_restarted) showFailure("升级失败，请随后再试 (" + error + ")");
    accept();
    return;
  }
  startCheck(false);
}

void CUpdateDlg::onReinstall() { startCheck(true); }

void CUpdateDlg::startCheck(bool thenInstall) {
  runOnWorker([this, thenInstall] {
    const UpdateEngine::Outcome o = m_engine.Check();
    QMetaObject::invokeMethod(
        this,
        [this, o, thenInstall] {
          if (m_closing) return;
          finishWorker();
          setBusy(false);
          switch (o.result) {
            case UpdateEngine::Result::kNewer:
              if (thenInstall) return startInstall();
              m_default->setText(QString::fromUtf8(kUpdate));
              return;
            case UpdateEngine::Result::kUpToDate:
              if (thenInstall) return startInstall();
              m_defaultEnabled = false;
              m_default->setEnabled(false);
              return;
            case UpdateEngine::Result::kFailed:
              return showFailure(o.message);
            default:
              return;
          }
        },
        Qt::QueuedConnection);
  });
}

void CUpdateDlg::startInstall() {
  bool stop = false;
  if (m_engine.Product().Find()) {
    const QString text =
        QString::fromStdString(m_engine.ProductName()) +
        QString::fromUtf8("已在运行！\n请先关闭程序才能进行更新！\n如果选择确定将强行关闭程序！");
    stop = m_ask(QMessageBox::Warning, QString::fromUtf8("提示"), text,
                 QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  runOnWorker([this, stop] {
    const UpdateEngine::Outcome o = m_engine.Install(stop);
    QMetaObject::invokeMethod(
        this,
        [this, o] {
          QApplication::restoreOverrideCursor();
          if (m_closing) return;
          finishWorker();
          setBusy(false);
          if (o.result == UpdateEngine::Result::kInstalled) {
            m_list->item(0)->setText(QString::fromStdString(m_engine.ListLine()));
            m_default->setText(QString::fromUtf8(kDone));
          } else if (o.result == UpdateEngine::Result::kFailed) {
            showFailure(o.message);
          }
        },
        Qt::QueuedConnection);
  });
}

void CUpdateDlg::reject() {
  // A running step ends first, so that nothing is replaced after the
  // window has gone.
  m_closing = true;
  if (m_worker.joinable()) {
    m_engine.Cancel();
    m_worker.join();
  }
  m_progressTimer->stop();
  QDialog::reject();
}
