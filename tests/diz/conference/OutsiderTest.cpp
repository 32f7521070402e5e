// What someone on the same network must not be able to do to a real DIZ:
// fill a room with connections that never logged in, lock other users out
// with failed logins sent blind, forge entries of the log, read the files
// that hold keys and hashes, or read typed passwords back from the answers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "kernel/CZqKernel_String.h"
#include "support/ProtocolClient.h"
#include "support/ServerFixture.h"
#include "support/ServerProcess.h"
#include "support/TestSupport.h"

using namespace testclient;
using namespace std::chrono_literals;

namespace {

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class OutsiderTest : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    if (IsSkipped()) return;
    TestRoom small = Room(1, "Small");
    small.attendNum = 4;
    ASSERT_NO_FATAL_FAILURE(MakeDatabase(
        {{"alice", "a1"}, {"bob", "b1"}, {"carol", "c1"}, {"dave", "d1"}, {"erin", "e1"}}, {small}));
  }
};

TEST_F(OutsiderTest, ARoomCountsOnlyRegisteredSessions) {
  ASSERT_NO_FATAL_FAILURE(StartServer());
  Member alice = JoinAsMember("alice", "a1", "1");
  ASSERT_TRUE(alice.control && alice.control->WaitType(ControlType::AssignUserId));
  // Five connections that never logged in join the room.
  std::vector<std::unique_ptr<ProtocolClient>> outsiders;
  for (int i = 0; i < 5; ++i) {
    outsiders.push_back(std::make_unique<ProtocolClient>());
    ASSERT_TRUE(outsiders.back()->Connect());
    ASSERT_TRUE(outsiders.back()->JoinRoom("1"));
  }
  // Each has been taken in: its room settings record (87) is the answer.
  for (auto& o : outsiders) o->WaitType(ControlType::MeetingParametersMessage, 300ms);
  std::vector<Member> members;
  for (const char* name : {"bob", "carol", "dave"}) {
    members.push_back(JoinAsMember(name, std::string(1, name[0]) + "1", "1"));
    Member& m = members.back();
    EXPECT_EQ(m.admission, AdmissionCode::Admitted) << name;
    ASSERT_TRUE(m.control && m.control->WaitType(ControlType::AssignUserId)) << name;
    alice.control->WaitFor([&](const Record& r) { return TypeOf(r) == 106 && TextOf(r) == name; });
  }
  EXPECT_TRUE(testsupport::waitUntil([&] { return OnlineCount(dir.path(), 1) == 4; }, 5000ms))
      << OnlineCount(dir.path(), 1);
  // The fifth real member finds the room full.
  Member erin = JoinAsMember("erin", "e1", "1");
  EXPECT_EQ(erin.admission, AdmissionCode::Full);
}

TEST_F(OutsiderTest, FailedLoginsSentBlindLockOutOnlyTheirNameFromTheirAddress) {
  ASSERT_NO_FATAL_FAILURE(StartServer());
  // Five wrong passwords for bob, no answer read.
  ProtocolClient blind;
  ASSERT_TRUE(blind.Connect());
  for (int i = 0; i < 5; ++i) {
    ControlPacket p(ControlType::LoginRequest);
    SetName(p.nameA, "bob");
    SetName(p.nameB, "guess" + std::to_string(i));
    ASSERT_TRUE(blind.SendRecord(p));
  }
  ASSERT_TRUE(testsupport::waitUntil(
      [&] { return count(ServerLog(), "拒绝登录: 用户bob 来自127.0.0.1") == 5; }, 5000ms))
      << ServerLog();
  // Alice, from the same address, still logs in.
  ProtocolClient a;
  ASSERT_TRUE(a.Connect());
  EXPECT_EQ(a.Login("alice", "a1").verdict, LoginVerdict::Accepted);
  // Bob is told to wait, even with his right password.
  ProtocolClient b;
  ASSERT_TRUE(b.Connect());
  LoginResult bob = b.Login("bob", "b1");
  ASSERT_TRUE(bob.answered);
  EXPECT_EQ(bob.verdict, LoginVerdict::WrongPassword);
  std::string text;
  for (const Record& r : bob.records)
    if (TypeOf(r) == uint8_t(ControlType::LoginRequest)) text = GetName(As<ControlPacketEx>(r).address);
  EXPECT_EQ(CZqKernel_String::Ansi2UTF8(text), "登录失败次数过多，请一分钟后再试");
}

TEST_F(OutsiderTest, TextsFromTheWireNeverForgeLogEntries) {
  ASSERT_NO_FATAL_FAILURE(StartServer());
  ProtocolClient c;
  ASSERT_TRUE(c.Connect());
  const std::string forged = "x\r\n【1-1  0:0:0】\r\nfake";
  EXPECT_EQ(c.Login(forged, "pw").verdict, LoginVerdict::WrongPassword);
  // A member's administration request without the right: a stamped entry.
  Member alice = JoinAsMember("alice", "a1", "1");
  ASSERT_TRUE(alice.control && alice.control->WaitType(ControlType::AssignUserId));
  ControlPacket add(ControlType::AdminMessage);
  add.p43 = 0;
  ASSERT_TRUE(alice.control->SendRecord(add));
  ASSERT_TRUE(
      testsupport::waitUntil([&] { return ServerLog().find("拒绝管理请求 0") != std::string::npos; }, 5000ms))
      << ServerLog();
  const std::string log = ServerLog();
  EXPECT_EQ(log.find("\r\nfake"), std::string::npos);
  EXPECT_NE(log.find("x\\r\\n【1-1  0:0:0】\\r\\nfake"), std::string::npos) << log;
  EXPECT_NE(log.find("】\r\n拒绝管理请求 0"), std::string::npos) << log;
}

TEST_F(OutsiderTest, KeysHashesAndTheLogAreTheOwnersAlone) {
  // A lax umask and an open folder; the database is there already.
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
  const mode_t old = ::umask(0);
  StartServer();
  ::umask(old);
  ASSERT_TRUE(testsupport::waitUntil([&] { return std::filesystem::exists(dir / "DIZ_log.txt"); }, 5000ms));
  for (const char* name : {"DIZ.ini", "TandoraDB.mdb", "DIZ_log.txt"}) {
    struct stat st {};
    ASSERT_EQ(::stat((dir / name).c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
  }
}

TEST_F(OutsiderTest, PasswordAnswersEchoNoTypedPassword) {
  ASSERT_NO_FATAL_FAILURE(StartServer());
  Member alice = JoinAsMember("alice", "a1", "1");
  ASSERT_TRUE(alice.control && alice.control->WaitType(ControlType::AssignUserId));
  struct Case {
    uint8_t sub;
    std::string text;
  };
  for (const Case& k : {Case{8, "adminpw"}, Case{8, "wrong-admin"}, Case{19, std::string("a1\0new-a1", 9)}}) {
    ControlPacket head(ControlType::AdminMessage);
    head.p43 = k.sub;
    SetName(head.nameA, "alice");
    std::string record(reinterpret_cast<const char*>(&head), sizeof head);
    record += k.text;
    record.push_back('\0');
    ASSERT_TRUE(alice.control->Send(record.data(), record.size()));
    auto answer = alice.control->WaitType(ControlType::AdminMessage);
    ASSERT_TRUE(answer) << int(k.sub);
    const std::string bytes(answer->begin(), answer->end());
    EXPECT_EQ(bytes.find(k.text.substr(0, 2)), std::string::npos) << int(k.sub);
    EXPECT_EQ(bytes.find("new-a1"), std::string::npos);
  }
}

}  // namespace
