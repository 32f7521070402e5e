#include "client/signin/ui/CSignRecordDlg.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include "client/controls/ReportList.h"
#include "client/signin/SignInState.h"
#include "client/signin/ui/SignInLists.h"

CSignRecordDlg::CSignRecordDlg(SignInState& state, QWidget* parent) : QWidget(parent), m_state(state) {
  setObjectName("CSignRecordDlg");
  m_list = new QTableWidget(this);
  m_list->setObjectName("list1143");
  SetUpSignInList(*m_list);
  m_content = new QLineEdit(this);
  m_content->setReadOnly(true);
  m_signers = new QLineEdit(this);
  m_signers->setReadOnly(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Grouped("签到信息", m_list, this), 1);
  layout->addWidget(Grouped("签到内容", m_content, this));
  layout->addWidget(Grouped("签到人员", m_signers, this));
  m_state.SetChanged();
  connect(&m_timer, &QTimer::timeout, this, &CSignRecordDlg::OnTimer);
  m_timer.start(kTimerMs);
}

void CSignRecordDlg::OnTimer() {
  if (!m_state.TakeChanged()) return;
  const CSignRecord& live = m_state.Live();
  m_list->setRowCount(0);
  if (live.state != -1) {
    m_list->setRowCount(1);
    SetReportRow(*m_list, 0,
                 {"0", QString::fromStdString(live.signTime), QString::number(live.signers.size()),
                  live.state == 1 ? "正在签到" : "签到结束"},
                 true);
  }
  m_signers->setText(QString::fromStdString(live.JoinedSigners()));
  m_content->setText(QString::fromStdString(live.content));
}
