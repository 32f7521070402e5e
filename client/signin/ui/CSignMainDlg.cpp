#include "client/signin/ui/CSignMainDlg.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "client/signin/ui/CSignHistroyRecordDlg.h"
#include "client/signin/ui/CSignRecordDlg.h"
#include "client/signin/ui/CSignStart.h"

CSignMainDlg::CSignMainDlg(SignInState& state, CoreSignInLink& link, ui::Prompter& prompter, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle("会议签到");
  setObjectName("CSignMainDlg");
  m_sheet = new QTabWidget(this);
  m_start = new CSignStart(state, m_sheet);
  m_record = new CSignRecordDlg(state, m_sheet);
  m_history = new CSignHistroyRecordDlg(link, prompter, m_sheet);
  m_sheet->addTab(m_start, "会议签到");
  m_sheet->addTab(m_record, "签到记录");
  m_sheet->addTab(m_history, "历史签到记录");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_sheet);
  resize(560 * logicalDpiX() / 96, 380 * logicalDpiX() / 96);
  connect(m_start, &CSignStart::HistoryRequested, this, [this] { m_sheet->setCurrentWidget(m_history); });
  connect(m_sheet, &QTabWidget::currentChanged, this, [this](int index) {
    if (m_sheet->widget(index) == m_start) m_start->Reopened();
  });
}

void CSignMainDlg::RequestSignHistory() { m_history->RequestHistory(); }
