#include "client/admin/ui/CLoginInfoDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>

#include "client/admin/AdminRules.h"
#include "client/admin/LoginInfoExport.h"

using namespace adminpages;

CLoginInfoDlg::CLoginInfoDlg(PageContext& context, QWidget* parent) : QWidget(parent), m_context(context) {
  setObjectName("321");
  setWindowTitle("登录信息");
  m_search = Edit("1260");
  auto* query = Button("查询", "1261");
  auto* remove = Button("删除", "1265");
  auto* exportButton = Button("导出到excel", "1262");
  m_list = new adminui::ReportList(
      {{"登录ID", 0}, {"用户名", 110}, {"会议室名称", 130}, {"登录类型", 70}, {"时间", 140}}, context.dpi);
  m_list->setObjectName("1102");
  m_user = Edit("1257");
  m_room = Edit("1259");
  auto* add = Button("添加", "1263");
  m_type = EditableCombo("1021");
  m_type->addItems({"离线", "上线"});
  m_type->setCurrentIndex(-1);
  m_time = Edit("1016");
  auto* modify = Button("修改", "1264");

  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel("用户名"), 0, 0);
  grid->addWidget(m_search, 0, 1);
  grid->addWidget(query, 0, 2);
  grid->addWidget(remove, 0, 3);
  grid->addWidget(exportButton, 0, 4);
  grid->addWidget(m_list, 1, 0, 1, 5);
  grid->addWidget(new QLabel("用户名"), 2, 0);
  grid->addWidget(m_user, 2, 1);
  grid->addWidget(new QLabel("会议室名称"), 2, 2);
  grid->addWidget(m_room, 2, 3);
  grid->addWidget(add, 2, 4);
  grid->addWidget(new QLabel("登录类型"), 3, 0);
  grid->addWidget(m_type, 3, 1);
  grid->addWidget(new QLabel("时间"), 3, 2);
  grid->addWidget(m_time, 3, 3);
  grid->addWidget(modify, 3, 4);

  connect(m_list, &QTableWidget::cellClicked, this, [this] { OnRecordListClick(); });
  connect(add, &QPushButton::clicked, this, [this] { OnAddRecord(); });
  connect(modify, &QPushButton::clicked, this, [this] { OnModifyRecord(); });
  connect(remove, &QPushButton::clicked, this, [this] { OnDeleteRecord(); });
  connect(query, &QPushButton::clicked, this, [this] { OnQuery(); });
  connect(exportButton, &QPushButton::clicked, this, [this] { OnExportExcel(); });
  m_timer = new QTimer(this);
  connect(m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
  m_timer->start(kRedrawMs);
  list();
}

void CLoginInfoDlg::list() {
  if (m_query)
    m_context.link.SendText(admin::kListLoginInfos, *m_query);
  else
    m_context.link.SendBare(admin::kListLoginInfos);
}

void CLoginInfoDlg::OnTimer() {
  // The copy and the clearing of the mark are one step: a reply that comes
  // meanwhile keeps its mark for the next tick.
  AdminLists lists;
  bool redraw = false;
  m_context.link.UpdateLists([&](AdminLists& l) {
    lists = l;
    redraw = static_cast<int>(l.loginInfos.size()) != m_rowsDrawn || l.loginInfosChanged;
    if (redraw) l.loginInfosChanged = false;
  });
  if (!redraw) return;
  m_list->setRowCount(0);
  for (const LoginInfoRecord& r : lists.loginInfos)
    m_list->AppendRow(
        {Q(r.loginInfoID), Q(r.userName), Q(r.roomName), Q(admin::LoginTypeWord(r.type)), Q(r.loginTime)});
  m_rowsDrawn = static_cast<int>(lists.loginInfos.size());
}

void CLoginInfoDlg::OnRecordListClick() {
  const int row = m_list->FirstSelectedRow();
  if (row < 0) return;
  const AdminLists lists = m_context.link.Lists();
  if (row >= static_cast<int>(lists.loginInfos.size())) return;
  const LoginInfoRecord& r = lists.loginInfos[static_cast<size_t>(row)];
  m_selectedId = LeadingInteger(r.loginInfoID);
  m_user->setText(Q(r.userName));
  m_room->setText(Q(r.roomName));
  m_type->setEditText(Q(admin::LoginTypeWord(r.type)));
  m_time->setText(Q(r.loginTime));
}

std::optional<LoginInfoRecord> CLoginInfoDlg::fields() {
  LoginInfoRecord r;
  r.userName = S(m_user->text());
  r.roomName = S(m_room->text());
  const std::string type = S(m_type->currentText());
  r.loginTime = S(m_time->text());
  const char* missing = r.userName.empty()    ? "请填写用户名"
                        : r.roomName.empty()  ? "请填写会议室名称"
                        : type.empty()        ? "请填写登录类型"
                        : r.loginTime.empty() ? "请填写登录时间"
                                              : nullptr;
  if (missing) {
    m_context.prompter.Inform("提示", missing);
    return std::nullopt;
  }
  r.type = admin::LoginTypeCode(type);
  return r;
}

void CLoginInfoDlg::OnAddRecord() {
  auto r = fields();
  if (!r) return;
  r->loginInfoID = "-1";
  m_context.link.SendText(admin::kAddLoginInfo, admin::LoginInfoDocument(*r));
}

void CLoginInfoDlg::OnModifyRecord() {
  auto r = fields();
  if (!r) return;
  r->loginInfoID = std::to_string(m_selectedId);
  m_context.link.SendText(admin::kUpdateLoginInfo, admin::LoginInfoDocument(*r));
}

void CLoginInfoDlg::OnDeleteRecord() {
  if (m_selectedId < 0) return m_context.prompter.Inform("提示", "请选择登录信息");
  const std::string id = std::to_string(m_selectedId);
  if (!m_context.link.SendText(admin::kDeleteLoginInfo, id)) return;
  // No answer comes to a delete: the list asked for again shows what the
  // server kept.
  m_context.link.UpdateLists(
      [&](AdminLists& l) { admin::RemoveFirst(l.loginInfos, id, &LoginInfoRecord::loginInfoID); });
  list();
}

void CLoginInfoDlg::OnQuery() {
  // Sent even when empty: a 77-byte record.
  m_query = S(m_search->text());
  list();
}

void CLoginInfoDlg::OnExportExcel() {
  ui::Prompter::FileChoice choice;
  choice.mode = ui::Prompter::FileChoice::Save;
  choice.caption = "导出到excel";
  choice.filter = "(*.xlsx)";
  choice.suffix = "xlsx";
  choice.name = admin::kLoginInfoFile;
  QPointer<CLoginInfoDlg> self(this);
  m_context.prompter.ChooseFile(choice, [self](std::string path) {
    if (!self || path.empty()) return;
    const std::string error =
        admin::ExportLoginInfos(self->m_context.link.Lists().loginInfos, self->m_rowsDrawn, path);
    if (!error.empty()) return self->m_context.prompter.Inform("提示", error);
    self->m_context.prompter.Inform("提示", "生成excel成功");
  });
}
