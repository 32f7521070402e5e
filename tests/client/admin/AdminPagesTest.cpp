// The administration dialogs and pages on Qt's offscreen platform against a
// real DIZ in the test's network namespace: bob (a plain member) takes the
// super administrator's grant with 72/8, carol manages a department, and
// the prompter is scripted. Every record a page hands to the connection is
// kept, so a test sees what went and what did not.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "client/admin/AdminLink.h"
#include "client/admin/AdminRules.h"
#include "client/admin/LoginInfoExport.h"
#include "client/admin/ui/AdminPageList.h"
#include "client/admin/ui/CAdminConsole.h"
#include "client/admin/ui/CConfManager.h"
#include "client/admin/ui/CDelUserDlg.h"
#include "client/admin/ui/CDeptPropertyPage.h"
#include "client/admin/ui/CLoginInfoDlg.h"
#include "client/admin/ui/CLoginPWSetting.h"
#include "client/admin/ui/CSUPERMANAGERDLG.h"
#include "client/admin/ui/CSupperManagerSetting.h"
#include "client/admin/ui/CUserAndConfManager.h"
#include "client/admin/ui/CUserPerMissionPropertyPage.h"
#include "client/admin/ui/CUserRoomPropertyPage.h"
#include "client/admin/ui/ConfContentDlg.h"
#include "client/content/ProgramContent.h"
#include "client/core/DizFixture.h"
#include "client/core/MeetingDispatcher.h"
#include "common/records/ProtocolRecords.h"
#include "common/xmldocs/CConfContentDoc.h"
#include "kernel/CZqKernel_String.h"
#include "support/BuildPath.h"
#include "support/OffscreenApp.h"
#include "support/QtPump.h"
#include "ui/ScriptedPrompter.h"

using namespace coretest;
using testsupport::Pump;

namespace {

namespace fs = std::filesystem;

void Grab(QWidget& w, const std::string& file) {
  fs::create_directories(ARTIFACT_DIR);
  w.show();
  QApplication::processEvents();
  EXPECT_TRUE(w.grab().save(QString::fromStdString((fs::path(ARTIFACT_DIR) / file).string())));
}

std::string Chinese(size_t characters) {
  std::string s;
  for (size_t i = 0; i < characters; ++i) s += "会";  // two bytes of code page 936
  return s;
}

QString Cell(QTableWidget* list, int row, int column) {
  auto* item = list->item(row, column);
  return item ? item->text() : QString("<none>");
}

// One record a page sent: its size, sub-operation and text (UTF-8).
struct Sent {
  size_t size = 0;
  uint8_t type = 0, sub = 0, flag = 0;
  std::string nameA, nameB, text;
};

// A page's link with every record it sends kept.
class Recorded {
 public:
  explicit Recorded(CoreHarness& h) : link(h.core()) {
    link.sent = [this](std::span<const uint8_t> r) {
      Sent s;
      s.size = r.size();
      ControlPacket head;
      std::memcpy(static_cast<void*>(&head), r.data(), sizeof head);
      s.type = head.type;
      s.sub = head.p43;
      s.flag = head.p41;
      s.nameA = GetNameUtf8(head.nameA);
      s.nameB = GetNameUtf8(head.nameB);
      if (r.size() > sizeof head) {
        std::string wire(reinterpret_cast<const char*>(r.data()) + sizeof head, r.size() - sizeof head);
        s.text = CZqKernel_String::Ansi2UTF8(wire.substr(0, wire.find('\0')));
      }
      records.push_back(s);
    };
  }
  size_t Count(uint8_t sub) const {
    size_t n = 0;
    for (const Sent& s : records)
      if (s.type == 72 && s.sub == sub) ++n;
    return n;
  }
  const Sent& Last() const { return records.back(); }

  AdminLink link;
  std::vector<Sent> records;
};

RoomRecord SentRoom(const Sent& s) {
  std::vector<RoomRecord> rooms;
  CConferenceManagerDoc::ParseConfManagerMessages(CZqKernel_String::UTF82Ansi(s.text), rooms);
  return rooms.empty() ? RoomRecord{} : rooms.front();
}

LoginInfoRecord SentLogin(const Sent& s) {
  std::vector<LoginInfoRecord> out;
  CConferenceManagerDoc::ParseLoginInfos(CZqKernel_String::UTF82Ansi(s.text), out);
  return out.empty() ? LoginInfoRecord{} : out.front();
}

class AdminFixture : public DizFixture {
 protected:
  void SetUp() override {
    testsupport::App();
    StartDiz({{"bob", "b1"}, {"carol", "c1"}, {"dave", "d1"}}, {testclient::Room(1, "Room1")});
    if (IsSkipped()) return;
    bob = Join("bob", "b1", nullptr, 0, true);
    carol = Join("carol", "c1", nullptr, 0, true);
    ASSERT_TRUE(bob && carol);
    prompter.SetDefaultAnswer(true);
  }
  void TearDown() override {
    bob.reset();
    carol.reset();
    dave.reset();
    DizFixture::TearDown();
  }

  // The super administrator's grant on h's connection.
  void Grant(CoreHarness& h) {
    AdminLink link(h.core());
    ASSERT_TRUE(link.SendText(admin::kCheckAdminPassword, "adminpw"));
    ASSERT_TRUE(h.effects.lines.Wait("admin 8 1", 20s));
  }

  // A department added by bob's console; its id.
  int AddDept(Recorded& r, const std::string& name, const std::string& manager) {
    adminpages::PageContext c{r.link, prompter, {}};
    CDeptPropertyPage page(c);
    page.m_name->setText(QString::fromStdString(name));
    page.m_manager->setText(QString::fromStdString(manager));
    page.OnAddDept();
    int id = 0;
    EXPECT_TRUE(Pump([&] {
      for (const DeptRecord& d : r.link.Lists().departments)
        if (d.deptName == name) id = LeadingInteger(d.deptID);
      return id != 0;
    }));
    return id;
  }

  ui::ScriptedPrompter prompter;
  std::unique_ptr<CoreHarness> bob, carol, dave;
};

// --- The log-in, the consoles and the settings page ---------------------------

class AdminConsole : public AdminFixture {};

TEST_F(AdminConsole, TheLogInsCancelSendsNothingAndItsPasswordsFitTheRecord) {
  Recorded r(*bob);
  {
    CSUPERMANAGERDLG dialog(r.link, prompter);
    dialog.m_password->setText("adminpw");
    dialog.OnCancelButton();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
  }
  EXPECT_TRUE(r.records.empty());

  struct Case {
    std::string password;
    size_t size;         // 0: refused, nothing sent
    const char* answer;  // the dispatcher's effect
  };
  const std::vector<Case> cases = {
      {"", 77, "admin 8 0"},                  // the empty password: just its NUL
      {Chinese(11) + "xy", 0, nullptr},       // 24 bytes: too long for the record
      {Chinese(11) + "x", 100, "admin 8 0"},  // 23 bytes fit
      {"adminpw", 84, "admin 8 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password);
    const size_t before = r.records.size();
    CSUPERMANAGERDLG dialog(r.link, prompter);
    Grab(dialog, "admin-login.png");
    dialog.m_password->setText(QString::fromStdString(c.password));
    dialog.OnConfirm();
    if (c.size == 0) {
      EXPECT_EQ(r.records.size(), before);
      EXPECT_EQ(prompter.LastText(), "超级管理密码不能超过23个字符");
      EXPECT_TRUE(dialog.isVisible());
      continue;
    }
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(r.records.size(), before + 1);
    EXPECT_EQ(r.Last().size, c.size);
    EXPECT_EQ(r.Last().sub, 8);
    EXPECT_TRUE(bob->effects.lines.Wait(c.answer, 20s));
    bob->effects.lines.Add("-");  // the next answer is a new line
  }
}

TEST_F(AdminConsole, TheConsolesHoldTheirPagesInOrder) {
  Grant(*bob);
  Recorded r(*bob);
  AdminPageList pages = AdminPageList::Standard();
  // The user and membership pages come from another part: stand-ins here.
  auto standIn = [](const char* caption) {
    return [caption](adminpages::PageContext&) {
      auto* w = new QWidget;
      w->setWindowTitle(caption);
      return w;
    };
  };
  {
    // Without them the consoles show what they have, in order.
    CAdminConsole super(pages, AdminConsoleKind::SuperManager, {r.link, prompter, {}});
    EXPECT_EQ(super.Navigator()->count(), 4);
    CAdminConsole manager(pages, AdminConsoleKind::DeptManager, {r.link, prompter, {}});
    ASSERT_EQ(manager.Navigator()->count(), 1);
    EXPECT_EQ(manager.Navigator()->item(0)->text(), "会议室管理");
  }
  pages.SetMaker(AdminPage::UserAccounts, standIn("用户管理"));
  pages.SetMaker(AdminPage::RoomMembership, standIn("会议室用户管理"));
  struct Case {
    AdminConsoleKind kind;
    const char* title;
    std::vector<QString> captions;
  };
  const std::vector<Case> cases = {
      {AdminConsoleKind::SuperManager,
       "远程会议管理(超级管理员)",
       {"用户管理", "部门管理", "会议室管理", "会议室用户管理", "超级管理员设置", "登录信息"}},
      {AdminConsoleKind::DeptManager,
       "远程会议管理(部门管理员)",
       {"用户管理", "会议室管理", "会议室用户管理"}},
  };
  for (const Case& c : cases) {
    CAdminConsole console(pages, c.kind, {r.link, prompter, {}});
    EXPECT_EQ(console.windowTitle(), c.title);
    ASSERT_EQ(console.Navigator()->count(), static_cast<int>(c.captions.size()));
    for (int i = 0; i < console.Navigator()->count(); ++i) {
      EXPECT_EQ(console.Navigator()->item(i)->text(), c.captions[static_cast<size_t>(i)]);
      EXPECT_EQ(console.Pages()->widget(i)->windowTitle(), c.captions[static_cast<size_t>(i)]);
    }
    EXPECT_TRUE(console.isSizeGripEnabled());
    console.ShowPage(2);
    EXPECT_EQ(console.Pages()->currentIndex(), 2);
    if (c.kind == AdminConsoleKind::SuperManager) {
      console.ShowPage(1);
      Grab(console, "admin-console-super.png");
    }
  }
  // The plain dialog: user accounts, departments, rooms, settings.
  CUserAndConfManager plain(pages, {r.link, prompter, {}});
  ASSERT_EQ(plain.Sheet()->count(), 4);
  EXPECT_EQ(plain.Sheet()->tabText(3), "超级管理员设置");
  EXPECT_EQ(plain.Sheet()->pos(), QPoint(0, 0));
}

TEST_F(AdminConsole, TheOwnPasswordIsChangedAfterTheQuestion) {
  Recorded r(*carol);
  CLoginPWSetting dialog(r.link, prompter);
  Grab(dialog, "admin-own-password.png");
  dialog.m_old->setText("c1");
  dialog.m_new->setText("c2");
  dialog.m_repeated->setText("c3");
  dialog.OnChange();
  EXPECT_EQ(prompter.LastText(), "确认密码错误");
  EXPECT_TRUE(r.records.empty());

  dialog.m_repeated->setText("c2");
  prompter.QueueAnswer(false);
  dialog.OnChange();
  EXPECT_EQ(prompter.LastText(), "是否修改本用户的密码");
  EXPECT_TRUE(r.records.empty());

  dialog.OnChange();
  ASSERT_EQ(r.Count(admin::kChangePassword), 1u);
  EXPECT_EQ(r.Last().nameA, "carol");
  std::vector<PasswordChangeRecord> sent;
  CConferenceManagerDoc::ParseSupperManagerPasswordMessages(CZqKernel_String::UTF82Ansi(r.Last().text), sent);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].oldPassword, "c1");
  EXPECT_EQ(sent[0].newPassword, "c2");
  EXPECT_TRUE(carol->effects.lines.Wait("message 提示 登录密码修改成功，请注意保存本用户的登陆密码", 20s));
  EXPECT_EQ(dialog.result(), 0);  // it stays open
  // The old password no longer matches, the new one does.
  for (const auto& [old, answer] : std::vector<std::pair<std::string, std::string>>{
           {"c1", "message 提示 登录密码修改失败"},
           {"c2", "message 提示 登录密码修改成功，请注意保存本用户的登陆密码"}}) {
    const size_t before = carol->effects.lines.CountPrefix(answer);
    ASSERT_TRUE(r.link.SendText(admin::kChangePassword, admin::PasswordDocument(old, "c2"), "carol"));
    EXPECT_TRUE(Pump([&] { return carol->effects.lines.CountPrefix(answer) > before; }, 20s)) << old;
  }
}

TEST_F(AdminConsole, TheAdministratorIsAskedAboutTheAdministratorsPassword) {
  // The own name as the administrator's account logged in would have it.
  carol->core().State().SetUserName("adm");
  Recorded r(*carol);
  CLoginPWSetting dialog(r.link, prompter);
  dialog.m_old->setText("adminpw");
  dialog.m_new->setText("adminpw");
  dialog.m_repeated->setText("adminpw");
  prompter.QueueAnswer(false);
  dialog.OnChange();
  EXPECT_EQ(prompter.LastText(), "是否修改超级管理员（adm）的密码");
  EXPECT_TRUE(r.records.empty());
}

TEST_F(AdminConsole, ThePasswordCheckComboFollowsTheServer) {
  Grant(*bob);
  Recorded r(*bob);
  adminpages::PageContext c{r.link, prompter, {}};
  CSupperManagerSetting page(c);
  page.m_timer->stop();  // the test ticks
  EXPECT_EQ(page.m_check->currentText(), "否");
  EXPECT_EQ(page.ShownValue(), -1);
  ASSERT_EQ(r.Count(admin::kReadPasswordSwitch), 1u);
  EXPECT_EQ(r.Last().size, 76u);
  // The server checks passwords: its answer to 10 is 1, shown at one tick.
  ASSERT_TRUE(Pump([&] { return r.link.Lists().passwordValidation; }));
  page.OnTimer();
  EXPECT_EQ(page.m_check->currentText(), "是");
  Grab(page, "admin-settings.png");

  // Switched off and on: 11 then 10, and the combo shows the answer.
  for (int value : {0, 1}) {
    page.m_check->setCurrentIndex(value);
    const size_t reads = r.Count(admin::kReadPasswordSwitch);
    const size_t answers = bob->effects.lines.CountPrefix("changed 6");
    page.OnApplyPasswordCheck();
    EXPECT_EQ(prompter.LastText(), "修改成功");
    EXPECT_EQ(r.records[r.records.size() - 2].sub, admin::kSetPasswordSwitch);
    EXPECT_EQ(r.records[r.records.size() - 2].flag, value);
    EXPECT_EQ(r.Count(admin::kReadPasswordSwitch), reads + 1);
    // The switch read back after the change.
    ASSERT_TRUE(Pump([&] { return bob->effects.lines.CountPrefix("changed 6") > answers; }));
    EXPECT_EQ(r.link.Lists().passwordValidation, value == 1);
    page.OnTimer();
    EXPECT_EQ(page.m_check->currentIndex(), value);
  }

  // Without the grant the server keeps its switch, and the combo goes back.
  Recorded other(*carol);
  adminpages::PageContext oc{other.link, prompter, {}};
  CSupperManagerSetting carolsPage(oc);
  carolsPage.m_timer->stop();
  ASSERT_TRUE(Pump([&] {
    carolsPage.OnTimer();
    return carolsPage.m_check->currentIndex() == 1;
  }));
  carolsPage.m_check->setCurrentIndex(0);
  carolsPage.OnApplyPasswordCheck();
  EXPECT_EQ(carolsPage.m_check->currentIndex(), 0);
  ASSERT_TRUE(Pump([&] {
    carolsPage.OnTimer();
    return carolsPage.m_check->currentIndex() == 1;
  }));
  EXPECT_TRUE(Pump([&] { return r.link.Lists().passwordValidation; }));
}

TEST_F(AdminConsole, WithoutAConnectionNothingIsSaidToHaveGone) {
  CoreHarness offline(true);
  Recorded r(offline);
  adminpages::PageContext c{r.link, prompter, {}};
  CSupperManagerSetting page(c);
  page.m_timer->stop();
  page.m_check->setCurrentIndex(1);
  page.OnApplyPasswordCheck();
  EXPECT_EQ(prompter.LastText(), "未连接服务器，修改没有发送");
  EXPECT_TRUE(r.records.empty());
  page.OnTimer();  // back to the switch as last known
  EXPECT_EQ(page.m_check->currentIndex(), 0);

  // A delete that did not go leaves the room listed.
  r.link.UpdateLists([](AdminLists& l) {
    RoomRecord room;
    room.roomID = "7";
    room.roomName = "R7";
    l.rooms = {room};
  });
  CConfManager rooms(c);
  rooms.m_timer->stop();
  rooms.OnTimer();
  rooms.m_list->selectRow(0);
  rooms.OnListClick();
  rooms.OnDelete();
  EXPECT_EQ(r.link.Lists().rooms.size(), 1u);
  EXPECT_TRUE(r.records.empty());
}

TEST_F(AdminConsole, TheKickNeedsANameAndAYesAndTheGrant) {
  Recorded r(*bob);
  adminpages::PageContext c{r.link, prompter, {}};
  CSupperManagerSetting page(c);
  const size_t before = r.records.size();
  page.OnKickUser();
  EXPECT_EQ(prompter.LastText(), "请填入用户名");
  page.m_kickName->setText("carol");
  prompter.QueueAnswer(false);
  page.OnKickUser();
  EXPECT_EQ(prompter.LastText(), "是否真的要踢走用户:carol?");
  EXPECT_EQ(r.records.size(), before);

  // Without the grant the server drops the kick.
  page.OnKickUser();
  ASSERT_EQ(r.records.size(), before + 1);
  EXPECT_EQ(r.Last().type, 22);
  EXPECT_EQ(r.Last().nameB, "carol");
  EXPECT_TRUE(WaitLogged("拒绝控制记录22: 用户bob"));
  EXPECT_FALSE(carol->effects.lines.Has("notice 您已经被主席请出了会议室"));

  Grant(*bob);
  page.OnKickUser();
  EXPECT_TRUE(carol->effects.lines.Wait("notice 您已经被主席请出了会议室", 20s));
}

// --- Rooms ---------------------------------------------------------------------

class AdminRoomPage : public AdminFixture {};

struct RoomInput {
  std::string name = "R", need = "否", password, type = "局域网", video = "100", file = "100";
  std::string begin = "无限制", end = "无限制";
};

void Fill(CConfManager& page, const RoomInput& in) {
  page.m_name->setText(QString::fromStdString(in.name));
  page.m_needPassword->setEditText(QString::fromStdString(in.need));
  page.m_password->setText(QString::fromStdString(in.password));
  page.m_type->setEditText(QString::fromStdString(in.type));
  page.m_videoLimit->setEditText(QString::fromStdString(in.video));
  page.m_fileLimit->setEditText(QString::fromStdString(in.file));
  page.m_begin->setEditText(QString::fromStdString(in.begin));
  page.m_end->setEditText(QString::fromStdString(in.end));
}

TEST_F(AdminRoomPage, AddsAreCheckedInOrderAndSentWithTheirValues) {
  Grant(*bob);
  Recorded r(*bob);
  adminpages::PageContext c{r.link, prompter, {}};
  CConfManager page(c);
  page.m_timer->stop();
  ASSERT_TRUE(Pump([&] {
    page.OnTimer();
    return page.m_list->rowCount() == 1;
  }));
  EXPECT_EQ(Cell(page.m_list, 0, 1), "Room1");
  EXPECT_EQ(Cell(page.m_list, 0, 3), "*");
  EXPECT_EQ(Cell(page.m_list, 0, 7), "无限制");
  EXPECT_EQ(page.m_dept->count(), 1);  // "无"
  EXPECT_TRUE(page.m_dept->isEnabled());

  struct Case {
    const char* what;
    RoomInput in;
    const char* message;  // nullptr: sent
  };
  auto with = [](auto change) {
    RoomInput in;
    change(in);
    return in;
  };
  const std::vector<Case> cases = {
      {"a listed name", with([](RoomInput& i) { i.name = "Room1"; }), "会议名重复"},
      {"no need", with([](RoomInput& i) { i.need = ""; }), "请填写是否需要密码"},
      {"23 bytes", with([](RoomInput& i) { i.password = Chinese(11) + "x"; }), "密码不能超过22个字符"},
      {"no type", with([](RoomInput& i) { i.type = ""; }), "请填写会议类型"},
      {"no video", with([](RoomInput& i) { i.video = ""; }), "请填写视频限制大小"},
      {"no file", with([](RoomInput& i) { i.file = ""; }), "请填写文件限制大小"},
      {"same day", with([](RoomInput& i) {
         i.begin = "2027-3-1";
         i.end = "2027-3-1";
       }),
       "会议室开始时间应该少于结束时间"},
      {"end first", with([](RoomInput& i) {
         i.begin = "2027-3-2";
         i.end = "2027-3-1";
       }),
       "会议室开始时间应该少于结束时间"},
      {"unreadable", with([](RoomInput& i) {
         i.begin = "2027.3.1 - 2027.3.5";
         i.end = "2027-3-9";
       }),
       "会议室开始时间应该少于结束时间"},
      {"22 bytes, next day", with([](RoomInput& i) {
         i.name = "甲";
         i.password = Chinese(11);
         i.begin = "2027-3-1";
         i.end = "2027-3-2";
       }),
       nullptr},
      {"empty begin", with([](RoomInput& i) {
         i.name = "乙";
         i.begin = "";
         i.end = "2027-3-2";
       }),
       nullptr},
      {"typed texts", with([](RoomInput& i) {
         i.name = "丙";
         i.need = "看情况";
         i.type = "卫星";
       }),
       nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const size_t before = r.Count(admin::kAddRoom);
    const size_t boxes = prompter.ShownBoxes().size();
    Fill(page, k.in);
    page.OnAdd();
    if (k.message) {
      EXPECT_EQ(prompter.LastText(), k.message);
      EXPECT_EQ(r.Count(admin::kAddRoom), before);
      continue;
    }
    EXPECT_EQ(prompter.ShownBoxes().size(), boxes);
    ASSERT_EQ(r.Count(admin::kAddRoom), before + 1);
    EXPECT_EQ(r.Last().size, 76 + CZqKernel_String::UTF82Ansi(r.Last().text).size() + 1);
    const RoomRecord sent = SentRoom(r.Last());
    EXPECT_EQ(sent.roomID, "-1");
    EXPECT_EQ(sent.count, "100");
    EXPECT_EQ(sent.roomName, k.in.name);
    EXPECT_EQ(sent.roomPW, k.in.password);
    EXPECT_EQ(sent.beginTime, admin::DateValue(k.in.begin));
    EXPECT_EQ(sent.roomDeptID, "0");
    EXPECT_EQ(sent.roomDeptShow, "0");
    if (k.in.need == "看情况") {
      EXPECT_EQ(sent.isPW, "看情况");  // a typed need goes as typed
      EXPECT_EQ(sent.type, "0");       // a typed type as the first
    }
  }
  ASSERT_TRUE(Pump([&] {
    page.OnTimer();
    return page.m_list->rowCount() == 4;
  }));
  EXPECT_EQ(Cell(page.m_list, 1, 3), "*");  // a password set: still "*"
  Grab(page, "admin-rooms.png");
}

TEST_F(AdminRoomPage, AnUntouchedModifySendsTheRoomsValuesAndDeletesNeedAClick) {
  Grant(*bob);
  Recorded r(*bob);
  adminpages::PageContext c{r.link, prompter, {}};
  const int dept = AddDept(r, "研发部", "carol");
  ASSERT_GT(dept, 0);
  CConfManager page(c);
  page.m_timer->stop();
  ASSERT_TRUE(Pump([&] {
    page.OnTimer();
    return page.m_list->rowCount() == 1 && page.m_dept->count() == 2;
  }));
  page.OnDelete();
  EXPECT_EQ(prompter.LastText(), "请选择会议室");
  EXPECT_EQ(r.Count(admin::kDeleteRoom), 0u);
  page.OnModify();  // before a click: the id -1
  EXPECT_EQ(SentRoom(r.Last()).roomID, "-1");

  RoomInput in;
  in.name = "研发例会";
  in.need = "是";
  in.password = "pw";
  in.type = "2M以下光纤";
  in.begin = "2027-3-1";
  in.end = "2027-3-8";
  Fill(page, in);
  page.m_attendance->setText("12");
  page.m_dept->setCurrentIndex(1);
  page.m_visibility->setCurrentIndex(1);
  page.m_manager->setText("carol");
  page.OnAdd();
  ASSERT_TRUE(Pump([&] {
    page.OnTimer();
    return page.m_list->rowCount() == 2;
  }));
  EXPECT_EQ(Cell(page.m_list, 1, 2), "是");
  EXPECT_EQ(Cell(page.m_list, 1, 4), "2M以下光纤");
  EXPECT_EQ(Cell(page.m_list, 1, 10), "只有本部门可见");
  EXPECT_EQ(Cell(page.m_list, 1, 11), "研发部");
  const RoomRecord listed = r.link.Lists().rooms[1];

  // A click fills the fields; an untouched modify sends the same room.
  page.m_list->selectRow(1);
  page.OnListClick();
  EXPECT_EQ(page.SelectedRoomId(), LeadingInteger(listed.roomID));
  EXPECT_TRUE(page.m_password->text().isEmpty());  // lists carry no password
  page.OnModify();
  RoomRecord sent = SentRoom(r.Last());
  EXPECT_EQ(r.Last().sub, admin::kUpdateRoom);
  RoomRecord expected = listed;
  expected.count = "100";
  expected.roomPW = "";
  expected.beginTime = listed.beginTime.substr(0, listed.beginTime.find(' '));
  expected.endTime = listed.endTime.substr(0, listed.endTime.find(' '));
  sent.beginTime = sent.beginTime.substr(0, sent.beginTime.find(' '));
  sent.endTime = sent.endTime.substr(0, sent.endTime.find(' '));
  EXPECT_EQ(sent.roomDeptID, std::to_string(dept));
  EXPECT_EQ(sent.roomDeptShow, "1");
  EXPECT_EQ(sent.isPW, "1");
  EXPECT_EQ(sent.type, "3");
  EXPECT_EQ(sent.attendNum, "12");
  EXPECT_EQ(sent.postUserName, "carol");
  EXPECT_EQ(sent.roomID, listed.roomID);
  EXPECT_EQ(sent.roomName, listed.roomName);
  // A renamed room is replaced in place, by its id.
  page.m_name->setText("研发周会");
  page.OnModify();
  ASSERT_TRUE(Pump([&] {
    page.OnTimer();
    return Cell(page.m_list, 1, 1) == "研发周会";
  }));
  EXPECT_EQ(page.m_list->rowCount(), 2);
  EXPECT_EQ(r.link.Lists().rooms[1].roomID, listed.roomID);
  // The same name through modify is not checked here.
  page.m_name->setText("Room1");
  page.OnModify();
  EXPECT_EQ(SentRoom(r.Last()).roomName, "Room1");

  // A delete: gone at once, and the list asked for again.
  const size_t lists = r.Count(admin::kListRooms);
  page.OnDelete();
  ASSERT_EQ(r.Count(admin::kDeleteRoom), 1u);
  EXPECT_EQ(r.Count(admin::kListRooms), lists + 1);
  ASSERT_TRUE(Pump([&] {
    page.OnTimer();
    return page.m_list->rowCount() == 1;
  }));
  EXPECT_EQ(Cell(page.m_list, 0, 1), "Room1");
}

TEST_F(AdminRoomPage, ADepartmentManagersRoomsAreHisDepartments) {
  Grant(*bob);
  Recorded r(*bob);
  const int dept = AddDept(r, "研发部", "carol");
  ASSERT_GT(dept, 0);
  AdminLink carols(carol->core());
  ASSERT_TRUE(carols.SendBare(20, 0, "carol"));
  ASSERT_TRUE(carol->effects.lines.Wait("admin 20 " + std::to_string(dept), 20s));
  Recorded c(*carol);
  c.link.SetDepartmentFilter(dept);
  adminpages::PageContext context{c.link, prompter, {}};
  CConfManager page(context);
  page.m_timer->stop();
  ASSERT_TRUE(Pump([&] {
    page.OnTimer();
    return page.m_dept->count() == 2;
  }));
  EXPECT_EQ(page.m_list->rowCount(), 0);  // Room1 is no department's
  EXPECT_EQ(page.m_dept->currentIndex(), 1);
  EXPECT_EQ(page.m_dept->currentText(), "研发部");
  EXPECT_FALSE(page.m_dept->isEnabled());
  RoomInput in;
  in.name = "carol的会议室";
  Fill(page, in);
  page.OnAdd();
  EXPECT_EQ(SentRoom(c.Last()).roomDeptID, std::to_string(dept));
  ASSERT_TRUE(Pump([&] {
    page.OnTimer();
    return page.m_list->rowCount() == 1;
  }));
  EXPECT_EQ(Cell(page.m_list, 0, 11), "研发部");
  Grab(page, "admin-rooms-manager.png");
}

TEST_F(AdminRoomPage, TheDateFieldsCalendarGivesADayOrNoDate) {
  Recorded r(*bob);
  adminpages::PageContext c{r.link, prompter, {}};
  CConfManager page(c);
  page.show();
  page.m_begin->showPopup();
  ASSERT_TRUE(page.m_begin->Calendar());
  page.m_begin->Pick(QDate(2027, 3, 4));
  EXPECT_EQ(page.m_begin->currentText(), "2027-3-4");
  page.m_begin->showPopup();
  page.m_begin->Dismiss();  // closed without a choice
  EXPECT_EQ(page.m_begin->currentText(), "无限制");
  EXPECT_TRUE(CConfManager::CheckRoomDates("", "2027-1-1"));
  EXPECT_TRUE(CConfManager::CheckRoomDates("2027-1-1 23:00:00", "2027-1-2 01:00:00"));
  EXPECT_FALSE(CConfManager::CheckRoomDates("2027-1-1", "2027-1-1 23:59:59"));
  EXPECT_FALSE(CConfManager::CheckRoomDates("tomorrow", "2027-1-2"));
}

// --- Departments -----------------------------------------------------------------

class AdminDeptPage : public AdminFixture {};

TEST_F(AdminDeptPage, AddsChangesAndDeletesGoThroughTheServer) {
  Grant(*bob);
  Recorded r(*bob);
  adminpages::PageContext c{r.link, prompter, {}};
  CDeptPropertyPage page(c);
  page.m_timer->stop();
  ASSERT_EQ(r.Count(admin::kListDepts), 1u);
  EXPECT_TRUE(page.m_list->isColumnHidden(0));

  page.OnAddDept();
  EXPECT_EQ(prompter.LastText(), "部门名称不能为空");
  EXPECT_EQ(prompter.ShownBoxes().back().kind, ui::ScriptedPrompter::Shown::Warning);
  EXPECT_EQ(r.Count(admin::kAddDept), 0u);

  // Two of one name: both go, the server decides.
  page.m_name->setText("研发部");
  page.m_manager->setText("carol");
  page.m_phone->setText("010-1234");
  page.OnAddDept();
  page.OnAddDept();
  EXPECT_EQ(r.Count(admin::kAddDept), 2u);
  // A long name: the request is sized to its text.
  page.m_name->setText(QString::fromStdString(Chinese(600)));
  page.OnAddDept();
  EXPECT_GT(r.Last().size, 1200u);
  EXPECT_EQ(r.Last().size, 76 + CZqKernel_String::UTF82Ansi(r.Last().text).size() + 1);
  // The long one is answered last.
  ASSERT_TRUE(Pump([&] {
    page.OnTimer();
    const int n = page.m_list->rowCount();
    return n >= 2 && Cell(page.m_list, n - 1, 1).toStdString() == Chinese(600);
  }));
  const int rows = page.m_list->rowCount();
  EXPECT_EQ(Cell(page.m_list, 0, 1), "研发部");
  EXPECT_EQ(Cell(page.m_list, 0, 2), "carol");
  EXPECT_EQ(Cell(page.m_list, rows - 1, 1).toStdString(), Chinese(600));

  // Delete with no row selected, modify before a click.
  page.OnDeleteDept();
  EXPECT_EQ(prompter.LastText(), "请选择一项在删除!");
  page.OnModifyDept();
  EXPECT_EQ(r.Count(admin::kUpdateDept), 0u);

  // A click, then a click on empty space keeps the id and the edits.
  page.show();
  page.m_list->selectRow(0);
  page.OnDeptListClick();
  const int id = page.SelectedDeptId();
  EXPECT_EQ(page.m_phone->text(), "010-1234");
  QTest::mouseClick(page.m_list->viewport(), Qt::LeftButton, {},
                    QPoint(5, page.m_list->viewport()->height() - 3));
  page.OnDeptListClick();
  EXPECT_EQ(page.SelectedDeptId(), id);
  EXPECT_EQ(page.m_name->text(), "研发部");

  // A record replaced in place: drawn because of the changed mark.
  page.m_list->selectRow(0);
  page.OnDeptListClick();
  page.m_name->setText("研发中心");
  page.OnModifyDept();
  ASSERT_TRUE(Pump([&] {
    page.OnTimer();
    return Cell(page.m_list, 0, 1) == "研发中心";
  }));
  EXPECT_EQ(page.m_list->rowCount(), rows);
  EXPECT_FALSE(r.link.Lists().departmentsChanged);

  // A delete: gone at once and listed again (the redraw lost the selection).
  page.m_list->selectRow(0);
  const size_t lists = r.Count(admin::kListDepts);
  page.OnDeleteDept();
  EXPECT_EQ(r.Count(admin::kDeleteDept), 1u);
  EXPECT_EQ(r.Last().sub, admin::kListDepts);
  EXPECT_EQ(r.Count(admin::kListDepts), lists + 1);
  page.OnTimer();
  EXPECT_EQ(page.m_list->rowCount(), rows - 1);
  Grab(page, "admin-departments.png");
}

TEST_F(AdminDeptPage, ARefusedDeleteComesBack) {
  Grant(*bob);
  Recorded r(*bob);
  const int dept = AddDept(r, "财务部", "carol");
  ASSERT_GT(dept, 0);
  // carol manages it: she may list it, but deleting is the super
  // administrator's.
  Recorded c(*carol);
  ASSERT_TRUE(c.link.SendBare(20, 0, "carol"));
  ASSERT_TRUE(carol->effects.lines.Wait("admin 20 " + std::to_string(dept), 20s));
  c.link.SetDepartmentFilter(dept);
  adminpages::PageContext context{c.link, prompter, {}};
  CDeptPropertyPage page(context);
  page.m_timer->stop();
  ASSERT_TRUE(Pump([&] {
    page.OnTimer();
    return page.m_list->rowCount() == 1;
  }));
  page.m_list->selectRow(0);
  page.OnDeptListClick();
  const size_t answers = carol->effects.lines.CountPrefix("changed 6");
  page.OnDeleteDept();
  ASSERT_EQ(c.Count(admin::kDeleteDept), 1u);
  page.OnTimer();
  EXPECT_EQ(page.m_list->rowCount(), 0);
  // The list asked for again is the server's: the department is still there.
  ASSERT_TRUE(Pump([&] { return carol->effects.lines.CountPrefix("changed 6") > answers; }));
  page.OnTimer();
  EXPECT_EQ(page.m_list->rowCount(), 1);
  EXPECT_TRUE(WaitLogged("拒绝管理请求 13: 用户carol"));
}

// --- Login records -----------------------------------------------------------

class AdminLoginInfoPage : public AdminFixture {};

std::string ReadBack(const fs::path& file) {
  const fs::path out = file.string() + ".txt";
  const fs::path py = file.string() + ".py";
  std::ofstream(py) << "import sys, openpyxl\n"
                       "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                       "o = open(sys.argv[2], 'w', encoding='utf-8')\n"
                       "o.write('SHEET ' + ws.title + '\\n')\n"
                       "for row in ws.iter_rows(values_only=True):\n"
                       "    o.write('|'.join('' if v is None else str(v) for v in row) + '\\n')\n";
  // Debian's own interpreter, which has python3-openpyxl.
  const std::string command =
      "/usr/bin/python3 '" + py.string() + "' '" + file.string() + "' '" + out.string() + "'";
  if (std::system(command.c_str()) != 0) return "unreadable";
  return testsupport::readFile(out);
}

TEST_F(AdminLoginInfoPage, FieldsAreCheckedAndTheTypeIsSentAsOneOrZero) {
  Grant(*bob);
  Recorded r(*bob);
  adminpages::PageContext c{r.link, prompter, {}};
  CLoginInfoDlg page(c);
  page.m_timer->stop();
  ASSERT_EQ(r.Count(admin::kListLoginInfos), 1u);
  EXPECT_EQ(r.Last().size, 76u);

  struct Case {
    const char *user, *room, *type, *time, *message;
  };
  const std::vector<Case> cases = {
      {"", "Room1", "上线", "2027-1-1 8:00:00", "请填写用户名"},
      {"carol", "", "上线", "2027-1-1 8:00:00", "请填写会议室名称"},
      {"carol", "Room1", "", "2027-1-1 8:00:00", "请填写登录类型"},
      {"carol", "Room1", "上线", "", "请填写登录时间"},
  };
  for (const Case& k : cases) {
    page.m_user->setText(k.user);
    page.m_room->setText(k.room);
    page.m_type->setEditText(k.type);
    page.m_time->setText(k.time);
    page.OnAddRecord();
    EXPECT_EQ(prompter.LastText(), k.message);
    page.OnModifyRecord();
    EXPECT_EQ(prompter.LastText(), k.message);
  }
  EXPECT_EQ(r.Count(admin::kAddLoginInfo) + r.Count(admin::kUpdateLoginInfo), 0u);
  page.OnDeleteRecord();
  EXPECT_EQ(prompter.LastText(), "请选择登录信息");
  EXPECT_EQ(r.Count(admin::kDeleteLoginInfo), 0u);

  // A typed type goes as "0"; a modify before a click names -1.
  page.m_user->setText("carol");
  page.m_room->setText("Room1");
  page.m_type->setEditText("在线");
  page.m_time->setText("2027-01-01 08:00:00");
  page.OnModifyRecord();
  EXPECT_EQ(SentLogin(r.Last()).loginInfoID, "-1");
  EXPECT_EQ(SentLogin(r.Last()).type, "0");
  page.m_user->setText("eve");
  page.m_type->setEditText("上线");
  page.OnAddRecord();
  EXPECT_EQ(SentLogin(r.Last()).loginInfoID, "-1");
  EXPECT_EQ(SentLogin(r.Last()).type, "1");
  // The answer to 21 appends the record.
  ASSERT_TRUE(Pump([&] {
    page.OnTimer();
    for (int i = 0; i < page.m_list->rowCount(); ++i)
      if (Cell(page.m_list, i, 1) == "eve") return true;
    return false;
  }));
  const int eve = page.m_list->rowCount() - 1;
  EXPECT_EQ(Cell(page.m_list, eve, 3), "上线");

  // A click and a modify: replaced in place by the answer to 23.
  page.m_list->selectRow(eve);
  page.OnRecordListClick();
  EXPECT_EQ(page.m_user->text(), "eve");
  page.m_type->setEditText("离线");
  page.OnModifyRecord();
  EXPECT_EQ(SentLogin(r.Last()).loginInfoID, std::to_string(page.SelectedLoginId()));
  ASSERT_TRUE(Pump([&] {
    page.OnTimer();
    return Cell(page.m_list, eve, 3) == "离线";
  }));
  Grab(page, "admin-login-records.png");

  // The query, empty too: 77 bytes.
  page.OnQuery();
  EXPECT_EQ(r.Last().sub, admin::kListLoginInfos);
  EXPECT_EQ(r.Last().size, 77u);
  page.m_search->setText("eve");
  page.OnQuery();
  ASSERT_TRUE(Pump([&] {
    page.OnTimer();
    return page.m_list->rowCount() == 1;
  }));
  // A delete: gone, and the same query asked again.
  page.m_list->selectRow(0);
  page.OnRecordListClick();
  page.OnDeleteRecord();
  EXPECT_EQ(r.Count(admin::kDeleteLoginInfo), 1u);
  EXPECT_EQ(r.Last().text, "eve");
  ASSERT_TRUE(Pump([&] {
    page.OnTimer();
    return page.m_list->rowCount() == 0;
  }));
}

TEST_F(AdminLoginInfoPage, TheExportHoldsTheHeaderAndEveryShownRecord) {
  Grant(*bob);
  Recorded r(*bob);
  adminpages::PageContext c{r.link, prompter, {}};
  CLoginInfoDlg page(c);
  page.m_timer->stop();
  // None shown: the header alone.
  page.m_search->setText("nobody");
  page.OnQuery();
  ASSERT_TRUE(Pump(
      [&] { return r.link.Lists().loginInfos.empty() && bob->effects.lines.CountPrefix("changed") > 0; }));
  page.OnTimer();
  const fs::path none = dir.path() / "none.xlsx";
  prompter.QueueFile(none.string());
  page.OnExportExcel();
  EXPECT_EQ(prompter.LastText(), "生成excel成功");
  EXPECT_EQ(ReadBack(none), "SHEET 登录信息\n登录ID|用户名|会议名称|登录类型|时间\n");

  // The logins of bob and carol: every row, the last included.
  page.m_search->setText("");
  page.OnQuery();
  ASSERT_TRUE(Pump([&] {
    page.OnTimer();
    return page.RowsDrawn() >= 2;
  }));
  const auto records = r.link.Lists().loginInfos;
  const fs::path all = dir.path() / "all.xlsx";
  prompter.QueueFile(all.string());
  page.OnExportExcel();
  std::string expected = "SHEET 登录信息\n登录ID|用户名|会议名称|登录类型|时间\n";
  for (const LoginInfoRecord& l : records)
    expected += l.loginInfoID + "|" + l.userName + "|" + l.roomName + "|" + admin::LoginTypeWord(l.type) +
                "|" + l.loginTime + "\n";
  EXPECT_EQ(ReadBack(all), expected);
  EXPECT_NE(expected.find("|carol|"), std::string::npos);
  // A folder that cannot be written: the failure is said.
  prompter.QueueFile((dir.path() / "no" / "such" / "x.xlsx").string());
  page.OnExportExcel();
  EXPECT_EQ(prompter.LastText().rfind(admin::kExportFailed, 0), 0u);
}

// --- The kick-user dialog ------------------------------------------------------

class AdminDelUserDlg : public AdminFixture {};

TEST_F(AdminDelUserDlg, TheQuestionComesAfterTheDialogClosed) {
  Recorded r(*bob);
  struct Case {
    std::string name;
    bool yes;
  };
  for (const Case& k : std::vector<Case>{{"", false}, {"", true}, {"carol", false}}) {
    const size_t before = r.records.size();
    CDelUserDlg dialog(r.link, prompter);
    dialog.show();
    Grab(dialog, "admin-kick.png");
    dialog.m_users->setEditText(QString::fromStdString(k.name));
    prompter.QueueAnswer(k.yes);
    dialog.OnKickUser();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(prompter.LastText(), "是否真的要踢走用户:" + k.name + "?");
    ASSERT_EQ(r.records.size(), before + (k.yes ? 1 : 0));
    if (k.yes) {
      EXPECT_EQ(r.Last().type, 22);
      EXPECT_EQ(r.Last().size, 76u);
      EXPECT_EQ(r.Last().nameB, k.name);
    }
  }
  // With the grant, a yes removes carol from the meeting.
  Grant(*bob);
  CDelUserDlg dialog(r.link, prompter);
  dialog.m_users->setEditText("carol");
  dialog.OnKickUser();
  EXPECT_TRUE(carol->effects.lines.Wait("notice 您已经被主席请出了会议室", 20s));
}

TEST_F(AdminConsole, EveryPagesDefaultButtonIsTheConsolesWhenItsPageShows) {
  Recorded r(*bob);
  AdminPageList pages = AdminPageList::Standard();
  pages.SetMaker(AdminPage::UserAccounts,
                 [](adminpages::PageContext& c) { return new CUserPerMissionPropertyPage(c); });
  pages.SetMaker(AdminPage::RoomMembership,
                 [](adminpages::PageContext& c) { return new CUserRoomPropertyPage(c); });
  CAdminConsole console(pages, AdminConsoleKind::SuperManager, {r.link, prompter, {}});
  const std::vector<std::pair<AdminPage, int>> shown = {
      {AdminPage::UserAccounts, 0}, {AdminPage::Departments, 1}, {AdminPage::UserAccounts, 0}};
  for (const auto& [page, index] : shown) {
    SCOPED_TRACE(index);
    console.ShowPage(index);
    auto* add = console.Page(page)->findChild<QPushButton*>("1");
    ASSERT_TRUE(add);
    EXPECT_TRUE(add->isDefault());
  }
}

// --- The user accounts page ----------------------------------------------------

class AdminUserPage : public AdminFixture {
 protected:
  UserRecord SentUser(const Sent& s) {
    std::vector<UserRecord> users;
    CConferenceManagerDoc::ParseUserManagerMessages(CZqKernel_String::UTF82Ansi(s.text), users);
    return users.empty() ? UserRecord{} : users.front();
  }
  // Pumps the page's redraw until the listed user has a row; its row.
  int RowOf(CUserPerMissionPropertyPage& page, const std::string& name) {
    int row = -1;
    EXPECT_TRUE(Pump([&] {
      page.OnTimer();
      for (int i = 0; i < page.m_list->rowCount(); ++i)
        if (Cell(page.m_list, i, 1).toStdString() == name) row = i;
      return row >= 0;
    })) << name;
    return row;
  }
};

TEST_F(AdminUserPage, AddsAreCheckedInOrderAndSentSizedToTheirDocument) {
  Grant(*bob);
  Recorded r(*bob);
  adminpages::PageContext c{r.link, prompter, {}};
  CUserPerMissionPropertyPage page(c);
  page.m_timer->stop();
  EXPECT_EQ(r.Count(admin::kListUsers), 1u);
  EXPECT_EQ(r.Count(admin::kListDepts), 1u);
  EXPECT_TRUE(page.m_list->isColumnHidden(0));
  ASSERT_GE(RowOf(page, "dave"), 0);
  EXPECT_EQ(Cell(page.m_list, RowOf(page, "bob"), 2), "*");
  EXPECT_EQ(page.m_password->text(), "");
  Grab(page, "user-page.png");

  struct Case {
    std::string name, password, rights;
    const char* refusal;  // nullptr: sent
  };
  const std::vector<Case> cases = {
      {"", "p", "否", "请填写用户名"},
      {"bob", "p", "否", "用户名重复"},
      {"张三", "", "否", "请填写密码"},
      {"张三", Chinese(11) + "x", "否", "密码不能超过22个字符"},  // 23 bytes
      {"张三", "p", "", "请选择权限"},
      {"张三", Chinese(11), "是", nullptr},  // 22 bytes fit
      {"Bob", "p", "否", nullptr},           // another letter case is another name
      {"9457+3352", "p", "否", nullptr},     // an ordinary name
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name + "/" + k.password + "/" + k.rights);
    const size_t before = r.Count(admin::kAddUser);
    const size_t boxes = prompter.ShownBoxes().size();
    page.m_name->setText(QString::fromStdString(k.name));
    page.m_password->setText(QString::fromStdString(k.password));
    page.m_rights->setCurrentText(QString::fromStdString(k.rights));
    page.OnAddUser();
    if (k.refusal) {
      EXPECT_EQ(r.Count(admin::kAddUser), before);
      EXPECT_EQ(prompter.LastText(), k.refusal);
      continue;
    }
    EXPECT_EQ(prompter.ShownBoxes().size(), boxes);
    ASSERT_EQ(r.Count(admin::kAddUser), before + 1);
    EXPECT_EQ(r.Last().size, 76 + CZqKernel_String::UTF82Ansi(r.Last().text).size() + 1);
    const UserRecord u = SentUser(r.Last());
    EXPECT_EQ(u.userID, "-1");
    EXPECT_EQ(u.userName, k.name);
    EXPECT_EQ(u.password, k.password);
    EXPECT_EQ(u.isChairMan, k.rights == "是" ? "1" : "0");
    EXPECT_EQ(u.deptID, "");  // "无"
  }
  const int row = RowOf(page, "张三");
  ASSERT_GE(row, 0);
  EXPECT_EQ(Cell(page.m_list, row, 3), "是");
  EXPECT_EQ(Cell(page.m_list, row, 4), "无");
  EXPECT_EQ(Cell(page.m_list, row, 2), "*");
  EXPECT_GE(RowOf(page, "9457+3352"), 0);

  // A phone far beyond the old record's room goes whole.
  page.m_name->setText("李四");
  page.m_password->setText("p");
  page.m_phone->setText(QString::fromStdString(std::string(1500, '7')));
  page.OnAddUser();
  EXPECT_GT(r.Last().size, 1500u);
  EXPECT_GE(RowOf(page, "李四"), 0);
}

TEST_F(AdminUserPage, ModifyAndDeleteNeedAChoiceAndAnEmptyPasswordKeepsTheStoredOne) {
  Grant(*bob);
  Recorded r(*bob);
  adminpages::PageContext c{r.link, prompter, {}};
  CUserPerMissionPropertyPage page(c);
  page.m_timer->stop();
  ASSERT_GE(RowOf(page, "dave"), 0);

  // Before a choice: delete asks for one, modify sends "-1".
  page.OnDeleteUser();
  EXPECT_EQ(prompter.LastText(), "请选择用户名");
  EXPECT_EQ(r.Count(admin::kDeleteUser), 0u);
  page.m_name->setText("nobody");
  page.m_rights->setCurrentText("");
  page.OnModifyUser();
  ASSERT_EQ(r.Count(admin::kUpdateUser), 1u);
  EXPECT_EQ(SentUser(r.Last()).userID, "-1");
  EXPECT_EQ(SentUser(r.Last()).isChairMan, "0");
  page.m_password->setText(QString::fromStdString(Chinese(11) + "x"));
  page.OnModifyUser();
  EXPECT_EQ(prompter.LastText(), "密码不能超过22个字符");
  EXPECT_EQ(r.Count(admin::kUpdateUser), 1u);

  // dave's phone changes; his password, left empty, stays.
  page.show();
  const int row = RowOf(page, "dave");
  page.m_list->selectRow(row);
  page.OnUserListClick();
  EXPECT_EQ(page.m_name->text(), "dave");
  EXPECT_EQ(page.m_password->text(), "");
  const int id = page.SelectedUserId();
  EXPECT_GT(id, 1);
  page.m_phone->setText("555");
  page.OnModifyUser();
  EXPECT_EQ(SentUser(r.Last()).password, "");
  EXPECT_EQ(SentUser(r.Last()).userID, std::to_string(id));
  ASSERT_TRUE(Pump([&] {
    page.OnTimer();
    return Cell(page.m_list, row, 5) == "555";
  }));
  EXPECT_EQ(page.SelectedUserId(), id);
  dave = Join("dave", "d1", nullptr, 0, true);
  EXPECT_TRUE(dave) << "the stored password was kept";

  // The built-in administrator is never deleted.
  r.link.UpdateLists([](AdminLists& l) {
    UserRecord admin;
    admin.userID = "1";
    admin.userName = "admin";
    l.users.insert(l.users.begin(), admin);
  });
  page.OnTimer();
  page.m_list->clearSelection();
  page.m_list->selectRow(0);
  page.OnUserListClick();
  ASSERT_EQ(page.SelectedUserId(), 1);
  const size_t boxes = prompter.ShownBoxes().size();
  page.OnDeleteUser();
  EXPECT_EQ(r.Count(admin::kDeleteUser), 0u);
  EXPECT_EQ(prompter.ShownBoxes().size(), boxes);

  // dave is deleted: the row goes, and the list asked for again has him no more.
  const int daveRow = RowOf(page, "dave");
  page.m_list->clearSelection();
  page.m_list->selectRow(daveRow);
  page.OnUserListClick();
  const size_t lists = r.Count(admin::kListUsers);
  page.OnDeleteUser();
  ASSERT_EQ(r.Count(admin::kDeleteUser), 1u);
  EXPECT_EQ(r.Last().sub, admin::kListUsers);
  EXPECT_EQ(r.Count(admin::kListUsers), lists + 1);
  ASSERT_TRUE(Pump([&] {
    page.OnTimer();
    for (int i = 0; i < page.m_list->rowCount(); ++i)
      if (Cell(page.m_list, i, 1) == "dave") return false;
    return page.m_list->rowCount() > 0 && Cell(page.m_list, 0, 1) != "admin";
  }));
}

TEST_F(AdminUserPage, FindHighlightsOneRowAlsoAcrossOpenings) {
  Grant(*bob);
  Recorded r(*bob);
  adminpages::PageContext c{r.link, prompter, {}};
  {
    CUserPerMissionPropertyPage page(c);
    page.m_timer->stop();
    ASSERT_GE(RowOf(page, "dave"), 0);
    page.OnFindUser();
    EXPECT_EQ(prompter.LastText(), "请填入用户名");
    page.m_name->setText("Dave");  // the case counts
    page.OnFindUser();
    EXPECT_EQ(prompter.LastText(), "用户名查询不到");
    page.m_name->setText("carol");
    page.OnFindUser();
    const int carolRow = RowOf(page, "carol");
    EXPECT_EQ(CUserPerMissionPropertyPage::LastHighlightedRow(), carolRow);
    EXPECT_EQ(page.m_list->FirstSelectedRow(), carolRow);
    EXPECT_EQ(page.SelectedRow(), carolRow);
    EXPECT_EQ(page.m_name->text(), "carol");
  }
  // A second opening: the find clears the row the first one highlighted.
  CUserPerMissionPropertyPage page(c);
  page.m_timer->stop();
  const int carolRow = RowOf(page, "carol");
  const int daveRow = RowOf(page, "dave");
  page.m_list->selectionModel()->select(page.m_list->model()->index(carolRow, 1),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
  page.m_name->setText("dave");
  page.OnFindUser();
  EXPECT_EQ(CUserPerMissionPropertyPage::LastHighlightedRow(), daveRow);
  EXPECT_FALSE(page.m_list->selectionModel()->isRowSelected(carolRow, {}));
  EXPECT_TRUE(page.m_list->selectionModel()->isRowSelected(daveRow, {}));
  EXPECT_EQ(page.m_name->text(), "dave");
}

TEST_F(AdminUserPage, AManagersDepartmentIsFixedAndHisUsersAreHis) {
  Grant(*bob);
  Recorded admin(*bob);
  const int dept = AddDept(admin, "销售部", "carol");
  ASSERT_GT(dept, 0);
  Recorded r(*carol);
  ASSERT_TRUE(r.link.SendBare(20, 0, "carol"));
  ASSERT_TRUE(carol->effects.lines.Wait("admin 20 " + std::to_string(dept), 20s));
  r.link.SetDepartmentFilter(dept);
  adminpages::PageContext c{r.link, prompter, {}};
  CUserPerMissionPropertyPage page(c);
  page.m_timer->stop();
  ASSERT_TRUE(Pump([&] {
    page.OnTimer();
    return page.m_dept->count() == 2;
  }));
  EXPECT_EQ(page.m_dept->currentText(), "销售部");
  EXPECT_FALSE(page.m_dept->isEnabled());
  page.m_name->setText("王五");
  page.m_password->setText("w1");
  page.OnAddUser();
  EXPECT_EQ(SentUser(r.Last()).deptID, std::to_string(dept));
  const int row = RowOf(page, "王五");
  ASSERT_GE(row, 0);
  EXPECT_EQ(Cell(page.m_list, row, 4), "销售部");
  // Only his department's users are listed.
  for (int i = 0; i < page.m_list->rowCount(); ++i) EXPECT_NE(Cell(page.m_list, i, 1), "dave");
  // His import goes into his department too.
  const fs::path file = fs::path(testing::TempDir()) / "manager-users.csv";
  std::ofstream(file) << "赵六,z1\n";
  ASSERT_TRUE(page.ImportFile(file.string()));
  EXPECT_EQ(SentUser(r.Last()).deptID, std::to_string(dept));
  EXPECT_GE(RowOf(page, "赵六"), 0);
}

TEST_F(AdminUserPage, TheCsvImportSendsEveryNamedLineOfAGbkOrAUtf8File) {
  Grant(*bob);
  Recorded r(*bob);
  adminpages::PageContext c{r.link, prompter, {}};
  CUserPerMissionPropertyPage page(c);
  page.m_timer->stop();
  ASSERT_GE(RowOf(page, "dave"), 0);
  const fs::path dir = fs::path(testing::TempDir()) / "user-import";
  fs::create_directories(dir);
  const fs::path gbk = dir / "gbk.csv", utf8 = dir / "utf8.csv";
  std::ofstream(gbk, std::ios::binary) << CZqKernel_String::UTF82Ansi(
      "用户名,密码\r\n  孙七 , s1 \r\n,nobody\r\n\r\n周八\r\n吴九,w9,extra\r\nbob,again\r\n9457+3352,x");
  std::ofstream(utf8, std::ios::binary) << "\xEF\xBB\xBF郑十,z10\n钱一,q1";

  // No: nothing; Yes and a cancelled file choice: nothing.
  prompter.QueueAnswer(false);
  page.OnBatchAddUsers();
  prompter.QueueAnswer(true);
  prompter.QueueFile("");
  page.OnBatchAddUsers();
  EXPECT_EQ(r.Count(admin::kAddUser), 0u);
  // A file that cannot be opened.
  prompter.QueueAnswer(true);
  prompter.QueueFile((dir / "missing.csv").string());
  page.OnBatchAddUsers();
  EXPECT_EQ(prompter.LastText(), "无法打开选择的批量用户文件！");

  prompter.QueueAnswer(true);
  prompter.QueueFile(gbk.string());
  page.OnBatchAddUsers();
  struct Want {
    std::string name, password;
  };
  const std::vector<Want> wanted = {{"用户名", "密码"}, {"孙七", "s1"},   {"周八", ""},
                                    {"吴九", "w9"},     {"bob", "again"}, {"9457+3352", "x"}};
  ASSERT_EQ(r.Count(admin::kAddUser), wanted.size());
  std::vector<UserRecord> sent;
  for (const Sent& s : r.records)
    if (s.sub == admin::kAddUser) sent.push_back(SentUser(s));
  for (size_t i = 0; i < wanted.size(); ++i) {
    SCOPED_TRACE(wanted[i].name);
    EXPECT_EQ(sent[i].userName, wanted[i].name);
    EXPECT_EQ(sent[i].password, wanted[i].password);
    EXPECT_EQ(sent[i].userID, "-1");
    EXPECT_EQ(sent[i].isChairMan, "");
    EXPECT_EQ(sent[i].deptID, "");
  }
  prompter.QueueAnswer(true);
  prompter.QueueFile(utf8.string());
  page.OnBatchAddUsers();
  EXPECT_EQ(SentUser(r.Last()).userName, "钱一");
  // The server takes the new names (a taken one, bob, it does not answer).
  for (const char* name : {"孙七", "周八", "吴九", "9457+3352", "郑十", "钱一"})
    EXPECT_GE(RowOf(page, name), 0);
  Grab(page, "user-page-imported.png");
}

// --- The room membership page ----------------------------------------------------

class AdminMembershipPage : public AdminFixture {
 protected:
  // A room added through bob's room page; true when the server listed it.
  bool AddRoom(Recorded& r, const std::string& name, const std::string& begin, const std::string& end) {
    adminpages::PageContext c{r.link, prompter, {}};
    CConfManager page(c);
    page.m_timer->stop();
    RoomInput in;
    in.name = name;
    in.begin = begin;
    in.end = end;
    Fill(page, in);
    page.OnAdd();
    return Pump([&] {
      for (const RoomRecord& room : r.link.Lists().rooms)
        if (room.roomName == name) return true;
      return false;
    });
  }
  static QStringList Rows(adminui::ReportList* list) {
    QStringList out;
    for (int i = 0; i < list->rowCount(); ++i) out << list->Text(i, 0);
    return out;
  }
  static int RowNamed(adminui::ReportList* list, const QString& name) {
    for (int i = 0; i < list->rowCount(); ++i)
      if (list->Text(i, 0) == name) return i;
    return -1;
  }
  // The users the server assigns to the room (72/17), by name.
  std::set<std::string> ServerRoomUsers(CUserRoomPropertyPage& page, Recorded& r, size_t expected) {
    std::set<std::string> names;
    // Emptied first, so only the answer fills it.
    r.link.UpdateLists([](AdminLists& l) { l.roomUsers.clear(); });
    page.OnRoomSelChange();
    EXPECT_TRUE(Pump([&] {
      page.OnTimer();
      names.clear();
      for (const UserRecord& u : r.link.Lists().roomUsers) names.insert(u.userName);
      return names.size() == expected && page.m_roomUsers->rowCount() == static_cast<int>(expected);
    })) << names.size();
    return names;
  }
};

TEST_F(AdminMembershipPage, SelectedAndTickedUsersJoinTickedOnesLeave) {
  Grant(*bob);
  Recorded r(*bob);
  ASSERT_TRUE(AddRoom(r, "过期会议室", "2000-1-1", "2000-1-2"));
  adminpages::PageContext c{r.link, prompter, {}};
  CUserRoomPropertyPage page(c);
  page.m_timer->stop();
  ASSERT_GE(r.records.size(), 3u);
  EXPECT_EQ(r.records[r.records.size() - 3].sub, admin::kListDepts);
  EXPECT_EQ(r.records[r.records.size() - 2].sub, admin::kListRooms);
  EXPECT_EQ(r.records[r.records.size() - 2].flag, 1);
  EXPECT_EQ(r.Last().sub, admin::kListDeptUsers);
  EXPECT_EQ(r.Last().nameA, "0");
  EXPECT_EQ(r.Last().size, 76u);
  ASSERT_TRUE(Pump([&] {
    page.OnTimer();
    return page.m_room->count() == 1 && RowNamed(page.m_users, "dave") >= 0;
  }));
  const int everyone = page.m_users->rowCount();  // the administrator's row too
  // Only the room valid today is offered; the room page's list keeps both.
  EXPECT_EQ(page.m_room->itemText(0), "Room1");
  EXPECT_EQ(page.ChosenRoomId(), 1);
  EXPECT_EQ(r.Last().sub, admin::kListRoomUsers);
  EXPECT_EQ(r.Last().nameA, "1");
  EXPECT_EQ(page.m_dept->itemText(0), "全部");
  {
    CConfManager rooms(c);
    rooms.m_timer->stop();
    ASSERT_TRUE(Pump([&] {
      rooms.OnTimer();
      return rooms.m_list->rowCount() == 2;
    }));
    page.OnTimer();
    EXPECT_EQ(page.m_room->count(), 1);
    EXPECT_EQ(r.link.Lists().rooms.size(), 2u);
  }

  // carol selected, dave ticked: both join; bob neither.
  page.show();
  const int carolRow = RowNamed(page.m_users, "carol"), daveRow = RowNamed(page.m_users, "dave");
  ASSERT_GE(carolRow, 0);
  ASSERT_GE(daveRow, 0);
  page.m_users->selectRow(carolRow);
  page.m_users->SetChecked(daveRow, true);
  const size_t before = r.Count(admin::kSetUserRoom);
  page.OnAddRoomUsers();
  ASSERT_EQ(r.Count(admin::kSetUserRoom), before + 2);
  EXPECT_EQ(r.Last().nameA, "1");
  EXPECT_EQ(r.Last().size, 76u);
  EXPECT_EQ(Rows(page.m_roomUsers).size(), 2);
  EXPECT_TRUE(Rows(page.m_roomUsers).contains("carol"));
  EXPECT_TRUE(Rows(page.m_roomUsers).contains("dave"));
  // Added twice: nothing goes again.
  page.OnAddRoomUsers();
  EXPECT_EQ(r.Count(admin::kSetUserRoom), before + 2);
  EXPECT_EQ(ServerRoomUsers(page, r, 2), (std::set<std::string>{"carol", "dave"}));
  Grab(page, "membership-page.png");

  // Only a ticked row leaves: carol selected stays, dave ticked leaves.
  page.m_roomUsers->clearSelection();
  page.m_roomUsers->selectRow(RowNamed(page.m_roomUsers, "carol"));
  page.m_roomUsers->SetChecked(RowNamed(page.m_roomUsers, "dave"), true);
  page.OnRemoveRoomUsers();
  ASSERT_EQ(r.Count(admin::kSetUserRoom), before + 3);
  EXPECT_EQ(r.Last().nameA, "0");
  EXPECT_EQ(page.m_roomUsers->rowCount(), 0);
  page.OnTimer();
  EXPECT_EQ(Rows(page.m_roomUsers), QStringList{"carol"});
  EXPECT_EQ(ServerRoomUsers(page, r, 1), (std::set<std::string>{"carol"}));

  // "全选" ticks every row; unticked again, none.
  page.m_allUsers->setChecked(true);
  page.OnSelectAllUsers();
  for (int i = 0; i < page.m_users->rowCount(); ++i) EXPECT_TRUE(page.m_users->IsChecked(i));
  page.m_allUsers->setChecked(false);
  page.OnSelectAllUsers();
  for (int i = 0; i < page.m_users->rowCount(); ++i) EXPECT_FALSE(page.m_users->IsChecked(i));

  // A department chosen: the right list is empty until a room is chosen.
  page.m_dept->setCurrentIndex(0);
  page.OnDeptSelChange();
  EXPECT_EQ(r.Last().sub, admin::kListDeptUsers);
  ASSERT_TRUE(Pump([&] {
    page.OnTimer();
    return page.m_users->rowCount() == everyone;
  }));
  EXPECT_EQ(page.m_roomUsers->rowCount(), 0);
  EXPECT_EQ(ServerRoomUsers(page, r, 1), (std::set<std::string>{"carol"}));
}

TEST_F(AdminMembershipPage, AManagerWithoutAValidRoomIsToldToChooseOne) {
  Grant(*bob);
  Recorded r(*bob);
  const int dept = AddDept(r, "市场部", "carol");
  ASSERT_GT(dept, 0);
  Recorded c(*carol);
  ASSERT_TRUE(c.link.SendBare(20, 0, "carol"));
  ASSERT_TRUE(carol->effects.lines.Wait("admin 20 " + std::to_string(dept), 20s));
  c.link.SetDepartmentFilter(dept);
  adminpages::PageContext context{c.link, prompter, {}};
  {
    // An expired room of her department, and a user of it.
    CConfManager rooms(context);
    rooms.m_timer->stop();
    RoomInput in;
    in.name = "旧会议室";
    in.begin = "2000-1-1";
    in.end = "2000-1-2";
    Fill(rooms, in);
    rooms.OnAdd();
    CUserPerMissionPropertyPage users(context);
    users.m_timer->stop();
    users.m_name->setText("孙七");
    users.m_password->setText("s1");
    users.OnAddUser();
    ASSERT_TRUE(Pump([&] {
      rooms.OnTimer();
      return rooms.m_list->rowCount() == 1;
    }));
  }
  CUserRoomPropertyPage page(context);
  page.m_timer->stop();
  ASSERT_TRUE(Pump([&] {
    page.OnTimer();
    return page.m_dept->count() == 2 && page.m_users->rowCount() == 1;
  }));
  EXPECT_FALSE(page.m_dept->isEnabled());
  EXPECT_EQ(page.m_dept->currentText(), "市场部");
  EXPECT_EQ(page.m_users->Text(0, 0), "孙七");
  // The expired room stays in the room page's list, and is not offered here.
  EXPECT_EQ(c.link.Lists().rooms.size(), 1u);
  EXPECT_EQ(page.m_room->count(), 0);
  EXPECT_EQ(page.ChosenRoomId(), 0);
  page.m_users->SetChecked(0, true);
  page.OnAddRoomUsers();
  EXPECT_EQ(prompter.LastText(), "请先选择需要进入的会议室，才能使用户进入相应的会议室");
  EXPECT_EQ(c.Count(admin::kSetUserRoom), 0u);
  EXPECT_EQ(c.Count(admin::kListRoomUsers), 0u);
}

// --- The room settings dialog ----------------------------------------------------

// alice is the room's chairman, bob a member; each dialog is shown the
// server's answers through the program's content, as in the window.
class RoomContentDlg : public DizFixture {
 protected:
  struct Shown final : RoomSettingsPart {
    void ShowRoomSettings(const ConfContentFields& f) override {
      ++answers;
      if (dialog) dialog->ShowRoomSettings(f);
    }
    ConfContentDlg* dialog = nullptr;
    int answers = 0;
  };
  struct Member {
    Member(CoreHarness& h, ui::Prompter& prompter)
        : harness(h), r(h), content(nullptr), dialog(r.link, prompter) {
      h.core().State().SetRoomName("Room1");  // as the window does at its start
      shown.dialog = &dialog;
      content.SetRoomSettings(&shown);
      h.OnWindow([&] { h.core().Dispatcher().SetContent(&content); });
    }
    ~Member() {
      harness.OnWindow([&] { harness.core().Dispatcher().SetContent(nullptr); });
    }
    // Opens the dialog as the window does and waits for the answer.
    bool Open() {
      const int before = shown.answers;
      if (!dialog.RequestRoomContent()) return false;
      return Pump([&] { return shown.answers > before; });
    }
    ConfContentFields LastChange() const {
      ConfContentFields f;
      for (const Sent& s : r.records)
        if (s.type == 84) {
          f = {};
          CConfContentDoc::ParseRoomNode(CZqKernel_String::UTF82Ansi(s.text), f);
        }
      return f;
    }
    size_t Changes() const {
      size_t n = 0;
      for (const Sent& s : r.records) n += s.type == 84;
      return n;
    }
    CoreHarness& harness;
    Recorded r;
    ProgramContent content;
    Shown shown;
    ConfContentDlg dialog;
  };

  void SetUp() override {
    testsupport::App();
    StartDiz({{"alice", "a1", 1}, {"bob", "b1"}}, {testclient::Room(1, "Room1")});
    if (IsSkipped()) return;
    alice = Join("alice", "a1", nullptr, 1, true);
    bob = Join("bob", "b1", nullptr, 0, true);
    ASSERT_TRUE(alice && bob);
    prompter.SetDefaultAnswer(true);
  }
  void TearDown() override {
    alice.reset();
    bob.reset();
    DizFixture::TearDown();
  }

  ui::ScriptedPrompter prompter;
  std::unique_ptr<CoreHarness> alice, bob;
};

TEST_F(RoomContentDlg, OpensOnTheRoomsSettingsAndTheChairmanChangesThem) {
  Member a(*alice, prompter);
  ASSERT_TRUE(a.Open());
  // The departments first, then the room's request with the own name.
  ASSERT_GE(a.r.records.size(), 2u);
  EXPECT_EQ(a.r.records[a.r.records.size() - 2].sub, admin::kListDepts);
  const Sent& request = a.r.Last();
  EXPECT_EQ(request.type, 83);
  EXPECT_EQ(request.nameA, "alice");
  EXPECT_EQ(request.size, 76 + CZqKernel_String::UTF82Ansi(request.text).size() + 1);
  ConfContentDlg& d = a.dialog;
  EXPECT_EQ(d.m_name->text(), "Room1");
  EXPECT_FALSE(d.m_name->isEnabled());
  EXPECT_EQ(d.m_begin->currentText(), "无限制");
  EXPECT_EQ(d.m_end->currentText(), "无限制");
  EXPECT_EQ(d.m_password->text(), "");
  EXPECT_EQ(d.m_dept->currentText(), "无");
  EXPECT_EQ(d.m_videoLimit->count(), 14);
  EXPECT_EQ(d.m_fileLimit->count(), 16);
  Grab(d, "room-settings.png");

  // Both dates empty go empty; the text, the maximum and the type change.
  d.m_content->setPlainText("议程：第一项\n第二项");
  d.m_attendNum->setText("12");
  d.m_type->setEditText("10M以上光纤");
  prompter.QueueAnswer(false);
  d.OnModify();
  EXPECT_EQ(a.Changes(), 0u);
  d.OnModify();
  ASSERT_EQ(a.Changes(), 1u);
  EXPECT_EQ(prompter.LastText(), "修改会议室设置成功");
  ConfContentFields f = a.LastChange();
  EXPECT_EQ(f.roomName, "Room1");
  EXPECT_EQ(f.beginTime, "");
  EXPECT_EQ(f.endTime, "");
  EXPECT_EQ(f.type, "2");
  EXPECT_EQ(f.attendNum, "12");
  EXPECT_EQ(f.roomPW, "");
  EXPECT_EQ(f.roomDeptID, "0");
  EXPECT_EQ(f.roomDeptShow, "0");
  EXPECT_EQ(a.r.records.back().nameA, "alice");

  // bob reads them, and cannot change them.
  Member b(*bob, prompter);
  ASSERT_TRUE(Pump([&] {
    if (!b.Open()) return false;
    return b.dialog.m_content->toPlainText() == "议程：第一项\n第二项";
  }));
  EXPECT_EQ(b.dialog.m_attendNum->text(), "12");
  EXPECT_EQ(b.dialog.m_type->currentText(), "10M以上光纤");
  b.dialog.OnModify();
  EXPECT_EQ(prompter.LastText(), "只有主席才有权限修改会议室设置");
  EXPECT_EQ(b.Changes(), 0u);
  // Even sent by hand, the server keeps the room as alice left it.
  ConfContentFields forged = f;
  forged.content = "bob was here";
  CConfContentDoc doc;
  doc.AddRoomNode(forged);
  doc.LeaveElement();
  ASSERT_TRUE(b.r.link.SendContentText(ControlType::RoomContentUpdate, doc.text()));
  ASSERT_TRUE(WaitLogged("room content changed by a non-chairman"));
  ASSERT_TRUE(b.Open());
  EXPECT_EQ(b.dialog.m_content->toPlainText(), "议程：第一项\n第二项");
}

TEST_F(RoomContentDlg, TheChecksOfAChangeComeInOrder) {
  Member a(*alice, prompter);
  ASSERT_TRUE(a.Open());
  ConfContentDlg& d = a.dialog;
  struct Case {
    std::string password, begin, end;
    const char* refusal;  // nullptr: sent
  };
  const std::vector<Case> cases = {
      {Chinese(11), "无限制", "无限制", nullptr},  // 22 bytes
      {Chinese(11) + "x", "无限制", "无限制", "密码不能超过22个字符"},
      {"", "2027-1-1", "2027-1-1", "会议室开始时间应该少于结束时间"},
      {"", "2027-1-1 08:00:00", "2027-1-1 23:00:00", "会议室开始时间应该少于结束时间"},
      {"", "2027-1-1", "2027-1-2", nullptr},
      {"", "无限制", "2027-1-2", nullptr},
      {"", "2027-1-1", "无限制", nullptr},
      {"", "2027.1.1 - 2027.1.3", "2027-1-9", "会议室开始时间应该少于结束时间"},  // not a date
      {"", "明天", "2027-1-9", "会议室开始时间应该少于结束时间"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password + "|" + c.begin + "|" + c.end);
    const size_t before = a.Changes();
    d.m_password->setText(QString::fromStdString(c.password));
    d.m_begin->setEditText(QString::fromStdString(c.begin));
    d.m_end->setEditText(QString::fromStdString(c.end));
    d.OnModify();
    if (c.refusal) {
      EXPECT_EQ(a.Changes(), before);
      EXPECT_EQ(prompter.LastText(), c.refusal);
      EXPECT_EQ(d.m_begin->currentText().toStdString(), c.begin);  // the input stays
      continue;
    }
    ASSERT_EQ(a.Changes(), before + 1);
    const ConfContentFields f = a.LastChange();
    EXPECT_EQ(f.roomPW, c.password);
    EXPECT_EQ(f.beginTime, admin::DateValue(c.begin));
    EXPECT_EQ(f.endTime, admin::DateValue(c.end));
    EXPECT_EQ(a.r.Last().size, 76 + CZqKernel_String::UTF82Ansi(a.r.Last().text).size() + 1);
  }
  // A long text goes whole, sized to its document.
  std::string agenda;
  for (int i = 0; i < 200; ++i) agenda += "第" + std::to_string(i) + "项议程\n";
  d.m_content->setPlainText(QString::fromStdString(agenda));
  d.m_begin->setEditText("无限制");
  d.m_end->setEditText("无限制");
  d.m_password->clear();
  d.OnModify();
  EXPECT_GT(a.r.Last().size, 1000u);
  EXPECT_EQ(a.LastChange().content, agenda);
  // The calendar's pick of the end leaves the begin as it was.
  d.m_begin->setEditText("2027-1-1");
  d.show();
  d.m_end->showPopup();
  ASSERT_TRUE(d.m_end->Calendar());
  d.m_end->Pick(QDate(2027, 3, 4));
  EXPECT_EQ(d.m_end->currentText(), "2027-3-4");
  EXPECT_EQ(d.m_begin->currentText(), "2027-1-1");
  EXPECT_TRUE(ConfContentDlg::IsDateWindowValid("", "anything"));
}

TEST_F(RoomContentDlg, TheDepartmentBoxAndTheCodesFollowTheAnswer) {
  Member a(*alice, prompter);
  a.r.link.UpdateLists([](AdminLists& l) {
    DeptRecord three, five;
    three.deptID = "3";
    three.deptName = "三部";
    five.deptID = "5";
    five.deptName = "五部";
    l.departments = {three, five};
  });
  ConfContentDlg& d = a.dialog;
  ConfContentFields f;
  f.roomName = "Room1";
  f.isPW = "3";
  f.type = "4";
  f.limitVideo = "123";
  f.roomDeptShow = "1";
  f.roomDeptID = "5";
  f.beginTime = "2027-01-01 00:00:00";
  d.ShowRoomSettings(f);
  EXPECT_EQ(d.m_dept->count(), 3);
  EXPECT_EQ(d.m_dept->currentIndex(), 2);
  EXPECT_EQ(d.m_needPassword->currentText(), "是且需审批");
  EXPECT_EQ(d.m_type->currentText(), "512K以下ADSL");
  EXPECT_EQ(d.m_videoLimit->currentText(), "123");  // not in the list, shown as it is
  EXPECT_EQ(d.m_show->currentIndex(), 1);
  EXPECT_EQ(d.m_begin->currentText(), "2027-01-01 00:00:00");
  EXPECT_EQ(d.m_end->currentText(), "无限制");
  // A code with no entry leaves the combo's text as it was.
  f.isPW = "9";
  f.type = "7";
  d.ShowRoomSettings(f);
  EXPECT_EQ(d.m_needPassword->currentText(), "是且需审批");
  EXPECT_EQ(d.m_type->currentText(), "512K以下ADSL");
  d.m_begin->setEditText("无限制");
  d.OnModify();
  EXPECT_EQ(a.LastChange().roomDeptID, "5");
  EXPECT_EQ(a.LastChange().roomDeptShow, "1");
  EXPECT_EQ(a.LastChange().isPW, "3");
  EXPECT_EQ(a.LastChange().type, "4");
  // Typed texts: a need goes as typed, a type as "0".
  d.m_needPassword->setEditText("9");
  d.m_type->setEditText("卫星");
  d.OnModify();
  EXPECT_EQ(a.LastChange().isPW, "9");
  EXPECT_EQ(a.LastChange().type, "0");
  // No department 5: "无", and "0" is sent.
  a.r.link.UpdateLists([](AdminLists& l) { l.departments.resize(1); });
  d.ShowRoomSettings(f);
  EXPECT_EQ(d.m_dept->currentText(), "无");
  d.OnModify();
  EXPECT_EQ(a.LastChange().roomDeptID, "0");
  // The agenda template, reached by no control.
  d.OnFillTemplate();
  EXPECT_TRUE(d.m_content->toPlainText().contains("会议议程"));
  EXPECT_TRUE(d.m_content->toPlainText().contains("今天我们会议的议程是"));
}

TEST_F(RoomContentDlg, WithoutAConnectionNothingIsSaidToHaveGone) {
  CoreHarness offline(true);
  offline.core().State().SetChairmanFlag(true);
  offline.core().State().SetRoomName("Room1");
  AdminLink link(offline.core());
  ConfContentDlg d(link, prompter);
  EXPECT_FALSE(d.RequestRoomContent());
  d.m_begin->setEditText("无限制");
  d.m_end->setEditText("无限制");
  d.OnModify();
  EXPECT_EQ(prompter.LastText(), "未连接服务器，修改没有发送");
  EXPECT_TRUE(d.m_name->text().isEmpty());
}

}  // namespace
