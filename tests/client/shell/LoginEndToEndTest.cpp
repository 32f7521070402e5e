// The way into a meeting through the program's dialogs, under Xvfb against
// a real DIZ in this test's network namespace: each client is the
// program's start-up with its dialogs in a child process of this binary,
// driven by QTest through object names, its boxes answered by the
// scripted prompter; the chairman logs in with six arguments. The login
// refuses a wrong password and a name in use, then the room is entered;
// of two registered slave servers the unreachable one fails and the dialog
// stays, the other is chosen and counted; a room with a password and
// approval refuses a wrong password, waits on the right one (a cancel
// withdraws) and opens once the chairman approves in his waiting-room
// dialog. Every dialog is grabbed under build/artifacts/client.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <filesystem>

#include "client/settings/CClientSettings.h"
#include "client/shell/CAnswerWaitingRoomDlg.h"
#include "client/shell/CConnectDlg.h"
#include "client/shell/CRoomDialogs.h"
#include "client/shell/CStartupDialogs.h"
#include "client/shell/CVideoConferenceApp.h"
#include "client/shell/ChildClient.h"
#include "client/shell/FrameFixture.h"
#include "common/records/ControlTypes.h"
#include "common/records/ProtocolRecords.h"
#include "common/util/CIniFile.h"
#include "common/util/CLogFile.h"
#include "common/util/ProgramFolder.h"
#include "kernel/CZqKernel_String.h"
#include "support/BuildPath.h"
#include "support/ProtocolClient.h"
#include "support/RelayClients.h"
#include "support/SelfProcess.h"
#include "support/ServerProcess.h"
#include "support/TestSupport.h"
#include "ui/MessageWindow.h"
#include "ui/QtLoopBinding.h"
#include "ui/ScriptedPrompter.h"

using namespace std::chrono_literals;

namespace {

constexpr const char* kClientPart = "--login-client";

// ---------------------------------------------------------------------------
// The child: one client, its commands read from standard input.

class Driver {
 public:
  Driver(CVideoConferenceApp& app, ui::ScriptedPrompter& prompter) : m_app(app), m_prompter(prompter) {}

 private:
  // The dialog in front: the password and waiting boxes over the room
  // dialog, then the room, slave and login dialogs.
  static QDialog* front() {
    for (const char* name : {"218", "361", "200", "278", "connectDlg"})
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == name) return dynamic_cast<QDialog*>(w);
    return nullptr;
  }

  bool ready() const {
    CVideoConferenceMainFrame* frame = m_app.MainFrame();
    return frame && frame->isVisible() && m_app.Steps().Completed();
  }

  static bool click(QDialog* dialog, const std::string& button) {
    auto* b = dialog->findChild<QPushButton*>(QString::fromStdString(button));
    if (!b || !b->isEnabled()) return false;
    QTest::mouseClick(b, Qt::LeftButton);
    return true;
  }

  std::vector<std::string> run(const std::vector<std::string>& f) {
    const std::string& c = f[0];
    if (c == "front") {
      if (QDialog* d = front()) return {d->objectName().toStdString()};
      return {ready() ? "main" : "none"};
    }
    if (c == "boxes") {
      std::vector<std::string> out;
      for (const auto& shown : m_prompter.ShownBoxes()) out.push_back(shown.text);
      return out.empty() ? std::vector<std::string>{""} : out;
    }
    if (c == "ready") return {ready() ? "1" : "0"};
    if (c == "quit") {
      QTimer::singleShot(0, qApp, [this] {
        if (m_app.MainFrame())
          m_app.MainFrame()->OnForcedClose();
        else
          QCoreApplication::exit(0);
      });
      return {"bye"};
    }
    if (c == "waiting-open") {
      CVideoConferenceMainFrame* frame = m_app.MainFrame();
      return {frame && frame->RunCommand(33146) ? "ran" : "refused"};
    }
    if (c == "waiting-list" || (c == "waiting-answer" && f.size() == 3) ||
        (c == "grab-waiting" && f.size() == 2)) {
      CVideoConferenceMainFrame* frame = m_app.MainFrame();
      CAnswerWaitingRoomDlg* dialog = frame ? frame->WaitingRoomDialog() : nullptr;
      if (!dialog) return {"no dialog"};
      QListWidget* list = dialog->List();
      if (c == "grab-waiting") return {GrabChecked(dialog, f[1])};
      if (c == "waiting-list") {
        std::vector<std::string> out;
        for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->text().toStdString());
        return out.empty() ? std::vector<std::string>{""} : out;
      }
      for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().toStdString() == f[1]) list->item(i)->setCheckState(Qt::Checked);
      return {click(dialog, f[2] == "1" ? "1" : "2") ? "clicked" : "no button"};
    }

    QDialog* dialog = front();
    if (!dialog) return {"no dialog"};
    if (c == "grab" && f.size() == 2) return {GrabChecked(dialog, f[1])};
    if (c == "click" && f.size() == 2) return {click(dialog, f[1]) ? "clicked" : "no button"};
    if (c == "login" && f.size() == 5) {
      auto* login = dynamic_cast<CConnectDlg*>(dialog);
      if (!login) return {"not the login"};
      login->Address()->setEditText(QString::fromStdString(f[1]));
      login->UserName()->setText(QString::fromStdString(f[2]));
      login->Password()->setText(QString::fromStdString(f[3]));
      login->Role()->setCurrentText(QString::fromStdString(f[4]));
      return {click(dialog, "login") ? "clicked" : "no button"};
    }
    if (c == "rows" && f.size() == 2) {
      auto* list = dialog->findChild<CShareList*>(QString::fromStdString(f[1]));
      if (!list) return {"no list"};
      std::vector<std::string> out;
      for (int r = 0; r < list->rowCount(); ++r) {
        std::string row;
        for (int col = 0; col < list->columnCount(); ++col)
          row += (col ? "," : "") + (list->item(r, col) ? list->item(r, col)->text().toStdString() : "");
        out.push_back(row);
      }
      return out.empty() ? std::vector<std::string>{""} : out;
    }
    if (c == "choose" && f.size() == 4) {
      // The row clicked, then the button.
      auto* list = dialog->findChild<CShareList*>(QString::fromStdString(f[1]));
      const int row = std::stoi(f[2]);
      if (!list || row >= list->rowCount()) return {"no row"};
      const QRect cell = list->visualItemRect(list->item(row, 1));
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
      if (list->Selected() != row) return {"not selected"};
      return {click(dialog, f[3]) ? "clicked" : "no button"};
    }
    if (c == "type" && f.size() == 4) {
      auto* edit = dialog->findChild<QLineEdit*>(QString::fromStdString(f[1]));
      if (!edit) return {"no edit"};
      edit->setText(QString::fromStdString(f[2]));
      return {click(dialog, f[3]) ? "clicked" : "no button"};
    }
    return {"unknown"};
  }

  CVideoConferenceApp& m_app;
  ui::ScriptedPrompter& m_prompter;
  LineCommands m_commands{[this](const std::vector<std::string>& f) { return run(f); }};
};

// argv: --login-client HOME [SERVER USER PASSWORD ROLE ROOM [ROOM_PASSWORD]]
int RunClient(int argc, char** argv) {
  if (argc < 3) return 2;
  return RunProgramChild<Driver>(argv[0], argv[2], std::vector<std::string>(argv + 3, argv + argc));
}

// ---------------------------------------------------------------------------
// The test.

struct Client : ChildClient {
  // Asks until a field of the reply satisfies `done`; that field.
  std::string Until(const std::vector<std::string>& command,
                    const std::function<bool(const std::string&)>& done,
                    std::chrono::milliseconds timeout = 20s) {
    std::string hit = "(not seen)";
    ChildClient::Until(
        command,
        [&](const std::vector<std::string>& r) {
          for (const std::string& field : r)
            if (done(field)) {
              hit = field;
              return true;
            }
          return false;
        },
        timeout);
    return hit;
  }
  std::string Front(const std::string& want, std::chrono::milliseconds timeout = 20s) {
    return Until(
        {"front"}, [&](const std::string& s) { return s == want; }, timeout);
  }
  std::string Box(const std::string& text, std::chrono::milliseconds timeout = 20s) {
    return Until(
        {"boxes"}, [&](const std::string& s) { return s.find(text) != std::string::npos; }, timeout);
  }
};

class LoginEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (scripts/services start)";
    if (!testclient::EnterOwnNetworkNamespace()) GTEST_SKIP() << "no network namespace (needs root)";
    std::vector<testclient::TestRoom> rooms(2);
    rooms[0].roomId = 1;
    rooms[0].name = "第一会议室";
    rooms[1].roomId = 2;
    rooms[1].name = "审批会议室";
    rooms[1].ispw = "3";
    rooms[1].password = "rp";
    std::string error;
    ASSERT_TRUE(testclient::MakeTestDatabase(
        server.path(), "adminpw", {{"alice", "a1", 1, 0}, {"bob", "b1", 0, 0}, {"carol", "c1", 0, 0}}, rooms,
        &error))
        << error;
    testclient::WriteSettings(
        server.path(), {{"PassWordValidate", "1"}, {"WebLogin", "3"}, {"SlaveAddresses", "127.0.0.1"}});
    ASSERT_TRUE(diz.Start(server.path()));
    ASSERT_TRUE(diz.WaitListening());
    std::filesystem::create_directories(ARTIFACT_DIR);
  }

  std::filesystem::path Home(const std::string& name) {
    std::filesystem::path home = clients.path() / name;
    std::filesystem::create_directories(home);
    CIniFile((home / "Client.ini").string()).WriteString("Client", "isMultiExe", "1", true);
    return home;
  }
  // The chairman, logged in by six arguments, with his main window up.
  void StartChairman(Client& c, const std::string& room, const std::string& roomPassword = "") {
    c.home = Home("alice");
    std::vector<std::string> args = {kClientPart, c.home.string(), "127.0.0.1", "alice", "a1", "1", room};
    if (!roomPassword.empty()) args.push_back(roomPassword);
    ASSERT_TRUE(c.process.Start(args, c.home / "stderr.txt"));
    ASSERT_EQ(c.Until(
                  {"ready"}, [](const std::string& r) { return r == "1"; }, 60s),
              "1")
        << c.Log();
  }
  // A client without arguments: its login dialog.
  void StartInteractive(Client& c, const std::string& name) {
    c.home = Home(name);
    ASSERT_TRUE(c.process.Start({kClientPart, c.home.string()}, c.home / "stderr.txt"));
    ASSERT_EQ(c.Front("connectDlg", 30s), "connectDlg") << c.Log();
  }
  static std::string Artifact(const std::string& file) {
    return (std::filesystem::path(ARTIFACT_DIR) / file).string();
  }

  testsupport::TempDir server, clients;
  testclient::ServerProcess diz;
};

TEST_F(LoginEndToEnd, AWrongPasswordAndANameInUseAreRefusedThenTheRoomIsEntered) {
  Client alice, bob;
  ASSERT_NO_FATAL_FAILURE(StartChairman(alice, "1"));
  ASSERT_NO_FATAL_FAILURE(StartInteractive(bob, "bob"));
  EXPECT_EQ(bob.One({"grab", Artifact("e2e-login-dialog.png")}), "1");

  EXPECT_EQ(bob.One({"login", "127.0.0.1", "bob", "wrong", "观众"}), "clicked");
  EXPECT_EQ(bob.Box("密码错误,请重新登陆"), "密码错误,请重新登陆") << bob.Log();
  EXPECT_EQ(bob.One({"front"}), "connectDlg");
  // The name of the chairman, who is in: the same connection sends again.
  EXPECT_EQ(bob.Until({"login", "127.0.0.1", "alice", "a1", "观众"},
                      [](const std::string& s) { return s == "clicked"; }),
            "clicked");
  EXPECT_EQ(bob.Box("用户名重复"), "用户名重复,请重新更换用户名登陆") << bob.Log();
  EXPECT_EQ(bob.One({"front"}), "connectDlg");

  EXPECT_EQ(bob.Until({"login", "127.0.0.1", "bob", "b1", "观众"},
                      [](const std::string& s) { return s == "clicked"; }),
            "clicked");
  ASSERT_EQ(bob.Front("200"), "200") << bob.Log();
  // The room's number, name and members online; rows appear within the refresh.
  EXPECT_EQ(bob.Until({"rows", "1103"}, [](const std::string& s) { return s == "1,第一会议室,1"; }),
            "1,第一会议室,1");
  EXPECT_EQ(bob.Until({"rows", "1103"}, [](const std::string& s) { return s == "2,审批会议室,0"; }),
            "2,审批会议室,0");
  EXPECT_EQ(bob.One({"grab", Artifact("e2e-room-dialog.png")}), "1");
  EXPECT_EQ(bob.One({"choose", "1103", "0", "1148"}), "clicked");
  EXPECT_EQ(bob.Until(
                {"ready"}, [](const std::string& r) { return r == "1"; }, 60s),
            "1")
      << bob.Log();
}

std::vector<uint8_t> SlaveRegistration(const std::string& address, const std::string& text) {
  std::vector<uint8_t> r(sizeof(ControlPacketEx), 0);
  r[0] = MediaOp::SlaveRegister;
  r[1] = static_cast<uint8_t>(MediaKind::Video);
  std::memcpy(r.data() + 8, address.data(), address.size());
  const std::string gbk = CZqKernel_String::UTF82Ansi(text);
  std::memcpy(r.data() + 234, gbk.data(), std::min<size_t>(gbk.size(), 99));
  return r;
}

TEST_F(LoginEndToEnd, AnUnreachableSlaveFailsAndTheDialogStaysThenTheReachableOneIsChosenAndCounted) {
  // The DIZ's own address and one nothing answers on, registered as slaves.
  testclient::ProtocolClient own, unreachable;
  ASSERT_TRUE(own.Connect("127.0.0.1", relaytest::kVideoPort));
  ASSERT_TRUE(unreachable.Connect("127.0.0.1", relaytest::kVideoPort));
  auto r = SlaveRegistration("10.255.255.1", "不可达的服务器");
  unreachable.Send(r.data(), r.size());
  r = SlaveRegistration("127.0.0.1", "本机服务器");
  own.Send(r.data(), r.size());

  Client bob, carol;
  ASSERT_NO_FATAL_FAILURE(StartInteractive(bob, "bob"));
  EXPECT_EQ(bob.One({"login", "127.0.0.1", "bob", "b1", "观众"}), "clicked");
  ASSERT_EQ(bob.Front("278"), "278") << bob.Log();
  // Arrival order: the unreachable one registered first.
  EXPECT_EQ(bob.Ask({"rows", "1212"}),
            (std::vector<std::string>{"10.255.255.1,不可达的服务器,0", "127.0.0.1,本机服务器,0"}));
  EXPECT_EQ(bob.One({"grab", Artifact("e2e-slave-dialog.png")}), "1");
  EXPECT_EQ(bob.One({"choose", "1212", "0", "1148"}), "clicked");
  // The buttons are off while the probe runs; the window goes on.
  EXPECT_EQ(bob.One({"click", "1148"}), "no button");
  EXPECT_EQ(bob.Box("连接服务器失败", 30s), "连接服务器失败,请重新选择服务器") << bob.Log();
  EXPECT_EQ(bob.One({"front"}), "278");
  EXPECT_EQ(bob.Until({"choose", "1212", "1", "1148"}, [](const std::string& s) { return s == "clicked"; }),
            "clicked");
  ASSERT_EQ(bob.Front("200"), "200") << bob.Log();

  // The next login sees bob on the chosen slave.
  ASSERT_NO_FATAL_FAILURE(StartInteractive(carol, "carol"));
  EXPECT_EQ(carol.One({"login", "127.0.0.1", "carol", "c1", "观众"}), "clicked");
  ASSERT_EQ(carol.Front("278"), "278") << carol.Log();
  EXPECT_EQ(carol.Ask({"rows", "1212"}),
            (std::vector<std::string>{"10.255.255.1,不可达的服务器,0", "127.0.0.1,本机服务器,1"}));
}

TEST_F(LoginEndToEnd, ARoomWithPasswordAndApprovalWaitsUntilTheChairmanAdmits) {
  Client alice, bob;
  ASSERT_NO_FATAL_FAILURE(StartChairman(alice, "2", "rp"));
  ASSERT_NO_FATAL_FAILURE(StartInteractive(bob, "bob"));
  EXPECT_EQ(bob.One({"login", "127.0.0.1", "bob", "b1", "观众"}), "clicked");
  ASSERT_EQ(bob.Front("200"), "200") << bob.Log();
  EXPECT_EQ(bob.Until({"rows", "1103"}, [](const std::string& s) { return s == "2,审批会议室,1"; }),
            "2,审批会议室,1");

  EXPECT_EQ(bob.One({"choose", "1103", "1", "1148"}), "clicked");
  ASSERT_EQ(bob.Front("218"), "218");
  EXPECT_EQ(bob.One({"grab", Artifact("e2e-room-password.png")}), "1");
  EXPECT_EQ(bob.One({"type", "1001", "wrong", "1"}), "clicked");
  EXPECT_EQ(bob.Box("会议室的密码不对"), "会议室的密码不对") << bob.Log();
  EXPECT_EQ(bob.Front("200"), "200");

  // The right password waits; a cancel withdraws and the room dialog stays.
  EXPECT_EQ(bob.Until({"choose", "1103", "1", "1148"}, [](const std::string& s) { return s == "clicked"; }),
            "clicked");
  ASSERT_EQ(bob.Front("218"), "218");
  EXPECT_EQ(bob.One({"type", "1001", "rp", "1"}), "clicked");
  ASSERT_EQ(bob.Front("361"), "361") << bob.Log();
  EXPECT_EQ(bob.One({"click", "2"}), "clicked");
  EXPECT_EQ(bob.Front("200"), "200");
  EXPECT_EQ(alice.One({"waiting-open"}), "ran");
  EXPECT_EQ(alice.Until({"waiting-list"}, [](const std::string& s) { return s == ""; }), "");

  EXPECT_EQ(bob.Until({"choose", "1103", "1", "1148"}, [](const std::string& s) { return s == "clicked"; }),
            "clicked");
  ASSERT_EQ(bob.Front("218"), "218");
  EXPECT_EQ(bob.One({"type", "1001", "rp", "1"}), "clicked");
  ASSERT_EQ(bob.Front("361"), "361") << bob.Log();
  EXPECT_EQ(bob.One({"grab", Artifact("e2e-waiting.png")}), "1");

  // The chairman's list shows bob after a refresh; his approval lets him in.
  EXPECT_EQ(alice.Until({"waiting-list"},
                        [&](const std::string& s) {
                          if (s == "bob") return true;
                          alice.One({"waiting-answer", "-", "1"});  // nothing checked: a refresh
                          return false;
                        }),
            "bob")
      << alice.Log();
  EXPECT_EQ(alice.One({"grab-waiting", Artifact("e2e-waiting-approval.png")}), "1");
  EXPECT_EQ(alice.One({"waiting-answer", "bob", "1"}), "clicked");
  EXPECT_EQ(bob.Until(
                {"ready"}, [](const std::string& r) { return r == "1"; }, 60s),
            "1")
      << bob.Log();
  EXPECT_EQ(alice.Until({"waiting-list"}, [](const std::string& s) { return s == ""; }), "");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], kClientPart) == 0) return RunClient(argc, argv);
  ::signal(SIGPIPE, SIG_IGN);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
