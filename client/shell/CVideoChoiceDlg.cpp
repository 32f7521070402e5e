#include "client/shell/CVideoChoiceDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <set>

#include "client/controls/CQuickList.h"
#include "client/core/MeetingDispatcher.h"
#include "client/shell/CVideoConferenceMainFrame.h"
#include "ui/Prompter.h"

namespace {

QPushButton* Button(const char* text, int id) {
  auto* b = new QPushButton(text);
  b->setObjectName(QString::number(id));
  return b;
}

QCheckBox* Check(const char* text, int id, bool checked) {
  auto* c = new QCheckBox(text);
  c->setObjectName(QString::number(id));
  c->setChecked(checked);
  return c;
}

constexpr char kPoll[] = "进行视频轮巡";
constexpr char kNoPoll[] = "不进行视频轮巡";
constexpr char kNameFill[] = ".................";

}  // namespace

// --- What the three dialogs share --------------------------------------------------

CVideoChoiceDlg::CVideoChoiceDlg(CVideoConferenceMainFrame& frame, ui::Prompter& prompter,
                                 videodialogs::Dialog kind, int columnWidth, QWidget* parent)
    : QDialog(parent), m_frame(frame), m_prompter(prompter), m_kind(kind) {
  const auto& choice = m_frame.PollingSettings();
  m_list = new QTableWidget(0, 1, this);
  m_list->setObjectName("1102");
  m_list->setHorizontalHeaderLabels({"用户名称"});
  m_list->setColumnWidth(0, columnWidth);
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_list->setShowGrid(true);
  m_list->verticalHeader()->hide();
  // The members whose camera is present, each put at the top.
  for (const UserListEntry& e : m_frame.Core().State().Members()) {
    if (!e.state[MemberByte::CameraOk]) continue;
    m_list->insertRow(0);
    auto* item = new QTableWidgetItem(QString::fromStdString(e.name));
    item->setToolTip(item->text());
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(choice.selected.count(e.name) ? Qt::Checked : Qt::Unchecked);
    m_list->setItem(0, 0, item);
  }
  m_all = Check("全选", 1238, false);
  connect(m_all, &QCheckBox::toggled, this, [this](bool on) { selectAll(on); });
  m_subtitles = Check("视频带字幕", 1098, choice.subtitles);
}

void CVideoChoiceDlg::selectAll(bool on) {
  auto& selected = m_frame.PollingSettings().selected;
  selected.clear();
  for (int row = 0; row < m_list->rowCount(); ++row) {
    QTableWidgetItem* item = m_list->item(row, 0);
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    if (on) selected.insert(item->text().toStdString());
  }
}

std::vector<std::string> CVideoChoiceDlg::Collect() const {
  std::set<std::string> names;
  for (int row = 0; row < m_list->rowCount(); ++row) {
    const QTableWidgetItem* item = m_list->item(row, 0);
    if (item->checkState() == Qt::Checked || item->isSelected()) names.insert(item->text().toStdString());
  }
  m_frame.PollingSettings().selected = names;
  return {names.begin(), names.end()};
}

QLayout* CVideoChoiceDlg::makePollingControls() {
  const auto& choice = m_frame.PollingSettings();
  m_perStep = new QComboBox;
  m_perStep->setObjectName("1021");
  for (int n = 1; n <= videodialogs::kMaxSelection; ++n) m_perStep->addItem(QString::number(n));
  m_perStep->setCurrentIndex(std::clamp(choice.perStep, 1, videodialogs::kMaxSelection) - 1);
  m_period = new QLineEdit(QString::number(choice.periodSeconds));
  m_period->setObjectName("1106");
  m_period->setValidator(new QIntValidator(0, 86400, m_period));
  m_skipFirst = Check("不轮巡第一个窗口", 1099, choice.skipFirstWindow);
  m_start = Button("开始", 1105);
  m_stop = Button("停止", 1078);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel("轮巡数量"));
  row->addWidget(m_perStep);
  row->addWidget(new QLabel("轮巡时间"));
  row->addWidget(m_period);
  row->addWidget(new QLabel("秒"));
  row->addStretch();
  auto* checks = new QHBoxLayout;
  checks->addWidget(m_all);
  checks->addWidget(m_subtitles);
  checks->addWidget(m_skipFirst);
  checks->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_start);
  buttons->addWidget(m_stop);
  auto* all = new QVBoxLayout;
  all->addWidget(m_list);
  all->addLayout(row);
  all->addLayout(checks);
  all->addLayout(buttons);
  return all;
}

bool CVideoChoiceDlg::accepted(const videodialogs::Verdict& v) {
  if (!v.message.empty()) m_prompter.Inform(v.caption, v.message);
  if (v.close) reject();
  return v.proceed;
}

bool CVideoChoiceDlg::startSelection() {
  const MeetingState& state = m_frame.Core().State();
  const auto names = Collect();
  if (!accepted(
          videodialogs::CheckSelection(m_kind, state.IsChairman(), m_frame.AudienceMayPoll(), names.size())))
    return false;
  m_frame.PollingSettings().subtitles = m_subtitles->isChecked();
  m_frame.StartSelection(names, m_subtitles->isChecked());
  accept();
  return true;
}

bool CVideoChoiceDlg::startPolling() {
  const MeetingState& state = m_frame.Core().State();
  auto& choice = m_frame.PollingSettings();
  choice.skipFirstWindow = m_skipFirst->isChecked();
  const auto names = Collect();
  const int perStep = m_perStep->currentIndex() + 1;
  if (!accepted(videodialogs::CheckPolling(m_kind, m_frame.ConferenceMode(), state.IsChairman(),
                                           m_frame.AudienceMayPoll(), names.size(), perStep,
                                           choice.skipFirstWindow)))
    return false;
  choice.periodSeconds = m_period->text().toInt();
  choice.perStep = perStep;
  choice.subtitles = m_subtitles->isChecked();
  m_frame.StartPolling(names, perStep, choice.skipFirstWindow, choice.periodSeconds, choice.subtitles);
  accept();
  return true;
}

bool CVideoChoiceDlg::stopRunning() {
  if (m_frame.PollingRunning()) {
    m_frame.StopPolling();
  } else if (m_frame.SelectionRunning()) {
    m_frame.StopSelection();
  } else {
    return false;
  }
  accept();
  return true;
}

// --- 282 -------------------------------------------------------------------------------

CChairManVideoDlg::CChairManVideoDlg(CVideoConferenceMainFrame& frame, ui::Prompter& prompter,
                                     QWidget* parent)
    : CVideoChoiceDlg(frame, prompter, videodialogs::Dialog::Selection, 260, parent) {
  setObjectName("282");
  setWindowTitle("视频非同步切换（主席）");
  QPushButton* ok = Button("确定", 1234);
  QPushButton* stop = Button("停止", 1235);
  ok->setEnabled(!m_frame.SelectionRunning());
  auto* checks = new QHBoxLayout;
  checks->addWidget(m_all);
  checks->addWidget(m_subtitles);
  checks->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(stop);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_list);
  layout->addLayout(checks);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, [this] { startSelection(); });
  connect(stop, &QPushButton::clicked, this, [this] {
    if (m_frame.SelectionRunning()) stopRunning();
  });
}

// --- 207 -------------------------------------------------------------------------------

CTurnVideoDlg::CTurnVideoDlg(CVideoConferenceMainFrame& frame, ui::Prompter& prompter, QWidget* parent)
    : CVideoChoiceDlg(frame, prompter, videodialogs::Dialog::Polling, 250, parent) {
  setObjectName("207");
  setWindowTitle("视频轮巡设置");
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(makePollingControls());
  m_start->setEnabled(!m_frame.PollingRunning());
  connect(m_start, &QPushButton::clicked, this, [this] { startPolling(); });
  connect(m_stop, &QPushButton::clicked, this, [this] {
    if (m_frame.PollingRunning()) stopRunning();
  });
}

// --- 314 -------------------------------------------------------------------------------

CTurnVideoFastDlg::CTurnVideoFastDlg(CVideoConferenceMainFrame& frame, ui::Prompter& prompter,
                                     QWidget* parent)
    : CVideoChoiceDlg(frame, prompter, videodialogs::Dialog::Quick, 250, parent),
      m_copy(frame.Core().State().Members()) {
  setObjectName("314");
  setWindowTitle("主席快速设置模式");
  m_marks = new CQuickList;
  m_marks->setObjectName("1103");
  m_marks->InsertColumn(0, "用户", Qt::AlignLeft, 120);
  m_marks->InsertColumn(1, "", Qt::AlignCenter, 18);
  m_marks->InsertColumn(2, "", Qt::AlignCenter, 18);
  m_marks->SetFullRowSelect(true);
  m_marks->SetEditOnEnter(false);
  m_marks->SetEditOnF2(false);
  m_marks->SetEditOnDblclk(false);
  m_marks->SetItemCount(static_cast<int>(m_copy.size()));
  m_marks->SetCellProvider([this](CQuickListItemInfo& info) {
    if (info.item < 0 || info.item >= static_cast<int>(m_copy.size())) return;
    const UserListEntry& e = m_copy[static_cast<size_t>(info.item)];
    if (info.subItem == 0) {
      info.text = QString::fromStdString(e.name) + kNameFill;
      info.tooltip = QString::fromStdString(e.name);
      return;
    }
    // No check box for a member without the device.
    const bool audio = info.subItem == 1;
    if (!e.state[audio ? MemberByte::MicrophoneOk : MemberByte::CameraOk]) return;
    info.showCheckBox = true;
    info.centreCheckBox = true;
    info.checked = e.state[audio ? MemberByte::Audio : MemberByte::Video] != 0;
  });
  connect(m_marks, &CQuickList::ItemClicked, this,
          [this](const CQuickListClick& click) { ToggleMark(click.item, click.subItem); });
  m_mode = new QComboBox;
  m_mode->setObjectName("1239");
  m_mode->addItems({kPoll, kNoPoll});

  auto* upper = new QGroupBox("主席观看的音视频同步到观众（同步）");
  auto* upperLayout = new QVBoxLayout(upper);
  upperLayout->addWidget(m_marks);
  auto* lower = new QGroupBox("主席观看的视频不同步到观众（不同步）");
  auto* lowerLayout = new QVBoxLayout(lower);
  auto* mode = new QHBoxLayout;
  mode->addWidget(new QLabel("是否视频轮巡"));
  mode->addWidget(m_mode);
  mode->addStretch();
  lowerLayout->addLayout(mode);
  lowerLayout->addLayout(makePollingControls());
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(upper);
  layout->addWidget(lower);

  m_start->setEnabled(!m_frame.PollingRunning() && !m_frame.SelectionRunning());
  m_mode->setCurrentIndex(m_frame.SelectionRunning() ? 1 : 0);
  pollingChosen(!m_frame.SelectionRunning());
  connect(m_mode, &QComboBox::currentIndexChanged, this, [this](int index) { pollingChosen(index == 0); });
  connect(m_start, &QPushButton::clicked, this, [this] { start(); });
  connect(m_stop, &QPushButton::clicked, this, [this] { stopRunning(); });
}

void CTurnVideoFastDlg::pollingChosen(bool polling) {
  for (QWidget* w : std::initializer_list<QWidget*>{m_perStep, m_period, m_skipFirst}) w->setEnabled(polling);
}

void CTurnVideoFastDlg::ToggleMark(int row, int column) {
  if (row < 0 || row >= static_cast<int>(m_copy.size()) || (column != 1 && column != 2)) return;
  UserListEntry& e = m_copy[static_cast<size_t>(row)];
  const bool audio = column == 1;
  if (!e.state[audio ? MemberByte::MicrophoneOk : MemberByte::CameraOk]) return;
  uint8_t& mark = e.state[audio ? MemberByte::Audio : MemberByte::Video];
  mark = mark ? 0 : 1;
  m_marks->RedrawCheckBoxes(row, row, column);
}

void CTurnVideoFastDlg::start() {
  int audio = 0, video = 0;
  std::vector<videodialogs::SyncMark> marks;
  for (const UserListEntry& e : m_copy) {
    audio += e.state[MemberByte::Audio] ? 1 : 0;
    video += e.state[MemberByte::Video] ? 1 : 0;
    marks.push_back({e.name, e.state[MemberByte::Audio] != 0, e.state[MemberByte::Video] != 0});
  }
  if (!accepted(videodialogs::CheckMarks(m_frame.Core().State().IsChairman(), audio, video))) return;
  m_frame.Core().Dispatcher().ApplySyncMarks(marks);
  m_frame.RefreshCommandStates();
  const bool done = m_mode->currentIndex() == 0 ? startPolling() : startSelection();
  if (!done && isVisible()) accept();  // the dialog always ends here
}
