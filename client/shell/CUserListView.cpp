#include "client/shell/CUserListView.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPalette>
#include <QTimer>

#include "client/controls/CQuickList.h"
#include "client/shell/CRoomDialogs.h"
#include "client/shell/MemberImages.h"
#include "ui/Prompter.h"

namespace {

const QColor kTextColour(10, 5, 20);
const QColor kSelectedBackground(30, 0, 96);

}  // namespace

CUserListDlg::CUserListDlg(UserListHost& host, QSize screen, QWidget* parent)
    : QWidget(parent), m_host(host) {
  setObjectName("150");
  QFont font("宋体");
  font.setPointSize(10);
  setFont(font);
  m_list = new CQuickList(this);
  m_list->setObjectName("1018");
  m_list->SetEditOnEnter(false);
  m_list->SetEditOnF2(false);
  m_list->EnableColumnNavigation(false);
  m_list->SetKeyboardSearchColumn(-2);
  m_list->SetFullRowSelect(true);
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_list->setContextMenuPolicy(Qt::CustomContextMenu);
  m_list->installEventFilter(this);

  const int dpi = logicalDpiY() > 0 ? logicalDpiY() : 96;
  for (int c = 0; c < 5; ++c) m_images.push_back(memberimages::ColumnImages(c, dpi));
  m_list->InsertColumn(0, "用户", Qt::AlignHCenter,
                       memberlist::NameColumnWidth(screen.width(), screen.height(), dpi));
  for (int c = 1; c < 5; ++c) m_list->InsertColumn(c, "", Qt::AlignHCenter, memberlist::IconColumnWidth(dpi));
  m_list->verticalHeader()->setDefaultSectionSize(std::max(memberimages::ImageSide(dpi) + 4, 20));

  m_list->SetCellProvider([this](CQuickListItemInfo& info) {
    if (info.item < 0 || info.item >= static_cast<int>(m_rows.size()) || info.subItem < 0 || info.subItem > 4)
      return;  // the control's default
    const UserListEntry& e = m_rows[static_cast<size_t>(info.item)];
    if (info.item == m_foundRow) info.backgroundColour = palette().color(QPalette::Highlight);
    if (info.subItem == 0) {
      info.text = QString::fromStdString(memberlist::NameCellText(e.name));
      info.elide = false;
      info.alignment = Qt::AlignLeft | Qt::AlignVCenter;
      info.tooltip = QString::fromStdString(e.name);
    } else {
      info.centreImage = true;
    }
    info.imageIndex = memberlist::CellImage(e, info.subItem);
    info.imageList = &m_images[static_cast<size_t>(info.subItem)];
    info.textColour = kTextColour;
    info.selectedBackground = kSelectedBackground;
  });
  connect(m_list, &CQuickList::ItemClicked, this,
          [this](const CQuickListClick& click) { OnCellClick(click.item, click.subItem); });
  // No cell is edited; a double click still reports (the list reports
  // double clicks only while double-click editing is on).
  connect(m_list, &CQuickList::BeginLabelEdit, this, [](CQuickListEdit& edit) { edit.refuse = true; });
  connect(m_list, &CQuickList::ItemDoubleClicked, this,
          [this](const CQuickListClick& click) { OnCellDoubleClick(click.item); });
  connect(m_list, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { OpenContextMenu(m_list->viewport()->mapFrom(m_list, at)); });
}

void CUserListDlg::Refresh(int names) {
  m_rows = m_host.ListRows();
  if (m_list->ItemCount() != names) {
    m_list->setUpdatesEnabled(false);
    m_list->SetItemCount(names);
    m_list->setUpdatesEnabled(true);
  }
  if (m_foundRow >= names) m_foundRow = -1;
  m_list->viewport()->update();
}

int CUserListDlg::CellImage(int row, int column) const {
  if (row < 0 || row >= static_cast<int>(m_rows.size())) return memberlist::kNoImage;
  return memberlist::CellImage(m_rows[static_cast<size_t>(row)], column);
}

void CUserListDlg::OnCellClick(int row, int column) {
  if (row < 0 || column < 0) return;
  m_rows = m_host.ListRows();
  std::vector<UserListEntry> rows = m_rows;
  memberlist::Subscriptions streams = m_host.ListStreams();
  const memberlist::ClickResult result =
      memberlist::Click(rows, static_cast<size_t>(row), column, m_host.ListClickFacts(), streams);
  if (result.refused) {
    m_host.ListPrompter().Inform("提示", memberlist::kChairmanControlText);
    return;
  }
  if (result.redraw.empty()) return;
  // The own camera switched on opens first: where none opens, nothing of
  // the click is kept or told to anyone.
  const size_t at = static_cast<size_t>(row);
  const bool turnsOn = at < m_rows.size() && m_rows[at].state[2] == 0;
  if (column == 2 && turnsOn && rows[at].name == m_host.ListClickFacts().ownName && !m_host.OpenOwnCamera())
    return;
  m_host.StoreListClick(rows, streams);
  m_rows = std::move(rows);
  for (size_t r : result.redraw) m_list->RedrawSubItems(static_cast<int>(r), static_cast<int>(r), column);
  for (const memberlist::Action& action : result.actions) m_host.RunListAction(action);
}

void CUserListDlg::OnCellDoubleClick(int row) {
  if (row < 0 || row >= static_cast<int>(m_rows.size())) return;
  const std::string& name = m_rows[static_cast<size_t>(row)].name;
  if (name != m_host.ListClickFacts().ownName) m_host.SetChatRecipient(name);
}

QMenu* CUserListDlg::OpenContextMenu(const QPoint& viewportPoint) {
  if (m_menu) m_menu->close();
  auto* menu = new QMenu(this);
  menu->setObjectName("UserListMenu");
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* find = menu->addAction("查找用户");
  find->setData(kFindCommand);
  menu->addSeparator();
  QAction* cancel = menu->addAction("取消");
  cancel->setData(kCancelCommand);
  m_menu = menu;
  m_menuChosen = false;
  connect(menu, &QMenu::triggered, this, [this](QAction* action) {
    m_menuChosen = true;
    onMenuChoice(action->data().toInt());
  });
  // A menu closed without a choice clears the found row; the choice, when
  // there is one, comes after the menu hid.
  connect(menu, &QMenu::aboutToHide, this, [this] {
    QTimer::singleShot(0, this, [this] {
      if (!m_menuChosen) onMenuChoice(0);
      m_menuChosen = false;
    });
  });
  menu->popup(m_list->viewport()->mapToGlobal(viewportPoint));
  return menu;
}

void CUserListDlg::onMenuChoice(int command) {
  if (command == kFindCommand)
    RunFind();
  else
    clearFoundRow();
}

CInputUserNameDlg* CUserListDlg::RunFind() {
  auto* dialog = new CInputUserNameDlg(this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
    onFindAnswer(result == QDialog::Accepted, QString::fromStdString(dialog->Text()));
  });
  dialog->open();
  return dialog;
}

void CUserListDlg::onFindAnswer(bool ok, const QString& text) {
  const QString wanted = text.trimmed();
  if (!ok || wanted.isEmpty()) {
    clearFoundRow();
    return;
  }
  m_rows = m_host.ListRows();
  for (size_t i = 0; i < m_rows.size(); ++i) {
    if (QString::fromStdString(m_rows[i].name).compare(wanted, Qt::CaseInsensitive) != 0) continue;
    clearFoundRow();
    m_foundRow = static_cast<int>(i);
    redrawRow(m_foundRow);
    if (m_foundRow < m_list->ItemCount()) m_list->scrollTo(m_list->model()->index(m_foundRow, 0));
    return;
  }
  m_host.ListPrompter().Inform("提示", kNotFound);
  clearFoundRow();
}

void CUserListDlg::clearFoundRow() {
  if (m_foundRow < 0) return;
  const int row = m_foundRow;
  m_foundRow = -1;
  if (row < m_list->ItemCount()) redrawRow(row);
}

void CUserListDlg::redrawRow(int row) {
  for (int c = 0; c < 5; ++c) m_list->RedrawSubItems(row, row, c);
}

void CUserListDlg::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  m_list->setGeometry(rect());
}

bool CUserListDlg::eventFilter(QObject* watched, QEvent* event) {
  // Escape never closes the list nor reaches the window behind it.
  if (watched == m_list && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    event->accept();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

CUserListView::CUserListView(UserListHost& host, QSize screen, QWidget* parent)
    : CPaneView(new CUserListDlg(host, screen), parent) {
  m_dialog = static_cast<CUserListDlg*>(ClientWindow());
}
