// The member list pane: CUserListView, the pane's view, whose client window
// is CUserListDlg with the list control 1018 (a CQuickList whose cells come
// from the rows the host gives). One row per member: the name with its role
// image, then the audio, video, shared document and screen images. A click
// on an image cell switches that stream through memberlist::Click (the
// chairman's for the whole room); a double click makes the member the chat
// recipient; the context menu's "查找用户" finds a member by name.
//
// The list never owns member data: the host (the main window) gives the
// rows and the stream sets, stores what a click changed and carries out
// the click's records and window steps. Everything runs on the window
// thread.
#pragma once

#include <QPointer>
#include <QWidget>
#include <string>
#include <vector>

#include "client/core/MemberListRules.h"
#include "client/shell/CPaneView.h"

class CInputUserNameDlg;
class CQuickList;
class QMenu;

namespace ui {
class Prompter;
}

class UserListHost {
 public:
  virtual ~UserListHost() = default;
  // The member vector in the list's order.
  virtual std::vector<UserListEntry> ListRows() = 0;
  virtual memberlist::ClickContext ListClickFacts() = 0;
  virtual memberlist::Subscriptions ListStreams() = 0;
  // What a click changed: the rows' state bytes and the stream sets.
  virtual void StoreListClick(const std::vector<UserListEntry>& rows,
                              const memberlist::Subscriptions& streams) = 0;
  // One record or window step of a click, in order.
  virtual void RunListAction(const memberlist::Action& action) = 0;
  // The chat's "发送给" takes `name`.
  virtual void SetChatRecipient(const std::string& name) = 0;
  virtual ui::Prompter& ListPrompter() = 0;
  // The own camera opened for the own video cell switched on; false (the
  // user told why) when no camera opens, and the cell stays off.
  virtual bool OpenOwnCamera() { return true; }
};

class CUserListDlg : public QWidget {
 public:
  // The context menu's commands.
  static constexpr int kFindCommand = 1, kCancelCommand = 2;
  static constexpr const char* kNotFound = "未找到该用户！";

  // `screen`: the screen's size in pixels, for the name column's width.
  CUserListDlg(UserListHost& host, QSize screen, QWidget* parent = nullptr);

  CQuickList* List() const { return m_list; }
  // The rows again from the host, with `names` rows in the control.
  void Refresh(int names);
  int FoundRow() const { return m_foundRow; }
  // The context menu at a point of the list's viewport; it stays open
  // until a choice or a click elsewhere (its object name "UserListMenu").
  QMenu* OpenContextMenu(const QPoint& viewportPoint);
  // The find dialog (modal, it returns at once); its answer comes later.
  CInputUserNameDlg* RunFind();
  // What the cell shows now.
  int CellImage(int row, int column) const;

  void OnCellClick(int row, int column);
  void OnCellDoubleClick(int row);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void onMenuChoice(int command);
  void onFindAnswer(bool ok, const QString& text);
  void clearFoundRow();
  void redrawRow(int row);

  UserListHost& m_host;
  CQuickList* m_list;
  std::vector<std::vector<QPixmap>> m_images;  // one list per column
  std::vector<UserListEntry> m_rows;           // the host's rows as last read
  int m_foundRow = -1;
  QPointer<QMenu> m_menu;
  bool m_menuChosen = false;
};

class CUserListView : public CPaneView {
 public:
  CUserListView(UserListHost& host, QSize screen, QWidget* parent = nullptr);
  CUserListDlg* Dialog() const { return m_dialog; }

 private:
  CUserListDlg* m_dialog;
};
