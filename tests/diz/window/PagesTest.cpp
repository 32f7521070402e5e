// The server's administration pages on Qt's offscreen platform, each on a
// real database that the running server made: rows added, changed and
// deleted through the pages and read back from the file; the checks and
// boxes of each page as tables; a user changed on the page still logging
// in over the transport; the administrator's log-in and password page.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <memory>

#include "diz/management/pages/CManagementSheet.h"
#include "diz/management/pages/CUserManageDlg.h"
#include "kernel/CZqKernel_String.h"
#include "support/BuildPath.h"
#include "support/ProtocolClient.h"
#include "tests/diz/window/ServerInProcess.h"

using namespace dizwindowtest;
using testclient::LoginResult;
using testclient::ProtocolClient;

namespace {

class PagesTest : public ServerInProcess {
 protected:
  void SetUp() override {
    ServerInProcess::SetUp();
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(MakeServer());
    admin = std::make_unique<CAdminDatabase>(server->Database());
    context = std::make_unique<pages::PageContext>(pages::PageContext{*admin, prompter, 96, {}});
  }
  void window_reset() override {
    sheet.reset();
    context.reset();
    admin.reset();
  }
  UserRecord AddUser(const std::string& name, const std::string& password, const std::string& dept = "0") {
    UserRecord u;
    u.userName = name;
    u.password = password;
    u.isChairMan = "0";
    u.deptID = dept;
    auto made = admin->AddUser(u, AdminScope::Super());
    EXPECT_TRUE(made) << name;
    return made.value_or(u);
  }
  RoomRecord AddRoom(const std::string& name, const std::string& begin = {}, const std::string& end = {}) {
    RoomRecord r;
    r.roomName = name;
    r.isPW = "0";
    r.beginTime = begin;
    r.endTime = end;
    auto made = admin->AddRoom(r, AdminScope::Super());
    EXPECT_TRUE(made) << name;
    return made.value_or(r);
  }
  CManagementSheet& Sheet() {
    sheet = std::make_unique<CManagementSheet>(*context);
    return *sheet;
  }
  // Selects a row and clicks it, as the user does.
  static void Click(pages::ReportList* list, int row) {
    list->clearSelection();
    list->selectRow(row);
  }
  std::string LastBox() const { return prompter.LastText(); }
  // A chairman logs in with the chairman's role.
  uint8_t Login(const std::string& name, const std::string& password, int role = 0) {
    ProtocolClient c;
    if (!c.Connect()) return 255;
    return c.Login(name, password, role).verdict;
  }

  std::unique_ptr<CAdminDatabase> admin;
  std::unique_ptr<pages::PageContext> context;
  std::unique_ptr<CManagementSheet> sheet;
};

TEST_F(PagesTest, TheSheetHoldsTheFivePagesInOrder) {
  CManagementSheet& s = Sheet();
  EXPECT_EQ(s.windowTitle(), "会议管理");
  QStringList titles;
  for (int i = 0; i < s.Navigator()->count(); ++i) titles << s.Navigator()->item(i)->text();
  EXPECT_EQ(titles, (QStringList{"用户管理", "部门管理", "会议室管理", "会议室指定用户", "超级管理员设置"}));
  s.Navigator()->setCurrentRow(2);
  EXPECT_EQ(s.Pages()->currentWidget(), s.Rooms());
}

TEST_F(PagesTest, UserAddsAreCheckedAndStored) {
  AddUser("alice", "a1");
  CUserPerMissionPropertyPage* page = Sheet().Users();
  const std::string pw22 = "一二三四五六七八九十ab";  // 22 bytes of code page 936
  const std::string pw23 = pw22 + "c";
  struct Case {
    const char* name;
    std::string password;
    const char* rights;
    const char* box;  // "" when the user is added
  } cases[] = {
      {"", "x", "观众", "用户名称不能为空"}, {"ALICE", "x", "观众", "用户名重复"},
      {"Adm", "x", "观众", "用户名重复"},    {"bob", pw23, "观众", "密码超过22个字符"},
      {"欧阳·娜娜", pw22, "主席", ""},       {"9457+3352", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t boxes = prompter.ShownBoxes().size();
    const int rows = page->List()->rowCount();
    page->NameEdit()->setText(QString::fromStdString(c.name));
    page->PasswordEdit()->setText(QString::fromStdString(c.password));
    page->RightsBox()->setCurrentText(c.rights);
    page->OnAddUser();
    if (*c.box) {
      EXPECT_EQ(LastBox(), c.box);
      EXPECT_EQ(page->List()->rowCount(), rows);
    } else {
      EXPECT_EQ(prompter.ShownBoxes().size(), boxes);
      ASSERT_EQ(page->List()->rowCount(), rows + 1);
      EXPECT_EQ(page->List()->Text(rows, 1).toStdString(), c.name);
      EXPECT_EQ(page->List()->Text(rows, 2), "*");
    }
  }
  EXPECT_EQ(
      Rows("SELECT username, isChairMan, deptID, phone FROM t_usermanager WHERE userID > 1 ORDER BY userID"),
      (std::vector<std::string>{"alice|0|0|", "欧阳·娜娜|1|0|", "9457+3352|0|0|"}));
  EXPECT_EQ(Login("欧阳·娜娜", pw22, 1), LoginVerdict::Accepted);
}

TEST_F(PagesTest, TheAdministratorIsNeitherListedNorDeleted) {
  AddUser("alice", "a1");
  CManagementSheet& s = Sheet();
  for (pages::ReportList* list : {s.Users()->List(), s.RoomUsers()->UserList()}) {
    ASSERT_EQ(list->rowCount(), 1);
    EXPECT_NE(list->Text(0, list->columnCount() > 1 ? 1 : 0), "adm");
  }
  EXPECT_FALSE(admin->DeleteUser("1", AdminScope::Super()));
  EXPECT_EQ(Rows("SELECT username FROM t_usermanager WHERE userID = 1"), std::vector<std::string>{"adm"});
}

TEST_F(PagesTest, AChangeWithThePasswordLeftEmptyKeepsIt) {
  AddUser("alice", "a1");
  AddUser("bob", "b1");
  CUserPerMissionPropertyPage* page = Sheet().Users();
  page->OnModifyUser();  // before any click: nothing
  EXPECT_TRUE(prompter.ShownBoxes().empty());
  Click(page->List(), 0);
  page->OnUserListClick();
  EXPECT_EQ(page->NameEdit()->text(), "alice");
  EXPECT_TRUE(page->PasswordEdit()->text().isEmpty());  // no stored password is shown
  page->PhoneEdit()->setText("010-1234");
  page->RightsBox()->setCurrentText("主席");
  page->OnModifyUser();
  EXPECT_TRUE(prompter.ShownBoxes().empty());
  EXPECT_EQ(page->SelectedUserId(), -1);
  EXPECT_EQ(page->List()->Text(0, 3), "主席");
  EXPECT_EQ(Rows("SELECT isChairMan, phone FROM t_usermanager WHERE username = 'alice'"),
            std::vector<std::string>{"1|010-1234"});
  EXPECT_EQ(Login("alice", "a1", 1), LoginVerdict::Accepted);

  // A rename to a taken name in another letter case, then a new password.
  Click(page->List(), 0);
  page->OnUserListClick();
  ASSERT_EQ(page->SelectedUserId(), 2);
  page->NameEdit()->setText("BOB");
  page->OnModifyUser();
  EXPECT_EQ(LastBox(), "用户名重复") << ::testing::PrintToString(
      Rows("SELECT userID, username FROM t_usermanager"));
  page->NameEdit()->setText("alice");
  page->PasswordEdit()->setText("a2");
  page->OnModifyUser();
  EXPECT_EQ(Login("alice", "a2", 1), LoginVerdict::Accepted);
  EXPECT_EQ(Login("alice", "a1", 1), LoginVerdict::WrongPassword);
}

TEST_F(PagesTest, DeletesNeedAClickAndMoveTheSelectionUp) {
  for (const char* n : {"u1", "u2", "u3"}) AddUser(n, "p");
  CUserPerMissionPropertyPage* page = Sheet().Users();
  page->OnDeleteUser();
  EXPECT_EQ(LastBox(), "请选择一项在删除!");
  Click(page->List(), 0);
  page->OnDeleteUser();  // selected, but never clicked
  EXPECT_EQ(page->List()->rowCount(), 3);
  page->OnUserListClick();
  page->OnDeleteUser();
  ASSERT_EQ(page->List()->rowCount(), 2);
  EXPECT_EQ(page->List()->FirstSelectedRow(), -1);  // the first row went: nothing selected
  Click(page->List(), 1);
  page->OnUserListClick();
  page->OnDeleteUser();
  EXPECT_EQ(page->List()->FirstSelectedRow(), 0);
  EXPECT_EQ(Rows("SELECT username FROM t_usermanager WHERE userID > 1"), std::vector<std::string>{"u2"});
}

TEST_F(PagesTest, TheImportRunsTheSameAddPerLine) {
  AddUser("alice", "a1");
  testsupport::writeFile(dir / "users.csv", CZqKernel_String::UTF82Ansi("张三,z1\r\n\r\n  single  \r\n") +
                                                "alice,dup\n" + "李四 , l4 , extra\n");
  CUserPerMissionPropertyPage* page = Sheet().Users();
  prompter.QueueAnswer(false);
  page->OnBatchAddUsers();
  EXPECT_EQ(prompter.Count(ui::ScriptedPrompter::Shown::File), 0u);
  prompter.QueueAnswer(true);
  prompter.QueueFile((dir / "users.csv").string());
  page->OnBatchAddUsers();
  EXPECT_EQ(
      Rows("SELECT username, isChairMan, deptID, phone FROM t_usermanager WHERE userID > 1 ORDER BY userID"),
      (std::vector<std::string>{"alice|0|0|", "张三|0|0|", "single|0|0|", "李四|0|0|"}));
  EXPECT_EQ(page->List()->rowCount(), 4);
  EXPECT_EQ(Login("李四", "l4"), LoginVerdict::Accepted);
  prompter.QueueAnswer(true);
  prompter.QueueFile((dir / "missing.csv").string());
  page->OnBatchAddUsers();
  EXPECT_EQ(LastBox(), "无法打开选择的批量用户文件！");
}

TEST_F(PagesTest, DepartmentsAreAddedChangedAndDeleted) {
  CDeptPropertyPage* page = Sheet().Depts();
  struct Case {
    const char* name;
    const char* box;
  } cases[] = {{"市场与销售", ""}, {"", "部门名称不能为空"}, {"市场与销售", "部门名称重复"}, {"研发", ""}};
  for (const Case& c : cases) {
    page->NameEdit()->setText(c.name);
    page->ManagerEdit()->setText("");
    page->PhoneEdit()->setText("");
    page->OnAddDept();
    if (*c.box) {
      EXPECT_EQ(LastBox(), c.box) << c.name;
    }
  }
  ASSERT_EQ(page->List()->rowCount(), 2);
  EXPECT_EQ(Rows("SELECT dept_name, dept_manager, dept_phone FROM t_departmentmanager ORDER BY dept_ID"),
            (std::vector<std::string>{"市场与销售||", "研发||"}));
  Click(page->List(), 1);
  page->OnDeptListClick();
  page->NameEdit()->setText("研发中心");
  page->ManagerEdit()->setText("alice");
  page->OnModifyDept();
  EXPECT_EQ(page->SelectedDeptId(), -1);
  Click(page->List(), 0);
  page->OnDeptListClick();
  page->OnDeleteDept();
  EXPECT_EQ(Rows("SELECT dept_name, dept_manager FROM t_departmentmanager"),
            std::vector<std::string>{"研发中心|alice"});
  // The users' page offers it.
  CManagementSheet& again = Sheet();
  EXPECT_EQ(again.Users()->DeptBox()->itemText(1), "研发中心");
}

TEST_F(PagesTest, RoomAddsAreCheckedAndStored) {
  AddRoom("Taken");
  CConferenceRoomSettingPropertyPage* page = Sheet().Rooms();
  const std::string pw22 = "一二三四五六七八九十ab";
  struct Case {
    const char* name;
    std::string password;
    const char* network;
    const char* begin;
    const char* end;
    const char* box;
  } cases[] = {
      {"", "", "局域网", "无限制", "无限制", "会议室名称不能为空"},
      {"TAKEN", "", "局域网", "无限制", "无限制", "会议室名称重复"},
      {"r23", pw22 + "c", "局域网", "无限制", "无限制", "密码超过22个字符"},
      {"rnet", "", "", "无限制", "无限制", "请填写会议类型"},
      {"rday", "", "局域网", "2030-1-2", "2030-1-2", "会议室开始时间应该少于结束时间"},
      {"第一会议室（总部）", pw22, "10M以上光纤", "无限制", "无限制", ""},
      {"dated", "", "局域网", "2030-1-1", "2030-1-3", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t boxes = prompter.ShownBoxes().size();
    page->NameEdit()->setText(c.name);
    page->PasswordEdit()->setText(QString::fromStdString(c.password));
    page->NetworkBox()->setCurrentText(c.network);
    page->VideoLimitBox()->setCurrentText("300");
    page->FileLimitBox()->setCurrentText("500");
    page->BeginBox()->setCurrentText(c.begin);
    page->EndBox()->setCurrentText(c.end);
    page->OnAdd();
    if (*c.box) {
      EXPECT_EQ(LastBox(), c.box);
    } else {
      EXPECT_EQ(prompter.ShownBoxes().size(), boxes);
    }
  }
  EXPECT_EQ(
      Rows(
          "SELECT roomname, type, limitVideo, limitFile, beginTime, endTime FROM t_userroom WHERE roomID > 1 "
          "ORDER BY roomID"),
      (std::vector<std::string>{"第一会议室（总部）|2|300|500|NULL|NULL",
                                "dated|0|300|500|2030-01-01 00:00:00|2030-01-03 00:00:00"}));
  ASSERT_EQ(page->List()->rowCount(), 3);
  EXPECT_EQ(page->List()->Text(1, 7), "无限制");
  EXPECT_EQ(page->List()->Text(1, 3), "*");
}

TEST_F(PagesTest, RoomChangesKeepTheStoredPasswordAndNeedAClick) {
  RoomRecord secret;
  secret.roomName = "Secret";
  secret.isPW = "1";
  secret.roomPW = "s1";
  ASSERT_TRUE(admin->AddRoom(secret, AdminScope::Super()));
  AddRoom("Other");
  const auto stored = Rows("SELECT roompw FROM t_userroom WHERE roomname = 'Secret'");
  CConferenceRoomSettingPropertyPage* page = Sheet().Rooms();
  page->OnModify();
  page->OnDelete();
  EXPECT_TRUE(prompter.ShownBoxes().empty());
  Click(page->List(), 0);
  page->OnListClick();
  EXPECT_TRUE(page->PasswordEdit()->text().isEmpty());
  EXPECT_EQ(page->BeginBox()->currentText(), "无限制");
  page->AttendanceEdit()->setText("12");
  page->OnModify();
  EXPECT_EQ(page->SelectedRoomId(), -1);
  EXPECT_EQ(Rows("SELECT roompw FROM t_userroom WHERE roomname = 'Secret'"), stored);
  EXPECT_EQ(Rows("SELECT attendnum FROM t_userroom WHERE roomname = 'Secret'"),
            std::vector<std::string>{"12"});
  page->OnModify();  // a second change right after does nothing
  EXPECT_TRUE(prompter.ShownBoxes().empty());
  Click(page->List(), 0);
  page->OnListClick();
  page->List()->clearSelection();
  page->OnDelete();
  EXPECT_EQ(LastBox(), "请选择一项在删除!");
  Click(page->List(), 0);
  page->OnDelete();
  EXPECT_EQ(page->List()->rowCount(), 1);
  EXPECT_EQ(page->List()->FirstSelectedRow(), -1);
  EXPECT_EQ(Rows("SELECT roomname FROM t_userroom"), std::vector<std::string>{"Other"});
}

TEST_F(PagesTest, MembershipOffersValidRoomsAndBindsSelectedOrTickedUsers) {
  const RoomRecord r1 = AddRoom("R1");
  AddRoom("Past", "2000-01-01", "2000-01-02");
  const RoomRecord r3 = AddRoom("R3", "2000-01-01", "2999-01-01");
  const UserRecord alice = AddUser("alice", "a"), bob = AddUser("bob", "b");
  AddUser("carol", "c");
  CUserRoomPropertyPage* page = Sheet().RoomUsers();
  ASSERT_EQ(page->RoomBox()->count(), 2);  // "Past" is not offered
  EXPECT_EQ(page->RoomBox()->itemText(1), "R3");
  EXPECT_EQ(page->ChosenRoomId(), LeadingInteger(r1.roomID));
  EXPECT_EQ(page->DeptBox()->itemText(0), "全部");
  page->UserList()->selectRow(0);         // alice selected
  page->UserList()->SetChecked(1, true);  // bob ticked
  page->OnAddRoomUsers();
  page->OnAddRoomUsers();  // not bound twice
  EXPECT_EQ(page->RoomUserList()->rowCount(), 2);
  const std::string bound = "SELECT username, roomID FROM t_usermanager WHERE userID > 1 ORDER BY userID";
  EXPECT_EQ(Rows(bound), (std::vector<std::string>{"alice|" + r1.roomID, "bob|" + r1.roomID, "carol|0"}));
  // Only ticked rows are removed.
  page->RoomUserList()->selectRow(1);
  page->OnRemoveRoomUsers();
  EXPECT_EQ(page->RoomUserList()->rowCount(), 2);
  page->RoomUserList()->SetChecked(1, true);
  page->OnRemoveRoomUsers();
  EXPECT_EQ(Rows(bound), (std::vector<std::string>{"alice|" + r1.roomID, "bob|0", "carol|0"}));
  // Bound to another room, alice moves.
  page->RoomBox()->setCurrentIndex(1);
  page->OnRoomSelChange();
  EXPECT_EQ(page->RoomUserList()->rowCount(), 0);
  page->UserList()->clearSelection();
  page->UserList()->SetAllChecked(false);
  page->UserList()->SetChecked(0, true);
  page->OnAddRoomUsers();
  EXPECT_EQ(Rows(bound), (std::vector<std::string>{"alice|" + r3.roomID, "bob|0", "carol|0"}));
  (void)alice;
  (void)bob;
}

TEST_F(PagesTest, WithoutAValidRoomAddingSaysSo) {
  AddRoom("Past", "2000-01-01", "2000-01-02");
  AddUser("alice", "a");
  CUserRoomPropertyPage* page = Sheet().RoomUsers();
  EXPECT_EQ(page->ChosenRoomId(), 0);
  page->UserList()->SetChecked(0, true);
  page->OnAddRoomUsers();
  EXPECT_EQ(LastBox(), "请先选择需要进入的会议室，才能使用户进入相应的会议室");
}

TEST_F(PagesTest, TheAdministratorsLogIn) {
  struct Case {
    bool databaseOpen;
    const char* password;
    const char* box;
    bool accepted;
  } cases[] = {{false, "adminpw", "数据库链接不成功,请确认是否链接了数据库", false},
               {true, "wrong", "密码错误", false},
               {true, "adminpw", "", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password);
    if (!c.databaseOpen) server->Database().CloseDatabase();
    CUserManageDlg login(*context);
    login.PasswordEdit()->setText(c.password);
    const size_t boxes = prompter.ShownBoxes().size();
    login.OnOK();
    EXPECT_EQ(login.result() == QDialog::Accepted, c.accepted);
    if (*c.box) {
      EXPECT_EQ(LastBox(), c.box);
    } else {
      EXPECT_EQ(prompter.ShownBoxes().size(), boxes);
    }
    if (!c.databaseOpen) {
      ASSERT_TRUE(server->Database().OpenDatabase());
    }
  }
}

TEST_F(PagesTest, ThePasswordPageChangesTheAdministratorsPassword) {
  CAdminSettingPropertyPage* page = Sheet().Admin();
  struct Case {
    const char* old;
    const char* fresh;
    const char* again;
    const char* box;
  } cases[] = {{"adminpw", "n1", "n2", "确认密码错误"},
               {"wrong", "n1", "n1", "原密码错误"},
               {"adminpw", "n1", "n1", "超级管理员密码修改成功"}};
  for (const Case& c : cases) {
    page->OldEdit()->setText(c.old);
    page->NewEdit()->setText(c.fresh);
    page->AgainEdit()->setText(c.again);
    page->OnChangePassword();
    EXPECT_EQ(LastBox(), c.box) << c.old << " " << c.fresh;
  }
  EXPECT_EQ(prompter.ShownBoxes().back().caption, "Warning");
  EXPECT_TRUE(admin->CheckAdminPassword("n1"));
  EXPECT_FALSE(admin->CheckAdminPassword("adminpw"));
}

// What is added on the sheet's other pages is offered on the membership
// page as soon as it is shown, without reopening the sheet.
class FirstTrialMembershipPage : public PagesTest {};

TEST_F(FirstTrialMembershipPage, UsersAndRoomsAddedInTheSheetAreOfferedWhenThePageIsShown) {
  AddUser("alice", "a");
  const RoomRecord first = AddRoom("R1");
  CManagementSheet& s = Sheet();
  s.show();
  CUserRoomPropertyPage* page = s.RoomUsers();
  s.ShowPage(3);
  ASSERT_EQ(page->RoomBox()->count(), 1);
  EXPECT_EQ(page->UserList()->rowCount(), 1);

  s.ShowPage(0);
  s.Users()->NameEdit()->setText("新用户");
  s.Users()->PasswordEdit()->setText("x");
  s.Users()->RightsBox()->setCurrentText("观众");
  s.Users()->OnAddUser();
  s.ShowPage(2);
  CConferenceRoomSettingPropertyPage* rooms = s.Rooms();
  rooms->NameEdit()->setText("新会议室");
  rooms->NetworkBox()->setCurrentText("局域网");
  rooms->VideoLimitBox()->setCurrentText("300");
  rooms->FileLimitBox()->setCurrentText("500");
  rooms->BeginBox()->setCurrentText("无限制");
  rooms->EndBox()->setCurrentText("无限制");
  rooms->OnAdd();
  ASSERT_TRUE(prompter.ShownBoxes().empty()) << LastBox();

  s.ShowPage(3);
  ASSERT_EQ(page->RoomBox()->count(), 2);
  EXPECT_EQ(page->RoomBox()->itemText(1), "新会议室");
  EXPECT_EQ(page->ChosenRoomId(), LeadingInteger(first.roomID)) << "the chosen room stays";
  ASSERT_EQ(page->UserList()->rowCount(), 2);
  EXPECT_EQ(page->UserList()->Text(1, 0), "新用户");

  // The new user bound to the new room; the page shown again keeps both.
  page->RoomBox()->setCurrentIndex(1);
  page->OnRoomSelChange();
  page->UserList()->SetChecked(1, true);
  page->OnAddRoomUsers();
  s.ShowPage(0);
  s.ShowPage(3);
  EXPECT_EQ(page->RoomBox()->currentText(), "新会议室");
  ASSERT_EQ(page->RoomUserList()->rowCount(), 1);
  EXPECT_EQ(page->RoomUserList()->Text(0, 0), "新用户");
  EXPECT_EQ(page->UserList()->rowCount(), 2) << "the users are not listed twice";
  EXPECT_EQ(Rows("SELECT t_usermanager.username FROM t_usermanager JOIN t_userroom "
                 "ON t_usermanager.roomID = t_userroom.roomID WHERE t_userroom.roomname = '新会议室'"),
            std::vector<std::string>{"新用户"});
  std::filesystem::create_directories(FIRST_TRIAL_DIR);
  EXPECT_TRUE(s.grab().save(QString(FIRST_TRIAL_DIR) + "/membership-page.png"));
}

}  // namespace
