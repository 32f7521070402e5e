// A real DIZ process on loopback, in a network namespace of this test
// process, with protocol test clients: logins and their records, members
// joining one room, refused registrations, admission, the log, second
// starts, busy ports and shut-down by signal.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>

#include "kernel/CZqKernel_String.h"
#include "support/ProtocolClient.h"
#include "support/RelayClients.h"
#include "support/ServerFixture.h"
#include "support/ServerProcess.h"
#include "support/TestSupport.h"

using namespace testclient;
using namespace std::chrono_literals;

namespace {

const std::vector<TestUser> kUsers = {
    {"alice", "alice-secret-1", 0, 1, 0}, {"bob", "b1"}, {"carol", "c1"}, {"boss", "x1", 1}, {"张三", "z1"},
};

const std::vector<TestRoom> kRooms = [] {
  std::vector<TestRoom> rooms = {Room(1, "Room1"), Room(2, "Full"), Room(3, "Secret", "1"),
                                 Room(4, "Approval", "2"), Room(5, "Expired")};
  rooms[1].attendNum = 1;
  rooms[2].password = "pw3";
  rooms[4].beginTime = "2020-01-01 00:00:00";
  rooms[4].endTime = "2020-02-01 00:00:00";
  return rooms;
}();

class ServerTest : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(MakeDatabase(kUsers, kRooms));
  }

  void start(const std::map<std::string, std::string>& settings = {{"PassWordValidate", "1"}}) {
    ASSERT_NO_FATAL_FAILURE(StartServer(settings));
  }

  std::string log() { return ServerLog(); }
};

std::vector<std::pair<int, std::string>> presence(ProtocolClient& c, size_t count) {
  std::vector<std::pair<int, std::string>> out;
  while (out.size() < count) {
    auto r = c.WaitFor(
        [](const Record& rec) { return rec.size() == 332 && TypeOf(rec) >= 106 && TypeOf(rec) <= 108; },
        5000ms);
    if (!r) break;
    out.emplace_back(TypeOf(*r), CZqKernel_String::Ansi2UTF8(TextOf(*r)));
  }
  return out;
}

TEST_F(ServerTest, AcceptedLoginRecordsArriveInOrder) {
  start({{"PassWordValidate", "1"}, {"AutoUpdate", "1"}, {"ClientUpdateUrl", "http://update.example/c"}});
  ProtocolClient c;
  ASSERT_TRUE(c.Connect());
  LoginResult r = c.Login("alice", "alice-secret-1");
  ASSERT_TRUE(r.roomListEnded);
  std::vector<int> types;
  for (auto& rec : r.records) types.push_back(TypeOf(rec));
  EXPECT_EQ(types, (std::vector<int>{46, 89, 56, 0, 0, 0, 0, 0}));
  EXPECT_EQ(r.verdict, LoginVerdict::Accepted);
  EXPECT_TRUE(r.passwordCheck);
  EXPECT_EQ(r.token.size(), kSessionTokenLength);
  std::vector<std::string> names;
  for (auto& e : r.rooms) names.push_back(e.roomName);
  EXPECT_EQ(names, (std::vector<std::string>{"Room1", "Full", "Secret", "Approval"}));
  for (size_t i = 3; i < 7; ++i)
    for (int b = 172; b < 202; ++b) ASSERT_EQ(r.records[i][b], 0) << "room password byte " << b;
  EXPECT_EQ(r.rooms[2].isPW, "1");
  EXPECT_EQ(r.rooms[1].attendNum, 1);
}

TEST_F(ServerTest, RefusedLoginsGetTheirVerdicts) {
  start();
  ProtocolClient c;
  ASSERT_TRUE(c.Connect());
  LoginResult wrong = c.Login("alice", "nope");
  EXPECT_TRUE(wrong.answered);
  EXPECT_EQ(wrong.verdict, LoginVerdict::WrongPassword);
  EXPECT_EQ(wrong.records.size(), 1u);
  // The role asked for must be the account's: a chairman account asking
  // for a member's role is refused like a wrong password, and so is the
  // reverse.
  EXPECT_EQ(c.Login("boss", "x1", 0).verdict, LoginVerdict::WrongPassword);
  EXPECT_EQ(c.Login("bob", "b1", 1).verdict, LoginVerdict::WrongPassword);

  Member bob = JoinAsMember("bob", "b1", "1");
  ASSERT_TRUE(bob.control);
  ASSERT_EQ(presence(*bob.control, 2).size(), 2u);  // registered
  LoginResult twice = c.Login("bob", "b1");
  EXPECT_EQ(twice.verdict, LoginVerdict::AlreadyLoggedIn);
  const std::string text = log();
  EXPECT_EQ(text.find("nope"), std::string::npos) << "a password reached the log";
  EXPECT_NE(text.find("拒绝登录: 用户alice"), std::string::npos);
  EXPECT_NE(text.find("拒绝登录: 用户bob"), std::string::npos);
}

TEST_F(ServerTest, OverLongMessageIsDroppedAndTheConnectionGoesOn) {
  start();
  ProtocolClient c;
  ASSERT_TRUE(c.Connect());
  std::vector<uint8_t> huge(4'000'000, 0);
  huge[0] = 0xFF;
  huge[1] = static_cast<uint8_t>(ControlType::LoginRequest);
  ASSERT_TRUE(c.Send(huge.data(), huge.size()));
  EXPECT_EQ(c.Login("alice", "alice-secret-1", 0, ControlType::LoginRequest, 30s).verdict,
            LoginVerdict::Accepted);
  EXPECT_TRUE(c.IsOpen());
  EXPECT_NE(log().find("丢弃过长的消息"), std::string::npos);
}

// A media hello binds its connection only to the session its token names:
// not without a token, not with another user's, even from the address of
// the named user's own login (two users behind one address).
TEST_F(ServerTest, MediaHellosNeedTheTokenOfTheirSession) {
  start();
  auto hello = [](const std::string& name, const std::string& token) {
    return relaytest::HelloRecord(MediaKind::Audio, name, token);
  };
  auto refusals = [&](const std::string& name) {
    const std::string text = log(), line = "拒绝媒体注册: 用户" + name;
    size_t n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
  };
  Member alice = JoinAsMember("alice", "alice-secret-1", "1");
  Member bob = JoinAsMember("bob", "b1", "1");
  ASSERT_TRUE(alice.control && bob.control);
  ASSERT_EQ(presence(*alice.control, 3).size(), 3u);
  const std::vector<std::pair<std::string, size_t>> cases = {
      {"", 1},                    // the 40-byte head alone
      {bob.login.token, 2},       // bob's token under alice's name
      {std::string(24, '0'), 3},  // a token nobody was given
  };
  for (const auto& [token, refused] : cases) {
    ProtocolClient c;
    ASSERT_TRUE(c.Connect("127.0.0.1", 7202));
    auto r = hello("alice", token);
    c.Send(r.data(), r.size());
    EXPECT_TRUE(testsupport::waitUntil([&] { return refusals("alice") == refused; }, 5000ms)) << token;
  }
  ProtocolClient audio;
  ASSERT_TRUE(audio.Connect("127.0.0.1", 7202));
  auto own = hello("alice", alice.login.token);
  audio.Send(own.data(), own.size());
  ProtocolClient stranger;
  ASSERT_TRUE(stranger.Connect("127.0.0.1", 7202));
  auto late = hello("bob", "");
  stranger.Send(late.data(), late.size());  // refused, and logged after alice's own hello
  EXPECT_TRUE(testsupport::waitUntil([&] { return refusals("bob") == 1; }, 5000ms));
  EXPECT_EQ(refusals("alice"), 3u) << "alice's own hello was refused";
}

TEST_F(ServerTest, WebLoginDecidesTheAcceptedRecordType) {
  start({{"PassWordValidate", "1"}, {"WebLogin", "1"}});
  ProtocolClient c;
  ASSERT_TRUE(c.Connect());
  EXPECT_EQ(c.Login("alice", "alice-secret-1", 0, ControlType::LoginRequest).verdict,
            LoginVerdict::WrongPassword);
  EXPECT_EQ(c.Login("alice", "alice-secret-1", 0, ControlType::LoginNoCheck).verdict, LoginVerdict::Accepted);
}

TEST_F(ServerTest, ThreeMembersSeeEachOtherArriveAndLeaveInOrder) {
  start();
  Member a = JoinAsMember("alice", "alice-secret-1", "1");
  ASSERT_TRUE(a.control);
  EXPECT_EQ(presence(*a.control, 2), (std::vector<std::pair<int, std::string>>{{106, "alice"}, {107, "1"}}));
  Member b = JoinAsMember("bob", "b1", "1");
  ASSERT_TRUE(b.control);
  EXPECT_EQ(presence(*b.control, 3),
            (std::vector<std::pair<int, std::string>>{{106, "alice"}, {106, "bob"}, {107, "2"}}));
  Member z = JoinAsMember("张三", "z1", "1");
  ASSERT_TRUE(z.control);
  EXPECT_EQ(presence(*z.control, 4), (std::vector<std::pair<int, std::string>>{
                                         {106, "alice"}, {106, "bob"}, {106, "张三"}, {107, "3"}}));
  EXPECT_EQ(presence(*a.control, 2), (std::vector<std::pair<int, std::string>>{{106, "bob"}, {106, "张三"}}));
  EXPECT_EQ(presence(*b.control, 1), (std::vector<std::pair<int, std::string>>{{106, "张三"}}));

  // Written once each registration is done.
  EXPECT_TRUE(testsupport::waitUntil([&] { return OnlineCount(dir.path(), 1) == 3; }, 5000ms));
  b.control->Close();
  EXPECT_EQ(presence(*a.control, 1), (std::vector<std::pair<int, std::string>>{{108, "bob"}}));
  EXPECT_EQ(presence(*z.control, 1), (std::vector<std::pair<int, std::string>>{{108, "bob"}}));
  a.control->Close();
  EXPECT_EQ(presence(*z.control, 1), (std::vector<std::pair<int, std::string>>{{108, "alice"}}));
  EXPECT_TRUE(testsupport::waitUntil([&] { return OnlineCount(dir.path(), 1) == 1; }, 5000ms));

  server.Signal(SIGTERM);
  ASSERT_EQ(server.WaitExit(20s), 0);
  auto rows = LoginRecords(dir.path());
  EXPECT_EQ(rows, (std::vector<std::string>{"alice|Room1|1", "bob|Room1|1", "张三|Room1|1", "bob|Room1|0",
                                            "alice|Room1|0", "张三|Room1|0"}));
}

TEST_F(ServerTest, RegistrationWithoutAValidTokenIsRefused) {
  start();
  ProtocolClient login;
  ASSERT_TRUE(login.Connect());
  const std::string stale = login.Login("alice", "alice-secret-1").token;
  const std::string token = login.Login("alice", "alice-secret-1").token;
  ASSERT_EQ(login.RequestAdmission("1"), AdmissionCode::Admitted);
  ProtocolClient other;
  ASSERT_TRUE(other.Connect());
  const std::string bobToken = other.Login("bob", "b1").token;
  struct Case {
    const char* what;
    std::string name, token;
  } cases[] = {{"no token", "alice", ""},
               {"a stale token", "alice", stale},
               {"another user's name", "alice", bobToken}};
  for (const Case& c : cases) {
    ProtocolClient conn;
    ASSERT_TRUE(conn.Connect());
    conn.JoinRoom("1");
    conn.Register(c.name, c.token);
    auto refusal = conn.WaitType(ControlType::ControlRegister, 5000ms);
    ASSERT_TRUE(refusal) << c.what;
    EXPECT_EQ(refusal->size(), 76u) << c.what;
    EXPECT_EQ((*refusal)[41], 0) << c.what;
    EXPECT_TRUE(conn.WaitClosed(10s)) << c.what << ": the server keeps the connection";
  }
  // The right token still works.
  ProtocolClient good;
  ASSERT_TRUE(good.Connect());
  good.JoinRoom("1");
  good.Register("alice", token);
  EXPECT_EQ(presence(good, 2), (std::vector<std::pair<int, std::string>>{{106, "alice"}, {107, "1"}}));
  EXPECT_NE(log().find("拒绝注册: 用户alice"), std::string::npos);
}

TEST_F(ServerTest, AdmissionAnswersAndChairmanExemptions) {
  start();
  Member first = JoinAsMember("carol", "c1", "2");  // room 2 holds one
  ASSERT_TRUE(first.control);
  ASSERT_EQ(presence(*first.control, 2).size(), 2u);
  Member chair = JoinAsMember("boss", "x1", "1", 1);
  ASSERT_TRUE(chair.control);
  ASSERT_EQ(presence(*chair.control, 2).size(), 2u);
  ControlPacket lock(ControlType::LockMeeting);
  lock.p41 = 1;
  chair.control->SendRecord(lock);

  struct Case {
    std::string name, pw;
    int role;
    std::string room, roomPassword;
    AdmissionCode expected;
  } cases[] = {
      {"bob", "b1", 0, "2", "", AdmissionCode::Full},
      {"bob", "b1", 0, "3", "bad", AdmissionCode::WrongPassword},
      {"bob", "b1", 0, "3", "pw3", AdmissionCode::Admitted},
      {"bob", "b1", 0, "4", "", AdmissionCode::NeedsApproval},
      {"bob", "b1", 0, "5", "", AdmissionCode::OutsideDates},
      {"bob", "b1", 0, "1", "", AdmissionCode::Locked},
  };
  ProtocolClient c;
  ASSERT_TRUE(c.Connect());
  for (const Case& k : cases) {
    ASSERT_EQ(c.Login(k.name, k.pw, k.role).verdict, LoginVerdict::Accepted);
    // The lock takes effect once the server has read it; poll for the locked answer.
    if (k.expected == AdmissionCode::Locked) {
      std::optional<AdmissionCode> got;
      testsupport::waitUntil([&] { return (got = c.RequestAdmission(k.room)) == AdmissionCode::Locked; },
                             5000ms);
      EXPECT_EQ(got, AdmissionCode::Locked);
      continue;
    }
    EXPECT_EQ(c.RequestAdmission(k.room, k.roomPassword), k.expected) << k.name << " room " << k.room;
  }
  // The chairman's exemptions: a locked room and a room that needs approval.
  chair.control->Close();
  ProtocolClient boss;
  ASSERT_TRUE(boss.Connect());
  ASSERT_TRUE(testsupport::waitUntil(
      [&] { return boss.Login("boss", "x1", 1).verdict == LoginVerdict::Accepted; }, 10000ms));
  EXPECT_EQ(boss.RequestAdmission("4"), AdmissionCode::Admitted);
  EXPECT_EQ(boss.RequestAdmission("1"), AdmissionCode::Admitted);  // still locked, a chairman enters
  EXPECT_EQ(c.RequestAdmission("1"), AdmissionCode::Locked);
}

TEST_F(ServerTest, SigtermWithClientsConnectedEndsCleanly) {
  start();
  Member a = JoinAsMember("alice", "alice-secret-1", "1");
  Member b = JoinAsMember("bob", "b1", "1");
  ASSERT_TRUE(a.control && b.control);
  ASSERT_EQ(presence(*b.control, 3).size(), 3u);
  ProtocolClient idle;  // a login connection that never logs in
  ASSERT_TRUE(idle.Connect());
  ASSERT_TRUE(server.Signal(SIGTERM));
  EXPECT_EQ(server.WaitExit(20s), 0);
  EXPECT_TRUE(a.control->WaitClosed(40s));
  const std::string text = log();
  // Every entry is headed by its time stamp line.
  std::regex stamp("【\\d{4}-\\d{1,2}-\\d{1,2}  \\d{1,2}:\\d{1,2}:\\d{1,2}】\r\n");
  EXPECT_TRUE(std::regex_search(text, stamp));
  for (const char* line : {"正在打开DIZ服务器", "DIZ正在初始化", "DIZ初始化成功", "视频监听线程已经建立",
                           "成功打开数据库", "验证用户alice用户名和密码", "alice用户控制信息已经接收到",
                           "视频监听线程已经关闭", "alice用户控制信息已经删除"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  EXPECT_EQ(text.find("alice-secret"), std::string::npos) << "a password reached the log";
}

TEST_F(ServerTest, SecondStartOnTheSameFolderExits) {
  start();
  std::string out;
  EXPECT_EQ(RunProgram({"--headless", "--home", dir.path().string()}, 20s, &out), 3) << out;
  EXPECT_TRUE(testsupport::waitUntil([&] { return log().find("第二次启动") != std::string::npos; }, 5000ms));
  // The first still serves.
  ProtocolClient c;
  ASSERT_TRUE(c.Connect());
  EXPECT_EQ(c.Login("alice", "alice-secret-1").verdict, LoginVerdict::Accepted);
}

TEST_F(ServerTest, BusyPortEndsTheStartWithAClearLine) {
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(7206);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  WriteSettings(dir.path(), {{"PassWordValidate", "1"}});
  std::string out;
  EXPECT_EQ(RunProgram({"--headless", "--home", dir.path().string()}, 20s, &out), 2);
  EXPECT_NE(out.find("7206"), std::string::npos) << out;
  EXPECT_NE(log().find("文件端口初始化失败，请重启DIZ"), std::string::npos);
  EXPECT_EQ(log().find("音频端口"), std::string::npos);
  ::close(fd);
}

TEST_F(ServerTest, DatabaseCommandsRunAndExit) {
  WriteSettings(dir.path(), {{"PassWordValidate", "1"}});
  const std::string home = dir.path().string();
  const std::string backup = (dir / "copy.db").string();
  std::string out;
  EXPECT_EQ(RunProgram({"--home", home, "--backup", backup}, 30s, &out), 0) << out;
  EXPECT_TRUE(std::filesystem::exists(backup));
  EXPECT_EQ(RunProgram({"--home", home, "--compact"}, 30s, &out), 0) << out;
  testsupport::writeFile(dir / "junk.db", "not a database");
  EXPECT_EQ(RunProgram({"--home", home, "--restore", (dir / "junk.db").string()}, 30s, &out), 1) << out;
  EXPECT_EQ(RunProgram({"--home", home, "--restore", backup}, 30s, &out), 0) << out;
  // Not while a server runs in the folder.
  start();
  EXPECT_EQ(RunProgram({"--home", home, "--backup", backup}, 30s, &out), 3) << out;
  ProtocolClient c;
  ASSERT_TRUE(c.Connect());
  EXPECT_EQ(c.Login("alice", "alice-secret-1").verdict, LoginVerdict::Accepted);  // the restored users
}

// Rooms and users made from the command line on a folder with no database
// yet are those a login finds: names and passwords are checked as the
// pages check them, and nothing secret is printed.
TEST_F(ServerFixture, AddCommandsMakeTheRoomsAndUsersALoginFinds) {
  const std::string home = dir.path().string();
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string says;
  };
  const std::string longPassword = "一二三四五六七八九十一二";  // 24 bytes in code page 936
  const std::string fitting = "一二三四五六七八九十一";         // 22
  const std::vector<Case> cases = {
      {{"--add-room", "会议室A", "--room-password", "rpw"}, 0, "room 1 made"},
      {{"--add-room", "会议室a"}, 1, "is taken"},
      {{"--add-room", ""}, 1, "name is empty"},
      {{"--add-room", "会议室B", "--room-password", longPassword}, 1, "longer than 22"},
      {{"--add-user", "Alice", "a-secret", "--room", "1", "--chairman"}, 0, "user 2 made"},
      {{"--add-user", "alice", "other"}, 1, "is taken"},
      {{"--add-user", "bob", longPassword}, 1, "longer than 22"},
      {{"--add-user", "bob", "b-secret", "--room", "7"}, 1, "no room 7"},
      {{"--add-user", "bob", "b-secret", "--room", "x1"}, 1, "needs a room id"},
      {{"--add-user", "bob"}, 1, "needs a value"},
      {{"--add-room", "会议室C", "--chairman"}, 1, "go with --add-user"},
      {{"--add-room", "会议室C", "--compact"}, 1, "one database command"},
      {{"--add-user", "bob", fitting}, 0, "user 3 made"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--home", home};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::string out;
    EXPECT_EQ(RunProgram(args, 30s, &out), c.code) << c.args[0] << " " << c.args[1] << ": " << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << c.args[0] << " " << c.args[1] << ": " << out;
    for (const std::string& secret : {std::string("rpw"), std::string("a-secret"), fitting})
      EXPECT_EQ(out.find(secret), std::string::npos) << "a password was printed: " << out;
  }
  EXPECT_EQ(QueryRows(dir.path(), "SELECT username, isChairMan, roomID FROM t_usermanager WHERE userID > 1"),
            (std::vector<std::string>{"Alice|1|1", "bob|0|0"}));

  StartServer({{"PassWordValidate", "1"}});
  Member alice = JoinAsMember("Alice", "a-secret", "1", 1, "rpw");
  ASSERT_TRUE(alice.control) << "the chairman logs in and enters with the room's password";
  ProtocolClient bob;
  ASSERT_TRUE(bob.Connect());
  ASSERT_EQ(bob.Login("bob", fitting).verdict, LoginVerdict::Accepted);  // sent in the wire's code page
  EXPECT_EQ(bob.RequestAdmission("1", "wrong"), AdmissionCode::WrongPassword);
  EXPECT_EQ(bob.RequestAdmission("1", "rpw"), AdmissionCode::Admitted);
}

// What a member sent right before closing is handled before its session
// ends: on a connection that was running, and on one that closed right
// behind its first records. The member closes once the server has
// acknowledged its records, as the server's receive thread may not have
// taken them yet.
TEST_F(ServerTest, RecordsSentRightBeforeACloseAreHandled) {
  start();
  Member bob = JoinAsMember("bob", "b1", "1");
  ASSERT_TRUE(bob.control);
  ASSERT_EQ(presence(*bob.control, 2).size(), 2u);
  ChatPacket head;
  SetName(head.control.nameA, "alice");
  SetName(head.control.nameB, "bob");
  std::vector<uint8_t> chat(sizeof head + 20'000, 'w');
  std::memcpy(chat.data(), &head, sizeof head);
  chat.back() = 0;
  for (const bool running : {true, false}) {
    SCOPED_TRACE(running ? "running connection" : "connection closed behind its first records");
    ProtocolClient login;
    ASSERT_TRUE(login.Connect());
    const std::string token = login.Login("alice", "alice-secret-1").token;
    ASSERT_EQ(login.RequestAdmission("1"), AdmissionCode::Admitted);
    ProtocolClient control;
    ASSERT_TRUE(control.Connect());
    control.JoinRoom("1");
    control.Register("alice", token);
    const std::vector<std::pair<int, std::string>> came = {{106, "alice"}};
    if (running) {
      ASSERT_EQ(presence(*bob.control, 1), came);
    }
    ASSERT_TRUE(control.Send(chat.data(), chat.size()));
    ASSERT_TRUE(control.WaitAcknowledged());
    control.Close();
    if (!running) {
      ASSERT_EQ(presence(*bob.control, 1), came);
    }
    auto heard =
        bob.control->WaitFor([](const Record& r) { return TypeOf(r) == uint8_t(ControlType::ChatText); });
    ASSERT_TRUE(heard);
    ASSERT_EQ(heard->size(), chat.size());
    EXPECT_EQ(GetName(As<ControlPacket>(*heard).nameA), "alice");
    EXPECT_TRUE(std::equal(chat.begin() + sizeof head, chat.end(), heard->begin() + sizeof head));
    EXPECT_EQ(presence(*bob.control, 1), (std::vector<std::pair<int, std::string>>{{108, "alice"}}));
  }
}

TEST_F(ServerTest, VanishedMemberIsReaped) {
  // The DIZ waits 5 s instead of 30 for a silent connection (no thread runs yet).
  ::setenv("WIRELAY_SILENCE_MS", "5000", 1);
  start();
  Member watcher = JoinAsMember("alice", "alice-secret-1", "1");
  ASSERT_TRUE(watcher.control);
  ASSERT_EQ(presence(*watcher.control, 2).size(), 2u);
  pid_t member = StartMemberProcess("bob", "b1", "1", dir / "member.txt");
  ASSERT_GT(member, 0);
  EXPECT_EQ(presence(*watcher.control, 1), (std::vector<std::pair<int, std::string>>{{106, "bob"}}));
  // Killed, it never closes its connection: the transport's silence limit ends it.
  ::kill(member, SIGKILL);
  ::waitpid(member, nullptr, 0);
  auto gone = watcher.control->WaitFor([](const Record& r) { return TypeOf(r) == 108; }, 60s);
  ASSERT_TRUE(gone);
  EXPECT_EQ(TextOf(*gone), "bob");
  ProtocolClient again;
  ASSERT_TRUE(again.Connect());
  EXPECT_EQ(again.Login("bob", "b1").verdict, LoginVerdict::Accepted);
}

TEST(ServerTestFirstStart, MakesItsDatabaseAndPrintsTheAdministratorPasswordOnce) {
  if (!EnterOwnNetworkNamespace()) GTEST_SKIP() << "no network namespace (needs root)";
  testsupport::TempDir home;
  std::string password;
  {
    ServerProcess server;
    ASSERT_TRUE(server.Start(home.path()));
    ASSERT_TRUE(server.WaitListening()) << server.Output();
    std::smatch m;
    const std::string out = server.Output();
    ASSERT_TRUE(std::regex_search(out, m, std::regex("initial password: (\\S+)"))) << out;
    password = m[1];
    ProtocolClient c;
    ASSERT_TRUE(c.Connect());
    EXPECT_EQ(c.Login("adm", "wrong", 1).verdict, LoginVerdict::WrongPassword);  // passwords are checked
    LoginResult r = c.Login("adm", password, 1);
    EXPECT_EQ(r.verdict, LoginVerdict::Accepted);
    EXPECT_TRUE(r.roomListEnded);
    server.Signal(SIGINT);
    EXPECT_EQ(server.WaitExit(20s), 0);
  }
  const std::string log = testsupport::readFile(home / "DIZ_log.txt");
  EXPECT_EQ(log.find(password), std::string::npos) << "the password reached the log";
  ServerProcess again;
  ASSERT_TRUE(again.Start(home.path()));
  ASSERT_TRUE(again.WaitListening());
  EXPECT_EQ(again.Output().find("initial password"), std::string::npos);
}

}  // namespace
