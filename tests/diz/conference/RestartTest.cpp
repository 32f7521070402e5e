// A restart of a real DIZ ends no meeting: three members in a room, the
// server killed with SIGKILL and started again on the same folder, and each
// member's permanent connection registering again with the token of its
// login, as a reconnecting client does. A token still within its life is
// taken; one past it is refused.
#include <gtest/gtest.h>
#include <signal.h>

#include <ctime>

#include "db/Database.h"
#include "support/ProtocolClient.h"
#include "support/ServerFixture.h"
#include "support/ServerProcess.h"
#include "support/TestSupport.h"

using namespace testclient;
using namespace std::chrono_literals;

namespace {

class RestartTest : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(
        MakeDatabase({{"boss", "x1", 1}, {"alice", "a1"}, {"bob", "b1"}}, {Room(1, "Room1")}));
    ASSERT_NO_FATAL_FAILURE(StartServer());
  }

  // A new permanent connection that joins room 1 and registers; the
  // answer: AssignUserId (true) or the refusal (false); nullopt: none.
  std::optional<bool> reRegister(const std::string& name, const std::string& token,
                                 std::unique_ptr<ProtocolClient>& out) {
    out = std::make_unique<ProtocolClient>();
    if (!out->Connect("127.0.0.1", 7210, 10s)) return std::nullopt;
    out->JoinRoom("1");
    out->Register(name, token);
    auto r = out->WaitFor(
        [](const Record& x) {
          return TypeOf(x) == uint8_t(ControlType::AssignUserId) ||
                 (TypeOf(x) == uint8_t(ControlType::ControlRegister) && x.size() == sizeof(ControlPacket));
        },
        10s);
    if (!r) return std::nullopt;
    return TypeOf(*r) == uint8_t(ControlType::AssignUserId);
  }
};

TEST_F(RestartTest, LiveSessionsRegisterAgainAfterAKillAndExpiredOnesAreRefused) {
  struct Who {
    std::string name, password;
    int role;
    Member member;
  };
  Who members[] = {{"boss", "x1", 1, {}}, {"alice", "a1", 0, {}}, {"bob", "b1", 0, {}}};
  for (Who& w : members) {
    w.member = JoinAsMember(w.name, w.password, "1", w.role);
    ASSERT_TRUE(w.member.control) << w.name;
    ASSERT_TRUE(w.member.control->WaitType(ControlType::AssignUserId)) << w.name;
  }

  ASSERT_TRUE(server.Signal(SIGKILL));
  ASSERT_TRUE(server.WaitExit(10s));
  for (Who& w : members) w.member.control.reset();
  // Bob's token reached the end of its life while the server was down.
  {
    db::Database d;
    ASSERT_TRUE(d.open((dir / "TandoraDB.mdb").string()));
    ASSERT_TRUE(d.exec("UPDATE t_session SET expires = ? WHERE username = 'bob'",
                       {db::Value::Text(std::to_string(std::time(nullptr) - 1))}));
    // The kept token is a hash: the token itself is nowhere in the file.
    d.close();
  }
  const std::string file = testsupport::readFile(dir / "TandoraDB.mdb");
  for (const Who& w : members) EXPECT_EQ(file.find(w.member.login.token), std::string::npos);

  ServerProcess again;
  ASSERT_TRUE(again.Start(dir.path()));
  ASSERT_TRUE(again.WaitListening()) << again.Output();

  std::unique_ptr<ProtocolClient> boss, alice, bob;
  EXPECT_EQ(reRegister("boss", members[0].member.login.token, boss), std::optional<bool>(true));
  EXPECT_EQ(reRegister("alice", members[1].member.login.token, alice), std::optional<bool>(true));
  EXPECT_EQ(reRegister("bob", members[2].member.login.token, bob), std::optional<bool>(false));
  // A token that was never issued is refused too.
  std::unique_ptr<ProtocolClient> forged;
  EXPECT_EQ(reRegister("alice", std::string(24, 'a'), forged), std::optional<bool>(false));

  // The meeting goes on: the chairman's right came back with his session.
  ControlPacket removal(ControlType::RemoveUser);
  SetName(removal.nameB, "alice");
  ASSERT_TRUE(boss->SendRecord(removal));
  EXPECT_TRUE(alice->WaitType(ControlType::RemoveUser));
  again.Signal(SIGTERM);
  EXPECT_TRUE(again.WaitExit(10s));
}

}  // namespace
