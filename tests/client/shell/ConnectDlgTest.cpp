// The login dialog offscreen over a host of the test's own: which presses
// open a connection and which send again, what the settings and the
// address history keep, the automatic login, the version wait and the
// update question.
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>

#include "client/shell/CConnectDlg.h"
#include "client/shell/FrameFixture.h"
#include "client/shell/rules/VersionCheck.h"

namespace {

struct FakeHost : ConnectHost {
  CClientSettings* settings = nullptr;
  ui::Prompter* prompter = nullptr;
  std::function<std::shared_ptr<VersionWait>()> check = [] { return nullptr; };
  bool open = false;
  std::vector<LoginTarget> opened;
  std::vector<LoginCredentials> sent;  // opens and resends
  int resends = 0;
  int stops = 0;
  int updaters = 0;
  bool chairman = false;

  CClientSettings& Settings() override { return *settings; }
  ui::Prompter& Prompter() override { return *prompter; }
  std::shared_ptr<VersionWait> StartVersionCheck() override { return check(); }
  bool LoginOpen() override { return open; }
  void StopLogin() override {
    ++stops;
    open = false;
  }
  bool OpenLogin(const LoginTarget& t, const LoginCredentials& c, int) override {
    opened.push_back(t);
    sent.push_back(c);
    open = true;
    return true;
  }
  bool ResendLogin(const LoginCredentials& c) override {
    if (!open) return false;
    ++resends;
    sent.push_back(c);
    return true;
  }
  void SetChairman(bool c) override { chairman = c; }
  void StartUpdater() override { ++updaters; }
};

struct ConnectDlgTest : FrameFixture {
  FakeHost host;
  std::unique_ptr<CConnectDlg> dlg;

  void Open(LoginForm form = {}) {
    dlg.reset();
    host.settings = &Settings();
    host.prompter = &prompter;
    if (form.server.empty() && !form.serverFromLink) form.server = settings->GetServerIp();
    if (form.userName.empty()) form.userName = settings->GetUserName();
    dlg = std::make_unique<CConnectDlg>(host, form, dir.path().string());
    dlg->show();
  }
  void Press(const std::string& address) {
    dlg->Address()->setEditText(QString::fromStdString(address));
    const size_t before = host.sent.size() + prompter.ShownBoxes().size();
    dlg->OnLogin();
    ASSERT_TRUE(Pump([&] { return host.sent.size() + prompter.ShownBoxes().size() > before; }, 4000ms));
  }
  void Grab(const std::string& name) { ExpectGrabbed(dlg.get(), name); }
};

TEST_F(ConnectDlgTest, SameAddressSendsAgainChangedAddressReconnectsHostNameIsStoredDotted) {
  Ini("ip", "127.0.0.1");
  Open();
  Grab("connect_dialog");
  EXPECT_EQ(dlg->windowTitle().left(15), QString("Tandora多媒体视频会议系统 ").left(15));

  Press("127.0.0.1");  // the configured address, nothing open yet: a connection
  ASSERT_EQ(host.opened.size(), 1u);
  EXPECT_EQ(host.opened[0].serverAddress, "127.0.0.1");
  dlg->OnLoginText("密码错误,请重新登陆");  // the verdict: the connection stays
  EXPECT_TRUE(dlg->LoginButton()->isEnabled());
  dlg->UserName()->setText("carol");
  Press("127.0.0.1");
  EXPECT_EQ(host.opened.size(), 1u);
  EXPECT_EQ(host.resends, 1);
  EXPECT_EQ(host.sent.back().userName, "carol");  // the name typed now

  Press("127.0.0.2");  // changed: the old connection goes first
  EXPECT_EQ(host.stops, 1);
  ASSERT_EQ(host.opened.size(), 2u);
  EXPECT_EQ(host.opened[1].serverAddress, "127.0.0.2");
  EXPECT_EQ(IniValue("ip"), "127.0.0.2");

  Press("localhost");  // stored as its address, so the next press differs again
  EXPECT_EQ(IniValue("ip"), "127.0.0.1");
  ASSERT_EQ(host.opened.size(), 3u);
  Press("localhost");
  EXPECT_EQ(host.opened.size(), 4u);
  EXPECT_EQ(host.resends, 1);
  EXPECT_EQ(host.stops, 3);

  // Every address that got a connection is in the history, each once.
  CServerAddressHistory history(dir.path().string());
  EXPECT_EQ(history.Load(), (std::set<std::string>{"127.0.0.1", "127.0.0.2"}));
}

TEST_F(ConnectDlgTest, TheComboEditTextIsUsedNotTheListedEntry) {
  CServerAddressHistory history(dir.path().string());
  history.EnsureFile();
  history.Load();
  history.Add("127.0.0.5");
  history.Add("127.0.0.9");
  Open();
  EXPECT_EQ(dlg->Address()->count(), 2);
  dlg->Address()->setCurrentIndex(1);
  Press("127.0.0.7");
  ASSERT_EQ(host.opened.size(), 1u);
  EXPECT_EQ(host.opened[0].serverAddress, "127.0.0.7");
}

TEST_F(ConnectDlgTest, FieldsAreCheckedAndStoredWithRoleAndPassword) {
  struct Case {
    std::string name, password, role;
    bool save;
    std::string refusal;  // "" accepted
  };
  const std::string chinese14 = "会议室超过设定的最大人数用户";  // 14 characters, 28 bytes in the record
  const std::vector<Case> cases = {
      {"", "pw", "主席", true, "请填写用户名"},
      {chinese14 + "a", "pw", "主席", true, ""},
      {chinese14 + "ab", "pw", "主席", true, "用户名大于30个字符,请先改短用户名"},
      {"bob", std::string(29, 'p'), "观众", false, ""},
      {"bob", std::string(30, 'p'), "观众", false, "密码大于30个字符,请先改短密码"},
      {"bob", "pw", "其他", true, ""},
  };
  Ini("ip", "127.0.0.1");
  Ini("isSavePW", "1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + "/" + c.password);
    host = FakeHost{};
    Open();
    dlg->UserName()->setText(QString::fromStdString(c.name));
    dlg->Password()->setText(QString::fromStdString(c.password));
    dlg->Role()->setEditable(true);
    dlg->Role()->setEditText(QString::fromStdString(c.role));
    dlg->SavePassword()->setChecked(c.save);
    Press("127.0.0.1");
    if (!c.refusal.empty()) {
      EXPECT_TRUE(host.sent.empty());
      EXPECT_EQ(prompter.LastText(), c.refusal);
      EXPECT_TRUE(dlg->LoginButton()->isEnabled());
      EXPECT_FALSE(dlg->Connecting());
      continue;
    }
    ASSERT_EQ(host.sent.size(), 1u);
    const int role = c.role == "主席" ? 1 : 0;
    EXPECT_EQ(host.sent[0].role, role);
    EXPECT_EQ(host.chairman, role == 1);
    EXPECT_EQ(IniValue("chaircontrol"), std::to_string(role));
    EXPECT_EQ(settings->GetUserName(), c.name);
    EXPECT_EQ(settings->GetIsSavePW(), c.save ? 1 : 0);
    EXPECT_EQ(settings->GetPassword(), c.save ? c.password : "");
  }
}

TEST_F(ConnectDlgTest, AutoRunPressesAfterASecondAndRoleFollowsTheSettings) {
  Ini("ip", "127.0.0.1");
  Ini("isAutoRun", "1");
  Ini("chaircontrol", "1");
  // Taken before the dialog starts its second: a slow start only lengthens
  // what is measured.
  const auto start = std::chrono::steady_clock::now();
  Open();
  EXPECT_EQ(dlg->LoginButton()->text(), "自动登录中");
  EXPECT_FALSE(dlg->LoginButton()->isEnabled());
  EXPECT_EQ(dlg->Role()->currentText(), "主席");
  ASSERT_TRUE(Pump([&] { return !host.opened.empty(); }, 3000ms));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 900ms);
}

TEST_F(ConnectDlgTest, ALinkServerIsSavedOnlyOnceItsLoginIsAccepted) {
  Ini("ip", "127.0.0.1");
  LoginForm form;
  form.server = "127.0.0.3";
  form.serverFromLink = true;
  Open(form);
  EXPECT_EQ(dlg->Address()->currentText(), "127.0.0.3");
  Press("127.0.0.3");
  ASSERT_EQ(host.opened.size(), 1u);
  EXPECT_EQ(host.opened[0].serverAddress, "127.0.0.3");
  EXPECT_EQ(IniValue("ip"), "127.0.0.1");
  dlg->OnLoginText("密码错误,请重新登陆");
  Press("127.0.0.3");  // the same pending server: sent again, still not saved
  EXPECT_EQ(host.resends, 1);
  EXPECT_EQ(IniValue("ip"), "127.0.0.1");
  EXPECT_TRUE(CServerAddressHistory(dir.path().string()).Load().empty());
  dlg->OnRoomListComplete();
  EXPECT_EQ(dlg->result(), QDialog::Accepted);
  EXPECT_EQ(IniValue("ip"), "127.0.0.3");
  EXPECT_EQ(CServerAddressHistory(dir.path().string()).Load(), std::set<std::string>{"127.0.0.3"});
}

TEST_F(ConnectDlgTest, VersionWaitReleasesAtOnceOrAfterItsLimitWithTheLoopRunning) {
  Ini("ip", "127.0.0.1");
  std::shared_ptr<VersionWait> wait;
  host.check = [&] { return wait = std::make_shared<VersionWait>(); };
  Open();

  // A check that compares at once releases the login.
  dlg->OnLogin();
  ASSERT_TRUE(wait);
  EXPECT_TRUE(wait->Release());
  ASSERT_TRUE(Pump([&] { return !host.opened.empty(); }, 1000ms));

  // A silent check holds the login for its limit, and the window lives on.
  host = FakeHost{};
  host.settings = settings.get();
  host.prompter = &prompter;
  host.check = [&] { return wait = std::make_shared<VersionWait>(); };
  const auto start = std::chrono::steady_clock::now();
  bool timerRan = false;
  QTimer::singleShot(100, [&] { timerRan = true; });
  dlg->OnLogin();
  EXPECT_TRUE(dlg->WaitingForVersion());
  ASSERT_TRUE(Pump([&] { return !host.opened.empty(); }, 4000ms));
  EXPECT_GE(std::chrono::steady_clock::now() - start, VersionWait::kLimit);
  EXPECT_TRUE(timerRan);
}

TEST_F(ConnectDlgTest, UpdateQuestionYesCancelsAndStartsTheUpdater) {
  Open();
  prompter.QueueAnswer(false);
  dlg->OnNewVersion();
  EXPECT_EQ(host.updaters, 0);
  EXPECT_TRUE(dlg->isVisible());
  prompter.QueueAnswer(true);
  dlg->OnNewVersion();
  EXPECT_EQ(prompter.LastText(), "版本不是最新,是否升级");
  EXPECT_EQ(host.updaters, 1);
  EXPECT_EQ(dlg->result(), QDialog::Rejected);
  EXPECT_FALSE(dlg->isVisible());
}

TEST_F(ConnectDlgTest, TheUpdaterStartsByItsPathInItsFolder) {
  // A stub updater that notes the folder it runs in.
  const std::filesystem::path stub = dir / "Update";
  testsupport::writeFile(stub, "#!/bin/sh\npwd > started.txt\n");
  std::filesystem::permissions(stub, std::filesystem::perms::owner_all);
  ASSERT_TRUE(StartUpdaterIn(dir.path().string()));
  ASSERT_TRUE(
      testsupport::waitUntil([&] { return testsupport::readFile(dir / "started.txt").size() > 1; }, 5000ms));
  EXPECT_EQ(testsupport::readFile(dir / "started.txt"),
            std::filesystem::canonical(dir.path()).string() + "\n");
  EXPECT_FALSE(StartUpdaterIn((dir / "missing").string()));
}

}  // namespace
