// The login phase against the real DIZ (a process in a network namespace of
// this test): the accepted login with its token and rooms, the refusals,
// admission answers on the login connection, and the registration that
// uses the token (a forged one is refused, which ends reconnection).
#include <gtest/gtest.h>

#include "client/protocol/ControlRegistration.h"
#include "client/protocol/LoginPhase.h"
#include "client/shell/rules/RoomRules.h"
#include "support/ProtocolClient.h"
#include "support/ServerProcess.h"
#include "support/TestSupport.h"

using namespace testclient;
using namespace std::chrono_literals;

namespace {

struct Events : LoginEvents {
  std::mutex lock;
  std::vector<std::string> texts;
  std::vector<AdmissionCode> answers;
  std::atomic<bool> complete{false};
  void OnLoginText(const std::string& t) override {
    std::lock_guard g(lock);
    texts.push_back(t);
  }
  void OnRoomListComplete() override { complete = true; }
  void OnAdmissionAnswer(AdmissionCode c) override {
    std::lock_guard g(lock);
    answers.push_back(c);
  }
  size_t Count() {
    std::lock_guard g(lock);
    return texts.size() + answers.size();
  }
};

TestRoom Room(int id, const std::string& name, const std::string& ispw = "0",
              const std::string& password = "") {
  TestRoom r;
  r.roomId = id;
  r.name = name;
  r.ispw = ispw;
  r.password = password;
  return r;
}

LoginCredentials Creds(const std::string& name, const std::string& password) {
  LoginCredentials c;
  c.userName = name;
  c.password = password;
  return c;
}

class LoginServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!EnterOwnNetworkNamespace()) GTEST_SKIP() << "no network namespace (needs root)";
    std::string error;
    ASSERT_TRUE(
        MakeTestDatabase(dir.path(), "adminpw", {{"alice", "a1", 0, 2}, {"bob", "b1"}, {"张三", "z1"}},
                         {Room(1, "Room1"), Room(2, "二号会议室"), Room(3, "Secret", "1", "pw3")}, &error))
        << error;
    WriteSettings(dir.path(), {{"PassWordValidate", "1"}});
    ASSERT_TRUE(server.Start(dir.path()));
    ASSERT_TRUE(server.WaitListening()) << server.Output();
  }
  testsupport::TempDir dir;
  ServerProcess server;
};

TEST_F(LoginServerTest, LoginAdmissionAndRegistrationWithTheToken) {
  Events events;
  LoginPhase login(&events);
  ASSERT_TRUE(login.Open({"127.0.0.1", 7210, 1}, Creds("张三", "z1")));
  ASSERT_TRUE(testsupport::waitUntil([&] { return events.complete.load(); }, 10s));
  const auto rooms = login.Rooms();
  ASSERT_EQ(rooms.size(), 3u);
  EXPECT_EQ(rooms[1].name, "二号会议室");
  EXPECT_EQ(rooms[2].accessMode, "1");
  EXPECT_EQ(rooms[2].password, "") << "the server sends no room password";
  const std::string token = login.SessionToken();
  EXPECT_EQ(token.size(), kSessionTokenLength);

  // Admission on the login connection.
  ASSERT_TRUE(login.RequestAdmission(3, "bad"));
  ASSERT_TRUE(login.RequestAdmission(3, "pw3"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return events.Count() == 2; }, 10s));
  EXPECT_EQ(events.answers,
            (std::vector<AdmissionCode>{AdmissionCode::WrongPassword, AdmissionCode::Admitted}));

  // The control connection registers with the kept token and is accepted;
  // a forged token is refused with the short record, and reconnection ends.
  ControlRegistration good("张三", token);
  ProtocolClient control;
  ASSERT_TRUE(control.Connect());
  for (const auto& r : good.Records(3)) control.Send(r.data(), r.size());
  auto assigned = control.WaitType(ControlType::AssignUserId);
  EXPECT_TRUE(assigned);

  ControlRegistration forged("bob", std::string(kSessionTokenLength, '0'));
  ProtocolClient intruder;
  ASSERT_TRUE(intruder.Connect());
  for (const auto& r : forged.Records(1)) intruder.Send(r.data(), r.size());
  auto refusal = intruder.WaitType(ControlType::ControlRegister);
  ASSERT_TRUE(refusal);
  EXPECT_TRUE(forged.OnRecord(refusal->data(), refusal->size()));
  EXPECT_FALSE(forged.MayReconnect());
  EXPECT_TRUE(good.MayReconnect());
  EXPECT_TRUE(login.Stop(5s));
}

TEST_F(LoginServerTest, RefusedLoginsShowTheServersVerdicts) {
  Events events;
  LoginPhase wrong(&events);
  ASSERT_TRUE(wrong.Open({"127.0.0.1", 7210, 1}, Creds("alice", "nope")));
  ASSERT_TRUE(testsupport::waitUntil([&] { return events.Count() == 1; }, 10s));
  EXPECT_EQ(events.texts[0], "密码错误,请重新登陆");

  Member bob = JoinAsMember("bob", "b1", "1");
  ASSERT_TRUE(bob.control);
  ASSERT_TRUE(bob.control->WaitType(ControlType::AssignUserId));
  LoginPhase twice(&events);
  ASSERT_TRUE(twice.Open({"127.0.0.1", 7210, 1}, Creds("bob", "b1")));
  ASSERT_TRUE(testsupport::waitUntil([&] { return events.Count() == 2; }, 10s));
  EXPECT_EQ(events.texts[1], "用户名重复,请重新更换用户名登陆");
  EXPECT_EQ(twice.State(), LoginPhase::kFailed);

  // After five failures the server refuses the name for a while, even with
  // its right password, and the dialog says why.
  for (size_t i = 1; i < 5; ++i) {
    ASSERT_TRUE(wrong.Open({"127.0.0.1", 7210, 1}, Creds("alice", "nope")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return events.Count() == 2 + i; }, 10s));
  }
  ASSERT_TRUE(wrong.Open({"127.0.0.1", 7210, 1}, Creds("alice", "a1")));
  ASSERT_TRUE(testsupport::waitUntil([&] { return events.Count() == 7; }, 10s));
  EXPECT_EQ(events.texts[6], "登录失败次数过多，请一分钟后再试");
}

}  // namespace

// What a newcomer meets when the server refuses: each refusal names its
// reason, also for the command-line login (a 57) that the server's
// `WebLogin` setting refuses, which must not read as a wrong password.
TEST(FirstTrialLoginRefusals, EachRefusalSaysWhy) {
  if (!EnterOwnNetworkNamespace()) GTEST_SKIP() << "no network namespace (needs root)";
  struct Case {
    const char* what;
    const char* webLogin;
    bool commandLine;
    const char* password;
    const char* text;
  };
  const Case cases[] = {
      {"command line where only the dialog logs in", "0", true, "a1", "服务器不允许从命令行登录"},
      {"command line where nothing logs in", "2", true, "a1", "服务器不允许从命令行登录"},
      {"dialog where only the command line logs in", "1", false, "a1", "服务器不允许从登录对话框登录"},
      {"dialog where nothing logs in", "2", false, "a1", "服务器不允许从登录对话框登录"},
      {"command line, wrong password", "3", true, "nope", "密码错误,请重新登陆"},
      {"dialog, wrong password", "0", false, "nope", "密码错误,请重新登陆"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    std::string error;
    ASSERT_TRUE(MakeTestDatabase(dir.path(), "adminpw", {{"alice", "a1"}}, {Room(1, "Room1")}, &error))
        << error;
    WriteSettings(dir.path(), {{"PassWordValidate", "1"}, {"WebLogin", c.webLogin}});
    ServerProcess server;
    ASSERT_TRUE(server.Start(dir.path()));
    ASSERT_TRUE(server.WaitListening()) << server.Output();

    Events events;
    LoginPhase login(&events);
    LoginCredentials creds = Creds("alice", c.password);
    creds.automatic = c.commandLine;
    ASSERT_TRUE(login.Open({"127.0.0.1", 7210, 1}, creds));
    ASSERT_TRUE(testsupport::waitUntil([&] { return login.State() == LoginPhase::kFailed; }, 10s));
    EXPECT_EQ(login.Error(), c.text);
    if (!c.commandLine) {
      // The dialog shows it as the login's text.
      std::lock_guard g(events.lock);
      EXPECT_EQ(events.texts, std::vector<std::string>{c.text});
    }
    EXPECT_TRUE(login.Stop(5s));
  }
}

// The room `DIZ --add-room` makes is called by one number everywhere: the
// number it prints is the room list's id, the room dialog's first column
// and the room the command-line login enters.
TEST(FirstTrialRoomNumber, TheAddedRoomsNumberIsShownAndEntered) {
  if (!EnterOwnNetworkNamespace()) GTEST_SKIP() << "no network namespace (needs root)";
  testsupport::TempDir dir;
  testsupport::ChildProcess add;
  ASSERT_TRUE(add.Adopt(testsupport::spawn(
      {ServerProcess::ProgramPath(), "--home", dir.path().string(), "--add-room", "演示会议室"},
      dir.path() / "add-room.txt", false)));
  ASSERT_EQ(add.WaitExit(30s), 0) << testsupport::readFile(dir.path() / "add-room.txt");
  const std::string printed = testsupport::readFile(dir.path() / "add-room.txt");
  ASSERT_NE(printed.find("DIZ: room 1 made"), std::string::npos) << printed;
  WriteSettings(dir.path(), {{"PassWordValidate", "0"}, {"WebLogin", "3"}});
  ServerProcess server;
  ASSERT_TRUE(server.Start(dir.path()));
  ASSERT_TRUE(server.WaitListening()) << server.Output();

  Events events;
  LoginPhase dialog(&events);
  ASSERT_TRUE(dialog.Open({"127.0.0.1", 7210, 1}, Creds("carol", "")));
  ASSERT_TRUE(testsupport::waitUntil([&] { return events.complete.load(); }, 10s));
  const auto rooms = dialog.Rooms();
  ASSERT_EQ(rooms.size(), 1u);
  EXPECT_EQ(rooms[0].id, 1);
  EXPECT_EQ(roomrules::RoomRow(rooms[0])[0], "1");
  EXPECT_TRUE(dialog.Stop(5s));

  LoginPhase automatic;
  LoginCredentials creds = Creds("dave", "");
  creds.automatic = true;
  ASSERT_TRUE(automatic.Open({"127.0.0.1", 7210, 1}, creds));
  ASSERT_TRUE(testsupport::waitUntil([&] { return automatic.State() != LoginPhase::kWaiting; }, 10s));
  EXPECT_EQ(automatic.State(), LoginPhase::kLoggedIn) << automatic.Error();
  EXPECT_EQ(automatic.ChosenRoomName(), "演示会议室");
  EXPECT_TRUE(automatic.Stop(5s));
}
