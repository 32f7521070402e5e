// The login phase against a scripted server on the real transport:
// accepted and refused logins, the lists filed in order, over-long and
// truncated records, the room filter, automatic login with the server's
// admission, the waiting-room requests, the time-out and stopping.
#include <gtest/gtest.h>

#include <mutex>

#include "client/protocol/LoginPhase.h"
#include "client/protocol/ScriptedDiz.h"
#include "support/TestSupport.h"

using namespace std::chrono_literals;
using namespace scripted;

namespace {

// Every event as one line, in order.
struct Recorder : LoginEvents {
  mutable std::mutex lock;
  std::vector<std::string> lines;
  void Add(std::string s) {
    std::lock_guard g(lock);
    lines.push_back(std::move(s));
  }
  void OnLoginText(const std::string& t) override { Add("text:" + t); }
  void OnLoginState(int s) override { Add("state:" + std::to_string(s)); }
  void OnStoredRoom(int r) override { Add("stored:" + std::to_string(r)); }
  void OnAutoRoomMatched(const RoomEntry& r) override { Add("matched:" + r.name); }
  void OnRoomListComplete() override { Add("complete"); }
  void OnAdmissionAnswer(AdmissionCode c) override { Add("admission:" + std::to_string(int(c))); }
  void OnWaitingRoomAnswer(bool a) override { Add(std::string("waiting:") + (a ? "1" : "0")); }
  bool Has(const std::string& s) const {
    std::lock_guard g(lock);
    return std::find(lines.begin(), lines.end(), s) != lines.end();
  }
  std::vector<std::string> All() const {
    std::lock_guard g(lock);
    return lines;
  }
  bool WaitFor(const std::string& s) const {
    return testsupport::waitUntil([&] { return Has(s); }, 10s);
  }
};

struct LoginFixture : ::testing::Test {
  ScriptedDiz diz;
  Recorder events;
  LoginPhase login{&events};
  LoginCredentials user{"张三", "pw-1", 1, "", false};
  LoginTarget Target(int group = 1) { return LoginTarget{"127.0.0.1", diz.Port(), group}; }
};

std::string Token() { return std::string(24, 'a'); }

TEST_F(LoginFixture, AcceptedLoginFilesItsRecordsInOrder) {
  diz.SetScript({Answer(ControlType::UpdateAddress, 0), StoredRoom(7), Verdict(1, Token(), true),
                 Slave(1, "10.0.0.2", "  分部一  "), Slave(2, "10.0.0.3", "分部二"),
                 Room(7, "七号会议室", "1", 3, 10), Room(9, "Nine", "2", 0, 0, true), Room(1, "One"),
                 RoomListEnd()});
  ASSERT_TRUE(login.Open(Target(), user));
  ASSERT_TRUE(events.WaitFor("complete"));
  EXPECT_EQ(events.All(), (std::vector<std::string>{"stored:7", "complete"}));

  auto request = diz.WaitReceived([](const Record& r) { return r[1] == 56; });
  ASSERT_TRUE(request);
  ControlPacket p;
  ASSERT_TRUE(Parse(request->data(), request->size(), p));
  EXPECT_EQ(request->size(), 76u);
  EXPECT_EQ(GetNameUtf8(p.nameA), "张三");
  EXPECT_EQ(GetNameUtf8(p.nameB), "pw-1");
  EXPECT_EQ(p.p41, 1);  // chairman
  EXPECT_EQ(p.room, 1);

  EXPECT_EQ(login.SessionToken(), Token());
  EXPECT_TRUE(login.P2pVideo());
  EXPECT_FALSE(login.P2pAudio());
  EXPECT_TRUE(login.RoomAssigned());
  EXPECT_EQ(login.Group(), 7);
  EXPECT_EQ(login.UserName(), "张三");
  const auto slaves = login.Slaves();
  ASSERT_EQ(slaves.size(), 2u);
  EXPECT_EQ(slaves[0].text, "分部一");
  EXPECT_EQ(slaves[0].address, "10.0.0.2");
  EXPECT_EQ(slaves[1].number, 2);
  const auto rooms = login.Rooms();
  ASSERT_EQ(rooms.size(), 3u);
  EXPECT_EQ(rooms[0].name, "七号会议室");
  EXPECT_EQ(rooms[0].accessMode, "1");
  EXPECT_EQ(rooms[0].onlineCount, 3);
  EXPECT_EQ(rooms[0].maxMembers, 10);
  EXPECT_EQ(rooms[0].networkClass, 2);
  EXPECT_EQ(rooms[0].videoBitRate, 512);
  EXPECT_EQ(rooms[0].postUserName, "adm");
  EXPECT_EQ(rooms[1].locked, 1);
  EXPECT_EQ(rooms[2].name, "One");
  EXPECT_EQ(login.State(), LoginPhase::kWaiting);  // meaningful for automatic login only
}

// A refusal shows its verdict's text, or the text the server sent with it
// (a throttled login's).
TEST_F(LoginFixture, RefusedLoginsShowTheirTexts) {
  const std::string throttled = "登录失败次数过多，请一分钟后再试";
  struct Case {
    uint8_t verdict;
    std::string told, shown;
  } cases[] = {{0, "", "密码错误,请重新登陆"},
               {255, "", "用户名重复,请重新更换用户名登陆"},
               {0, throttled, throttled},
               {0, "  ", "密码错误,请重新登陆"}};
  for (const Case& c : cases) {
    diz.SetScript({Verdict(c.verdict, {}, false, c.told)});
    const size_t before = events.All().size();
    ASSERT_TRUE(login.Open(Target(), user));
    ASSERT_TRUE(testsupport::waitUntil([&] { return events.All().size() > before; }, 10s));
    EXPECT_EQ(events.All()[before], "text:" + c.shown) << int(c.verdict) << " " << c.told;
    EXPECT_EQ(login.State(), LoginPhase::kFailed);
    EXPECT_EQ(login.SessionToken(), "");
  }
}

// A refusal that arrives together with the close of the connection is
// shown, and alone: before the time-out's second, and after it.
TEST_F(LoginFixture, ARefusalRightBeforeACloseIsShownAlone) {
  const std::string refused = "密码错误,请重新登陆";
  for (const auto hold : {0ms, LoginPhase::kLoginTimeout + 200ms}) {
    SCOPED_TRACE(hold.count());
    diz.SetScript({Verdict(0)});
    diz.SetCloseAfterScript(hold);
    const size_t before = events.All().size();
    ASSERT_TRUE(login.Open(Target(), user));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !login.Running(); }, 10s));
    const auto lines = events.All();
    EXPECT_EQ(std::vector<std::string>(lines.begin() + before, lines.end()),
              std::vector<std::string>{"text:" + refused});
    EXPECT_EQ(login.State(), LoginPhase::kFailed);
  }
}

TEST_F(LoginFixture, ASecondLoginOnTheOpenConnectionCarriesTheNameTypedNow) {
  diz.SetScript({Verdict(255)});
  ASSERT_TRUE(login.Open(Target(), user));
  ASSERT_TRUE(events.WaitFor("text:用户名重复,请重新更换用户名登陆"));
  LoginCredentials other = user;
  other.userName = "李四";
  other.role = 0;
  ASSERT_TRUE(login.ResendLoginRequest(other));
  auto again = diz.WaitReceived([](const Record& r) {
    ControlPacket p;
    return r[1] == 56 && Parse(r.data(), r.size(), p) && GetNameUtf8(p.nameA) == "李四";
  });
  ASSERT_TRUE(again);
  ControlPacket p;
  ASSERT_TRUE(Parse(again->data(), again->size(), p));
  EXPECT_EQ(p.p41, 0);
  EXPECT_EQ(login.UserName(), "李四");
}

TEST_F(LoginFixture, OverLongAndTruncatedRecordsAreDroppedWholeAndTheNextStartsClean) {
  Record overLong = Room(5, "Huge");
  overLong.resize(250'000, 'x');
  Record truncated = Room(6, "Cut");
  truncated.resize(200);  // a room entry needs 348 bytes
  Record tiny(60, 0xFF);  // below any record
  Record short348 = Room(3, "Short", "0", 0, 0, true);
  short348.resize(348);  // without the locked byte and the member limit
  diz.SetScript({Verdict(1, Token()), overLong, Room(1, "One"), truncated, tiny,
                 Room(2, "Two", "0", 0, 0, true), short348, RoomListEnd()});
  ASSERT_TRUE(login.Open(Target(), user));
  ASSERT_TRUE(events.WaitFor("complete"));
  const auto rooms = login.Rooms();
  ASSERT_EQ(rooms.size(), 3u);
  EXPECT_EQ(rooms[0].name, "One");
  EXPECT_EQ(rooms[1].name, "Two");
  EXPECT_EQ(rooms[1].id, 2);
  EXPECT_EQ(rooms[1].locked, 1);  // byte 348 of a 356-byte record
  EXPECT_EQ(rooms[2].name, "Short");
  EXPECT_EQ(rooms[2].locked, 0);
}

TEST_F(LoginFixture, LaunchStringRoomFilterListsOnlyThatRoom) {
  diz.SetScript({Verdict(1, Token()), Room(1, "One"), Room(7, "Seven"), Room(9, "Nine"), RoomListEnd()});
  ASSERT_TRUE(login.Open(Target(), user, 7));
  ASSERT_TRUE(events.WaitFor("complete"));
  const auto rooms = login.Rooms();
  ASSERT_EQ(rooms.size(), 1u);
  EXPECT_EQ(rooms[0].id, 7);
}

TEST_F(LoginFixture, AutomaticLoginAsksTheServerForItsRoom) {
  struct Case {
    const char* name;
    int group;
    Record room;
    std::vector<Record> answers;  // after the admission request
    int state;
    std::string error;
  } cases[] = {
      {"admitted", 3, Room(3, "Three", "1"), {Answer(ControlType::RoomJoin, 1)}, LoginPhase::kLoggedIn, ""},
      {"wrong room password",
       3,
       Room(3, "Three", "1"),
       {Answer(ControlType::RoomJoin, 0)},
       LoginPhase::kFailed,
       "会议室密码错误"},
      {"approved by the chairman",
       3,
       Room(3, "Three", "2"),
       {Answer(ControlType::RoomJoin, 5), Answer(ControlType::WaitingRoomAnswer, 1)},
       LoginPhase::kLoggedIn,
       ""},
      {"room not listed", 4, Room(3, "Three"), {}, LoginPhase::kFailed, "会议室不存在"},
      {"room full", 5, Room(5, "Five", "0", 8, 8), {}, LoginPhase::kFailed, "会议室超过设定的最大人数"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder rec;
    LoginPhase automatic(&rec);
    diz.SetScript({Verdict(1, Token()), c.room, RoomListEnd()});
    LoginCredentials who{"bob", "pw", 0, "room-pw", true};
    ASSERT_TRUE(automatic.Open(Target(c.group), who));
    if (c.group == 3) {
      auto join = diz.WaitReceived([](const Record& r) { return r[1] == 105; });
      ASSERT_TRUE(join);
      ControlTextPacket t;
      std::string roomText, password;
      ASSERT_TRUE(Parse(join->data(), join->size(), t));
      ASSERT_TRUE(ParseRoomJoin(t, roomText, password));
      EXPECT_EQ(roomText, "3");
      EXPECT_EQ(password, "room-pw");
      EXPECT_TRUE(rec.Has("matched:Three"));
      for (size_t i = 0; i < c.answers.size(); ++i) {
        ASSERT_TRUE(diz.Send(c.answers[i]));
        if (c.answers[i][1] == 105 && c.answers[i][41] == 5) {
          auto wait = diz.WaitReceived([](const Record& r) { return r[1] == 101; });
          ASSERT_TRUE(wait);
          EXPECT_EQ((*wait)[41], 1);
        }
      }
    }
    ASSERT_TRUE(rec.WaitFor("state:" + std::to_string(c.state)));
    EXPECT_EQ(automatic.State(), c.state);
    EXPECT_EQ(automatic.Error(), c.error);
    EXPECT_EQ(automatic.Rooms().size(), 1u);  // a failed check still lists the room
    auto request = diz.WaitReceived([](const Record& r) { return r[1] == 57; });
    EXPECT_TRUE(request) << "automatic login sends a 57";
  }
}

TEST_F(LoginFixture, WaitingRoomRequestsAndAnswers) {
  // An answer while nobody waits does nothing.
  diz.SetScript({Verdict(1, Token()), Answer(ControlType::WaitingRoomAnswer, 1), RoomListEnd()});
  ASSERT_TRUE(login.Open(Target(), user));
  ASSERT_TRUE(events.WaitFor("complete"));
  ASSERT_TRUE(login.SendWaitingRoomRequest(300));
  auto join = diz.WaitReceived([](const Record& r) { return r[1] == 101; });
  ASSERT_TRUE(join);
  EXPECT_EQ((*join)[41], 1);
  EXPECT_EQ((*join)[42], 44);  // the low byte of 300
  EXPECT_EQ(GetNameUtf8(reinterpret_cast<const char(&)[30]>((*join)[8])), "张三");
  ASSERT_TRUE(diz.Send(Answer(ControlType::WaitingRoomAnswer, 0)));
  ASSERT_TRUE(events.WaitFor("waiting:0"));
  const auto lines = events.All();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "waiting:0") +
                std::count(lines.begin(), lines.end(), "waiting:1"),
            1);
  ASSERT_TRUE(login.CancelWaitingRoomRequest(300));
  auto withdraw = diz.WaitReceived([](const Record& r) { return r[1] == 101; });
  ASSERT_TRUE(withdraw);
  EXPECT_EQ((*withdraw)[41], 0);

  ASSERT_TRUE(login.RequestAdmission(12, "pw"));
  ASSERT_TRUE(diz.Send(Answer(ControlType::RoomJoin, 3)));
  ASSERT_TRUE(events.WaitFor("admission:3"));
  EXPECT_EQ(login.Admission(), AdmissionCode::Full);

  // The slave chosen: the login's user at 8, the slave's address at 44.
  ASSERT_TRUE(login.SendSlaveChoice("10.1.2.3"));
  auto slave = diz.WaitReceived([](const Record& r) { return r[1] == 85; });
  ASSERT_TRUE(slave);
  EXPECT_EQ(slave->size(), 76u);
  EXPECT_EQ(GetNameUtf8(reinterpret_cast<const char(&)[30]>((*slave)[8])), "张三");
  EXPECT_EQ(GetNameUtf8(reinterpret_cast<const char(&)[30]>((*slave)[44])), "10.1.2.3");
  login.Stop();
  EXPECT_FALSE(login.SendSlaveChoice("10.1.2.3")) << "no connection";
}

TEST_F(LoginFixture, AConnectionThatClosesEndsTheLoginWithTheTimeOutText) {
  diz.SetCloseAtOnce(true);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(login.Open(Target(), user));
  ASSERT_TRUE(events.WaitFor("text:登录DIZ服务器超时\n"));
  EXPECT_GE(std::chrono::steady_clock::now() - start, LoginPhase::kLoginTimeout);
  EXPECT_EQ(login.State(), LoginPhase::kFailed);
  EXPECT_TRUE(testsupport::waitUntil([&] { return !login.Running(); }, 5s));
  EXPECT_FALSE(login.RequestAdmission(1, ""));
}

// A stop that times out leaves the thread its state; the events object may
// go at once, because no event is called after the stop.
TEST_F(LoginFixture, StopThatTimesOutKeepsWhatTheThreadUses) {
  diz.SetScript({Verdict(1, Token()), Room(1, "One"), RoomListEnd()});
  auto rec = std::make_unique<Recorder>();
  auto phase = std::make_unique<LoginPhase>(rec.get());
  ASSERT_TRUE(phase->Open(Target(), user));
  phase->Stop(0ms);
  rec.reset();
  phase.reset();
  // A new login on the same server runs normally meanwhile.
  ASSERT_TRUE(login.Open(Target(), user));
  EXPECT_TRUE(events.WaitFor("complete"));
  EXPECT_TRUE(login.Stop(5s));
  EXPECT_FALSE(login.Running());
  EXPECT_EQ(login.Rooms().size(), 1u);  // the lists stay readable after the stop
}

}  // namespace
