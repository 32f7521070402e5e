#include "client/shell/CRoomDialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "client/settings/CClientSettings.h"
#include "client/shell/CSmallDialogs.h"
#include "client/shell/rules/RoomRules.h"
#include "client/shell/rules/StartupRules.h"
#include "ui/Prompter.h"

namespace {

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

QPushButton* Button(const char* text, const char* id, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(id);
  b->setAutoDefault(false);
  return b;
}

QHBoxLayout* Row(std::initializer_list<QWidget*> widgets) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  for (QWidget* w : widgets) row->addWidget(w);
  return row;
}

}  // namespace

// --- CShareList ----------------------------------------------------------------

CShareList::CShareList(const QStringList& headers, std::vector<double> shares, QWidget* parent)
    : QTableWidget(0, static_cast<int>(headers.size()), parent), m_shares(std::move(shares)) {
  setHorizontalHeaderLabels(headers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(true);
  verticalHeader()->hide();
  horizontalHeader()->setStretchLastSection(false);
}

void CShareList::SetRows(const std::vector<std::array<std::string, 3>>& rows) {
  clearContents();
  setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < rowCount(); ++r)
    for (int c = 0; c < 3 && c < columnCount(); ++c)
      setItem(r, c, new QTableWidgetItem(Q(rows[static_cast<size_t>(r)][static_cast<size_t>(c)])));
}

int CShareList::Selected() const {
  const QList<QTableWidgetItem*> items = selectedItems();
  return items.isEmpty() ? -1 : items.front()->row();
}

void CShareList::resizeEvent(QResizeEvent* event) {
  QTableWidget::resizeEvent(event);
  const int width = viewport()->width();
  for (size_t c = 0; c < m_shares.size() && static_cast<int>(c) < columnCount(); ++c)
    setColumnWidth(static_cast<int>(c), static_cast<int>(width * m_shares[c]));
}

// --- CSlaveDIZDlg --------------------------------------------------------------

CSlaveDIZDlg::CSlaveDIZDlg(RoomHost& host, QWidget* parent) : QDialog(parent), m_host(host) {
  setObjectName("278");
  setWindowTitle("请选择服务器");
  m_list = new CShareList({"服务器IP", "服务器描述", "人数"}, {0.2618, 0.4347, 0.2608}, this);
  m_list->setObjectName("1212");
  std::vector<std::array<std::string, 3>> rows;
  for (const SlaveDizEntry& s : m_host.Slaves()) rows.push_back(roomrules::SlaveRow(s));
  m_list->SetRows(rows);
  m_choose = Button("选择服务器", "1148", this);
  m_cancel = Button("取消", "1149", this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_list);
  layout->addLayout(Row({m_choose, m_cancel}));
  connect(m_choose, &QPushButton::clicked, this, [this] { OnChoose(); });
  connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
  resize(520, 300);
}

CSlaveDIZDlg::~CSlaveDIZDlg() { m_probe.Join(); }

void CSlaveDIZDlg::enableButtons(bool on) {
  m_choose->setEnabled(on);
  m_cancel->setEnabled(on);
  m_list->setEnabled(on);
}

void CSlaveDIZDlg::OnChoose() {
  if (Probing()) return;
  const int row = m_list->Selected();
  const std::vector<SlaveDizEntry> slaves = m_host.Slaves();
  if (row < 0 || row >= static_cast<int>(slaves.size())) {
    m_host.Prompter().Inform(roomrules::kCaption, roomrules::kNoServerText);
    return;
  }
  const std::string address = slaves[static_cast<size_t>(row)].address;
  m_host.ChooseSlave(address);
  // The probe may take the transport's whole connect time-out: the window
  // goes on meanwhile, with the buttons off until the outcome.
  m_probe.Join();
  enableButtons(false);
  m_probeDone = false;
  QPointer<CSlaveDIZDlg> self(this);
  m_probe.Start([this, self, address](sys::WorkerThread&) {
    const bool established = m_host.ProbeSlave(address);
    m_probeDone = true;
    // The dialog joins this thread before it goes, so `self` is checked on
    // the window thread only.
    QMetaObject::invokeMethod(
        this,
        [self, address, established] {
          if (self) self->onProbed(address, established);
        },
        Qt::QueuedConnection);
  });
}

void CSlaveDIZDlg::onProbed(const std::string& address, bool established) {
  m_probe.Join();
  enableButtons(true);
  if (m_cancelAfterProbe) {
    QDialog::reject();
    return;
  }
  if (!established) {
    m_host.Prompter().Warn(roomrules::kCaption, roomrules::kProbeFailedText);
    return;
  }
  m_host.SendSlaveChoice(address);
  accept();
}

void CSlaveDIZDlg::OnEnter() {
  if (Probing()) return;
  if (m_list->Selected() < 0) {
    m_host.Prompter().Inform(roomrules::kCaption, roomrules::kNoServerOnEnterText);
    return;
  }
  accept();
}

void CSlaveDIZDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    OnEnter();
    return;
  }
  QDialog::keyPressEvent(event);
}

void CSlaveDIZDlg::reject() {
  // Closed during a probe: it ends with cancel once the probe is back.
  if (Probing() || m_probe.Running()) {
    m_cancelAfterProbe = true;
    return;
  }
  QDialog::reject();
}

// --- CRoomPassWordDlg ----------------------------------------------------------

CRoomPassWordDlg::CRoomPassWordDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("218");
  setWindowTitle(QString());
  m_edit = new QLineEdit(this);
  m_edit->setObjectName("1001");
  m_edit->setEchoMode(QLineEdit::Password);
  auto* ok = new QPushButton("确定", this);
  ok->setObjectName("1");
  ok->setDefault(true);
  auto* cancel = Button("取消", "2", this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("请填写会议室密码", this));
  layout->addWidget(m_edit);
  layout->addLayout(Row({ok, cancel}));
  connect(ok, &QPushButton::clicked, this, [this] {
    m_typed = m_edit->text().toStdString();
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// --- CRoomNameDlg --------------------------------------------------------------

CRoomNameDlg::CRoomNameDlg(RoomHost& host, QWidget* parent) : QDialog(parent), m_host(host) {
  setObjectName("200");
  setWindowTitle("请选择会议室的名称");
  m_list = new CShareList({"会议室ID", "会议室名称", "会议室人数"}, {0.2318, 0.4347, 0.2608}, this);
  m_list->setObjectName("1103");
  QFont font("MS Shell Dlg");
  font.setPixelSize(std::max(1, 16 * logicalDpiX() / 96));
  m_list->setFont(font);
  m_enter = new QPushButton("进入会议室", this);
  m_enter->setObjectName("1148");
  m_enter->setDefault(true);  // Enter runs the same steps
  m_cancel = Button("取消", "1149", this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_list);
  layout->addLayout(Row({m_enter, m_cancel}));
  connect(m_enter, &QPushButton::clicked, this, [this] { OnEnter(); });
  connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
  m_timer.setInterval(kRefreshMs);
  connect(&m_timer, &QTimer::timeout, this, [this] { Refresh(); });
  m_timer.start();
  resize(520, 360);
}

CRoomNameDlg::~CRoomNameDlg() = default;

void CRoomNameDlg::Refresh() {
  std::vector<RoomEntry> rooms = m_host.Rooms();
  if (rooms.size() == m_shown.size()) return;
  m_shown = std::move(rooms);
  std::vector<std::array<std::string, 3>> rows;
  for (const RoomEntry& room : m_shown) rows.push_back(roomrules::RoomRow(room));
  m_list->SetRows(rows);
}

void CRoomNameDlg::refuse(const std::string& text) {
  m_awaiting = false;
  m_enter->setEnabled(true);
  m_host.Prompter().Inform(roomrules::kCaption, text);
}

void CRoomNameDlg::OnEnter() {
  if (m_awaiting || m_passwordDlg || m_waitingDlg) return;
  const int row = m_list->Selected();
  if (row < 0 || row >= static_cast<int>(m_shown.size())) {
    m_host.Prompter().Inform(roomrules::kCaption, roomrules::kNoRoomText);
    return;
  }
  const RoomEntry room = m_shown[static_cast<size_t>(row)];
  if (const auto refusal = roomrules::CheckRoom(room, m_host.Settings().GetChairControl())) {
    m_host.Prompter().Inform(roomrules::kCaption, *refusal);
    return;
  }
  if (const auto refusal = m_host.RefuseRoom(room)) {
    m_host.Prompter().Inform(roomrules::kCaption, *refusal);
    return;
  }
  m_room = room;
  m_typed.clear();
  if (!roomrules::AsksPassword(room.accessMode)) {
    requestAdmission(room);
    return;
  }
  m_passwordDlg = new CRoomPassWordDlg(this);
  m_passwordDlg->setAttribute(Qt::WA_DeleteOnClose);
  connect(m_passwordDlg, &QDialog::finished, this, [this, dlg = m_passwordDlg.data(), room](int result) {
    m_passwordDlg = nullptr;  // it deletes itself
    if (result != QDialog::Accepted) return;
    m_typed = dlg->Password();
    onPassword(room);
  });
  m_passwordDlg->open();
}

void CRoomNameDlg::onPassword(const RoomEntry& room) {
  // A room entry that carries its password is checked here; ours carry
  // none and the server checks it.
  if (!room.password.empty() && m_typed != room.password) {
    m_host.Prompter().Inform(roomrules::kCaption, roomrules::kWrongPasswordText);
    return;
  }
  requestAdmission(room);
}

void CRoomNameDlg::requestAdmission(const RoomEntry& room) {
  m_awaiting = true;
  m_enter->setEnabled(false);
  if (!m_host.RequestAdmission(room.id, m_typed)) refuse("与DIZ服务器的连接已断开，无法进入会议室");
}

void CRoomNameDlg::OnAdmissionAnswer(AdmissionCode code) {
  if (!m_awaiting) return;
  const roomrules::AdmissionStep step = roomrules::OnAdmission(code);
  switch (step.step) {
    case roomrules::Admission::Enter:
      enter();
      return;
    case roomrules::Admission::Refuse:
      refuse(step.text);
      return;
    case roomrules::Admission::Wait:
      waitForApproval();
      return;
  }
}

void CRoomNameDlg::waitForApproval() {
  const int roomId = m_room.id;
  if (!m_host.SendWaitingRoomRequest(roomId)) {
    refuse(m_host.NoWaitingRoomText());
    return;
  }
  m_waitingDlg = new CWaitingDlg(this);
  m_waitingDlg->setAttribute(Qt::WA_DeleteOnClose);
  connect(m_waitingDlg, &QDialog::finished, this, [this, roomId](int result) {
    m_waitingDlg = nullptr;  // it deletes itself
    if (result == QDialog::Accepted) {
      enter();
      return;
    }
    // Refused or given up: the request is withdrawn and the dialog stays.
    m_host.CancelWaitingRoomRequest(roomId);
    m_awaiting = false;
    m_enter->setEnabled(true);
  });
  m_waitingDlg->open();
}

void CRoomNameDlg::OnWaitingRoomAnswer(bool admitted) {
  if (!m_waitingDlg) return;
  if (admitted)
    m_waitingDlg->OnAdmitted();
  else
    m_waitingDlg->OnRefused();
}

void CRoomNameDlg::enter() {
  m_awaiting = false;
  CClientSettings& settings = m_host.Settings();
  settings.SetGroup(m_room.id);
  ApplyRoomDialogProfile(settings, m_room);
  m_host.ChooseRoom(m_room, m_typed);
  m_timer.stop();
  m_host.StopLogin();
  accept();
}

void CRoomNameDlg::reject() {
  if (m_waitingDlg) m_waitingDlg->OnRefused();
  m_timer.stop();
  m_host.StopLogin();
  QDialog::reject();
}

// --- CSelectNetWorkDlg ---------------------------------------------------------

CSelectNetWorkDlg::CSelectNetWorkDlg(CClientSettings& settings, Applied applied, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_applied(std::move(applied)) {
  setObjectName("229");
  setWindowTitle("请选择网络");
  m_network = new QComboBox(this);
  m_network->setObjectName("1021");
  m_network->addItems(
      {"最高-局域网", "较高-50M以上光纤", "中等-10M以上光纤", "较低-2M以下光纤", "最低-512K以下ADSL"});
  m_video = new QComboBox(this);
  m_video->setObjectName("1036");
  m_video->setEditable(true);
  m_file = new QComboBox(this);
  m_file->setObjectName("1152");
  m_file->setEditable(true);
  for (int v : roomrules::VideoBandwidthChoices()) m_video->addItem(QString::number(v));
  for (int v : roomrules::FileBandwidthChoices()) m_file->addItem(QString::number(v));
  m_network->setCurrentIndex(m_settings.GetNetworkType());  // out of range: none
  m_video->setEditText(QString::number(m_settings.GetVideoBps()));
  m_file->setEditText(QString::number(m_settings.GetFileBandwidth()));

  auto* ok = new QPushButton("确定", this);
  ok->setObjectName("1");
  ok->setDefault(true);
  auto* cancel = Button("取消", "2", this);
  auto* form = new QFormLayout;
  form->addRow("选择当前网络", m_network);
  auto withUnit = [this](QComboBox* box) {
    auto* row = new QHBoxLayout;
    row->addWidget(box, 1);
    row->addWidget(new QLabel("Kb/s", this));
    return row;
  };
  form->addRow("视频带宽限制", withUnit(m_video));
  form->addRow("文件带宽限制", withUnit(m_file));
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(Row({ok, cancel}));
  connect(ok, &QPushButton::clicked, this, [this] { OnOk(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CSelectNetWorkDlg::OnOk() {
  const int networkClass = std::max(0, m_network->currentIndex());
  const int bps = roomrules::LeadingNumber(m_video->currentText().toStdString());
  const int file = roomrules::LeadingNumber(m_file->currentText().toStdString());
  ApplyNetworkChoice(m_settings, networkClass, bps, file);
  if (m_applied) m_applied(networkClass, bps, file);
  accept();
}

// --- CInputUserNameDlg ---------------------------------------------------------

CInputUserNameDlg::CInputUserNameDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("344");
  setWindowTitle("查找用户");
  m_edit = new QLineEdit(this);
  m_edit->setObjectName("1265");
  auto* find = new QPushButton("查找", this);
  find->setObjectName("1");
  find->setDefault(true);
  auto* cancel = Button("取消", "2", this);
  auto* form = new QFormLayout;
  form->addRow("用户名", m_edit);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(Row({find, cancel}));
  connect(find, &QPushButton::clicked, this, [this] {
    m_text = m_edit->text().toStdString();
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}
