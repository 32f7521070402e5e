// The server's window on Qt's offscreen platform over a real server in
// the test's process: it starts the server (a client logs in), its
// switches are written to DIZ.ini and honoured, backup and restore take
// the files the test gives, the close question, a busy port's box and
// question, the update question, a second start and the administration
// command. (Offscreen has no notification area: minimising is an ordinary
// minimise.)
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTest>
#include <filesystem>
#include <memory>
#include <optional>

#include <QMenuBar>

#include "diz/management/pages/CSelectP2PDlg.h"
#include "diz/window/CMainFrameWindow.h"
#include "diz/window/WindowMessages.h"
#include "kernel/CZqKernel_String.h"
#include "support/ProtocolClient.h"
#include "tests/diz/window/ServerInProcess.h"

using namespace dizwindowtest;
using namespace dizwindow;
using namespace std::chrono_literals;
using testclient::ProtocolClient;
using testsupport::waitUntil;

namespace {

class WindowTest : public ServerInProcess {
 protected:
  void SetUp() override {
    ServerInProcess::SetUp();
    if (IsSkipped()) return;
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  }
  void window_reset() override { window.reset(); }
  void MakeWindow(const std::map<std::string, std::string>& settings = {}) {
    ASSERT_NO_FATAL_FAILURE(MakeServer(settings, false));
    CMainFrameWindow::Options options;
    options.versionFolder = (dir / "version").string();
    options.updaterFolder = (dir / "updater").string();
    window = std::make_unique<CMainFrameWindow>(*server, prompter, options);
    window->OnFinished([this](const CMainFrameWindow::Ending& e) { ending = e; });
  }
  // Adds a user once the server runs.
  void AddUser(const std::string& name, const std::string& password) {
    UserRecord u;
    u.userName = name;
    u.password = password;
    u.deptID = "0";
    ASSERT_TRUE(CAdminDatabase(server->Database()).AddUser(u, AdminScope::Super()));
  }
  uint8_t Login(const std::string& name, const std::string& password) {
    ProtocolClient c;
    if (!c.Connect("127.0.0.1", 7210, 2000ms)) return 255;
    return c.Login(name, password).verdict;
  }
  // Runs the window's events until `done` or the deadline.
  static bool Until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
    return waitUntil(
        [&] {
          QCoreApplication::processEvents();
          return done();
        },
        timeout);
  }
  std::string Ini(const char* key) { return CIniFile((dir / "DIZ.ini").string()).ReadString("DIZ", key); }

  std::unique_ptr<CMainFrameWindow> window;
  std::optional<CMainFrameWindow::Ending> ending;
};

TEST_F(WindowTest, ItStartsTheServerUnderItsVersionTitle) {
  std::filesystem::create_directories(dir / "version");
  testsupport::writeFile(dir / "version" / "DIZVersion.xml", "[Version]\r\nversion=2.5\r\n");
  ASSERT_NO_FATAL_FAILURE(MakeWindow());
  EXPECT_EQ(window->windowTitle(), "Tandora多媒体视频会议系统 DIZ服务器 2.5");
  EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
  ASSERT_TRUE(window->StartServer());
  EXPECT_TRUE(window->isVisible());
  AddUser("alice", "a1");
  EXPECT_EQ(Login("alice", "a1"), LoginVerdict::Accepted);
  QStringList menus;
  for (QAction* a : window->menuBar()->actions()) menus << a->text();
  EXPECT_EQ(menus, (QStringList{"DIZ设置", "数据", "帮助"}));
}

TEST_F(WindowTest, HiddenByItsSettingTheWindowIsNeverShown) {
  ASSERT_NO_FATAL_FAILURE(MakeWindow({{"isHideMainFrame", "1"}}));
  ASSERT_TRUE(window->StartServer());
  EXPECT_FALSE(window->isVisible());
  window->OnSecondStart();
  Until([] { return false; }, 200ms);
  EXPECT_FALSE(window->isVisible());
}

TEST_F(WindowTest, ThePasswordSwitchIsWrittenAndHonoured) {
  ASSERT_NO_FATAL_FAILURE(MakeWindow());
  ASSERT_TRUE(window->StartServer());
  AddUser("alice", "a1");
  EXPECT_TRUE(window->Action(kPassWordValidate)->isChecked());
  EXPECT_EQ(Login("alice", "wrong"), LoginVerdict::WrongPassword);
  window->OnCommand(kPassWordValidate);
  EXPECT_EQ(Ini("PassWordValidate"), "0");
  EXPECT_FALSE(window->Action(kPassWordValidate)->isChecked());
  EXPECT_EQ(Login("alice", "wrong"), LoginVerdict::Accepted);
  window->OnCommand(kPassWordValidate);
  EXPECT_EQ(Ini("PassWordValidate"), "1");
  EXPECT_EQ(Login("alice", "wrong"), LoginVerdict::WrongPassword);
}

TEST_F(WindowTest, BootRunWritesTheSettingAndTheAutostartEntry) {
  ASSERT_NO_FATAL_FAILURE(MakeWindow());
  ASSERT_TRUE(window->StartServer());
  const auto entry = dir / "config" / "autostart";
  window->OnCommand(kBootRun);
  EXPECT_EQ(Ini("BootRun"), "1");
  EXPECT_TRUE(window->Action(kBootRun)->isChecked());
  EXPECT_TRUE(std::filesystem::exists(entry) && !std::filesystem::is_empty(entry));
  window->OnCommand(kBootRun);
  EXPECT_EQ(Ini("BootRun"), "0");
  EXPECT_FALSE(window->Action(kBootRun)->isChecked());
}

TEST_F(WindowTest, BackupAndRestoreTakeTheChosenFiles) {
  ASSERT_NO_FATAL_FAILURE(MakeWindow());
  ASSERT_TRUE(window->StartServer());
  AddUser("kept", "k");
  prompter.QueueFile("");  // cancelled: nothing happens
  window->OnCommand(kBackup);
  EXPECT_EQ(prompter.ShownBoxes().size(), 1u);
  prompter.QueueFile((dir / "copy").string());
  window->OnCommand(kBackup);
  EXPECT_EQ(prompter.LastText(), "数据备份成功");
  EXPECT_TRUE(std::filesystem::exists(dir / "copy.db"));
  AddUser("later", "l");

  testsupport::writeFile(dir / "junk.db", "not a database");
  prompter.QueueFile((dir / "junk.db").string());
  window->OnCommand(kRestoreDatabase);
  EXPECT_EQ(prompter.LastText(), "备份文件不正常，数据还原失败");
  EXPECT_EQ(Rows("SELECT username FROM t_usermanager WHERE userID > 1 ORDER BY userID"),
            (std::vector<std::string>{"kept", "later"}));

  prompter.QueueFile((dir / "copy.db").string());
  window->OnCommand(kRestoreDatabase);
  EXPECT_EQ(prompter.LastText(), "数据还原成功");
  EXPECT_EQ(Rows("SELECT username FROM t_usermanager WHERE userID > 1"), std::vector<std::string>{"kept"});
  EXPECT_TRUE(std::filesystem::exists(dir / "TandoraDB.mdb.bak"));
  EXPECT_EQ(Login("kept", "k"), LoginVerdict::Accepted);
}

TEST_F(WindowTest, TheCloseQuestionAnsweredNoKeepsServingAndYesShutsDown) {
  ASSERT_NO_FATAL_FAILURE(MakeWindow());
  ASSERT_TRUE(window->StartServer());
  AddUser("alice", "a1");
  prompter.QueueAnswer(false);
  window->close();
  EXPECT_EQ(prompter.LastText(), "确定关闭DIZ服务器?");
  EXPECT_FALSE(window->Closing());
  EXPECT_EQ(Login("alice", "a1"), LoginVerdict::Accepted);

  prompter.QueueAnswer(true);
  window->OnCommand(kExit);
  EXPECT_TRUE(window->Closing());
  EXPECT_FALSE(window->isEnabled());  // no input while the server stops
  window->OnCommand(kExit);           // ignored: the close runs
  ASSERT_TRUE(Until([&] { return ending.has_value(); }));
  EXPECT_TRUE(ending->started);
  EXPECT_FALSE(ending->updating);
  EXPECT_EQ(prompter.Count(ui::ScriptedPrompter::Shown::Question), 2u);
  EXPECT_EQ(Login("alice", "a1"), 255);  // nobody listens
}

TEST_F(WindowTest, ABusyPortShowsItsBoxThenTheCloseQuestion) {
  // Another program holds the file port.
  const int busy = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(CMainFrame::kFilePort);
  ASSERT_EQ(::bind(busy, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_NO_FATAL_FAILURE(MakeWindow());
  EXPECT_FALSE(window->StartServer());
  ASSERT_TRUE(Until([&] { return prompter.Count(ui::ScriptedPrompter::Shown::Question) == 1; }));
  const auto boxes = prompter.ShownBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "文件端口初始化失败，请重启DIZ");
  EXPECT_EQ(boxes[1].text, "确定关闭DIZ服务器?");
  EXPECT_FALSE(window->Closing());  // answered No: the window stays
  prompter.QueueAnswer(true);
  window->OnCommand(kExit);
  ASSERT_TRUE(Until([&] { return ending.has_value(); }));
  EXPECT_FALSE(ending->started);
  ::close(busy);
}

TEST_F(WindowTest, TheUpdateQuestionClosesWithoutASecondOneAndStartsUpdate) {
  ASSERT_NO_FATAL_FAILURE(MakeWindow());
  std::filesystem::create_directories(dir / "updater");
  const auto started = dir / "updater" / "started.txt";
  testsupport::writeFile(dir / "updater" / "Update", "#!/bin/sh\necho \"$@\" > '" + started.string() + "'\n");
  std::filesystem::permissions(dir / "updater" / "Update", std::filesystem::perms::owner_all);
  ASSERT_TRUE(window->StartServer());
  prompter.QueueAnswer(false);
  window->OnNewVersion();  // as the version thread posts it
  ASSERT_TRUE(Until([&] { return prompter.Count(ui::ScriptedPrompter::Shown::Question) == 1; }));
  EXPECT_EQ(prompter.LastText(), "Tandora DIZ版本不是最新,是否升级");
  EXPECT_FALSE(window->Closing());
  prompter.QueueAnswer(true);
  window->OnCommand(kOnlineUpdate);
  EXPECT_EQ(prompter.LastText(), "升级需要关闭 Tandora DIZ,确定关闭Tandora DIZ ?");
  ASSERT_TRUE(Until([&] { return ending.has_value(); }));
  EXPECT_TRUE(ending->updating);
  EXPECT_EQ(prompter.Count(ui::ScriptedPrompter::Shown::Question), 2u);  // no close question
  ASSERT_TRUE(waitUntil([&] { return !testsupport::readFile(started).empty(); }, 5s));
  EXPECT_EQ(testsupport::readFile(started), "--home " + dir.path().string() + "\n");
}

TEST_F(WindowTest, ASecondStartBringsTheWindowUpOnTop) {
  ASSERT_NO_FATAL_FAILURE(MakeWindow());
  ASSERT_TRUE(window->StartServer());
  window->showMinimized();
  Until([] { return false; }, 100ms);
  // Without a notification area the minimised window stays within reach.
  EXPECT_TRUE(window->isVisible());
  window->OnSecondStart();  // from the single-instance listener's thread
  ASSERT_TRUE(Until([&] { return !window->isMinimized(); }));
  EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(window->isVisible());
}

TEST_F(WindowTest, TheManagementCommandOpensTheSheetAfterTheLogIn) {
  ASSERT_NO_FATAL_FAILURE(MakeWindow());
  ASSERT_TRUE(window->StartServer());
  window->OnCommand(kManagement);
  ASSERT_TRUE(window->LoginDialog());
  window->LoginDialog()->PasswordEdit()->setText("wrong");
  window->LoginDialog()->OnOK();
  EXPECT_EQ(prompter.LastText(), "密码错误");
  EXPECT_FALSE(window->Sheet());
  window->LoginDialog()->PasswordEdit()->setText("adminpw");
  window->LoginDialog()->OnOK();
  ASSERT_TRUE(Until([&] { return window->Sheet() != nullptr; }));
  EXPECT_EQ(window->Sheet()->Navigator()->count(), 5);
  // Rooms made on the page are offered to the clients.
  CConferenceRoomSettingPropertyPage* rooms = window->Sheet()->Rooms();
  rooms->NameEdit()->setText("第一会议室（总部）");
  rooms->NetworkBox()->setCurrentIndex(0);
  rooms->VideoLimitBox()->setCurrentText("300");
  rooms->FileLimitBox()->setCurrentText("500");
  rooms->OnAdd();
  CUserPerMissionPropertyPage* users = window->Sheet()->Users();
  users->NameEdit()->setText("bob");
  users->PasswordEdit()->setText("b1");
  users->OnAddUser();
  ProtocolClient c;
  ASSERT_TRUE(c.Connect());
  const auto login = c.Login("bob", "b1");
  EXPECT_EQ(login.verdict, LoginVerdict::Accepted);
  ASSERT_EQ(login.rooms.size(), 1u);
  EXPECT_EQ(CZqKernel_String::Ansi2UTF8(login.rooms[0].roomName), "第一会议室（总部）");
}

TEST_F(WindowTest, TheSettingsDialogKeepsThePasswordProtected) {
  ASSERT_NO_FATAL_FAILURE(MakeWindow({{"isP2PAudio", "1"}, {"Password", "plain-old"}}));
  ASSERT_TRUE(window->StartServer());
  window->OnCommand(kSelectP2P);
  auto* dialog = dynamic_cast<CSelectP2PDlg*>(window->OpenDialog());
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->AudioBox()->currentText(), "否");  // always opens on "否"
  EXPECT_EQ(dialog->VideoBox()->currentText(), "否");
  EXPECT_EQ(dialog->PasswordEdit()->text(), "plain-old");  // a plain value reads back
  dialog->VideoBox()->setCurrentText("是");
  dialog->OnOK();
  EXPECT_EQ(prompter.LastText(), "保存的设置,需要重启才可以生效");
  EXPECT_EQ(Ini("isP2PVideo"), "1");
  EXPECT_EQ(Ini("isP2PAudio"), "0");
  const std::string stored = Ini("Password");
  EXPECT_EQ(stored.rfind(CSelectP2PDlg::kProtectedMark, 0), 0u);
  EXPECT_EQ(stored.find("plain-old"), std::string::npos);
  EXPECT_EQ(CSelectP2PDlg::Unprotected(server->Home() + "/DIZ.key", stored), "plain-old");
}

}  // namespace
