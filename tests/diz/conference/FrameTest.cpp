// The frame's login, admission and session logic against an in-memory store
// and recording connections: verdicts and their records, the room list,
// registration with tokens, presence records, admission and the chairman.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "diz/conference/CMainFrame.h"
#include "diz/rooms/RoomDates.h"
#include "kernel/CZqKernel_String.h"
#include "support/FakePeer.h"
#include "support/TestSupport.h"

namespace {

using testclient::FakePeer;

struct FakeUser {
  std::string password;
  bool chairman = false;
  int32_t roomId = 0;
  int32_t deptId = 0;
};

class FakeStore : public ServerStore {
 public:
  bool Open() override { return open = true; }
  void Close() override { open = false; }
  bool IsOpen() const override { return open; }
  PasswordCheck CheckUserPassword(const std::string& name, const std::string& password, int role) override {
    auto it = users.find(name);
    return it != users.end() && it->second.password == password && int(it->second.chairman) == role
               ? PasswordCheck::Match
               : PasswordCheck::NoMatch;
  }
  std::optional<StoreUser> ReadUser(const std::string& name) override {
    StoreUser u;
    auto it = users.find(name);
    if (it == users.end()) return u;
    u.found = true;
    u.roomId = it->second.roomId;
    u.deptId = it->second.deptId;
    u.isChairMan = it->second.chairman;
    return u;
  }
  std::optional<std::vector<StoreRoom>> ListRooms() override { return rooms; }
  std::optional<std::vector<StoreRoom>> ReadRoom(int32_t id) override {
    std::vector<StoreRoom> out;
    for (auto& r : rooms)
      if (r.roomId == id) out.push_back(r);
    return out;
  }
  PasswordCheck CheckRoomPassword(int32_t id, const std::string& password) override {
    return roomPasswords[id] == password ? PasswordCheck::Match : PasswordCheck::NoMatch;
  }
  bool AddLoginInfo(const std::string& n, const std::string& r, const std::string& t,
                    const std::string&) override {
    loginInfo.push_back(n + "|" + r + "|" + t);
    return true;
  }
  bool UpdateOnlineCount(int32_t id, int32_t count) override {
    onlineCounts[id] = count;
    return true;
  }
  std::vector<StoreRoomSettings> ReadRoomSettings(int32_t id) override { return settings[id]; }

  bool open = true;
  std::map<std::string, FakeUser> users;
  std::vector<StoreRoom> rooms;
  std::map<int32_t, std::string> roomPasswords;
  std::vector<std::string> loginInfo;
  std::map<int32_t, int32_t> onlineCounts;
  std::map<int32_t, std::vector<StoreRoomSettings>> settings;
};

StoreRoom room(int32_t id, const std::string& name, const std::string& ispw = "0", int attend = 0) {
  StoreRoom r;
  r.roomId = id;
  r.roomName = name;
  r.ispw = ispw;
  r.hasPassword = ispw == "1" || ispw == "3";
  r.attendNum = attend;
  return r;
}

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override { makeFrame({{"PassWordValidate", "1"}}); }

  void makeFrame(const std::map<std::string, std::string>& ini) {
    frame.reset();
    std::string text = "[DIZ]\r\n";
    for (auto& [k, v] : ini) text += k + "=" + v + "\r\n";
    testsupport::writeFile(dir / "DIZ.ini", text);
    auto s = std::make_unique<FakeStore>();
    store = s.get();
    store->users = {{"alice", {"a1", false, 1, 2}},
                    {"bob", {"b1"}},
                    {"carol", {"c1"}},
                    {"boss", {"x1", true}},
                    {"boss2", {"x2", true}}};
    store->rooms = {room(1, "Room1"),         room(2, "Full", "0", 1), room(3, "Secret", "1"),
                    room(4, "Approval", "2"), room(5, "Both", "3"),    room(6, "Expired"),
                    room(7, "Dept2")};
    store->rooms[5].endTime = "2026-12-15";
    store->rooms[6].roomDeptShow = 1;
    store->rooms[6].roomDeptId = 2;
    store->roomPasswords = {{3, "pw3"}, {5, "pw5"}};
    CMainFrame::Options clocks;
    clocks.monotonicMs = [this] { return now; };
    clocks.today = [] { return roomdates::DaysFromCivil(2026, 12, 15); };
    clocks.nowText = [] { return std::string("2026-12-15 10:00:00"); };
    settings = std::make_unique<ServerSettings>((dir / "DIZ.ini").string());
    log.SetEcho(false);
    log.SetFileName((dir / "DIZ_log.txt").string());
    CMainFrame::Parts parts;
    parts.store = std::move(s);
    parts.media = hooks;
    frame = std::make_unique<CMainFrame>(*settings, log, std::move(parts), clocks);
    frame->OpenDatabase();
  }

  void send(const std::shared_ptr<FakePeer>& peer, const void* record, size_t size) {
    frame->OnControlPacket(peer, static_cast<const uint8_t*>(record), size);
  }
  template <class T>
  void send(const std::shared_ptr<FakePeer>& peer, const T& record) {
    send(peer, &record, sizeof record);
  }
  std::vector<std::vector<uint8_t>> login(const std::shared_ptr<FakePeer>& peer, const std::string& name,
                                          const std::string& pw, int role = 0,
                                          ControlType type = ControlType::LoginRequest) {
    ControlPacket p(type);
    SetName(p.nameA, name);
    SetName(p.nameB, pw);
    p.p41 = static_cast<uint8_t>(role);
    send(peer, p);
    return peer->Take();
  }
  static std::string tokenOf(const std::vector<std::vector<uint8_t>>& records) {
    for (auto& r : records)
      if (r[1] == 56) return GetSessionToken(*reinterpret_cast<const ControlPacketEx*>(r.data()));
    return {};
  }
  static uint8_t verdictOf(const std::vector<std::vector<uint8_t>>& records) {
    for (auto& r : records)
      if (r[1] == 56) return r[232];
    return 0xEE;
  }
  // Login, admission and registration of a member; returns its permanent connection.
  std::shared_ptr<FakePeer> member(const std::string& name, const std::string& pw,
                                   const std::string& roomText, int role = 0) {
    auto l = std::make_shared<FakePeer>();
    std::string token = tokenOf(login(l, name, pw, role));
    send(l, MakeRoomJoin(roomText));
    l->Take();
    auto c = std::make_shared<FakePeer>();
    send(c, MakeRoomJoin(roomText));
    send(c, MakeControlRegister(name, token));
    frame->OnControlConnectionEnded(l);
    return c;
  }
  static std::vector<std::pair<int, std::string>> presence(const std::vector<std::vector<uint8_t>>& records) {
    std::vector<std::pair<int, std::string>> out;
    for (auto& r : records)
      if (r.size() == 332 && r[1] >= 106 && r[1] <= 108)
        out.emplace_back(r[1], std::string(reinterpret_cast<const char*>(r.data() + 76)));
    return out;
  }

  testsupport::TempDir dir;
  uint64_t now = 1000;
  FakeStore* store = nullptr;
  CMainFrame::MediaHooks hooks;  // the media relays' hooks of the next frame made
  std::unique_ptr<ServerSettings> settings;
  CLogFile log;
  std::unique_ptr<CMainFrame> frame;
};

TEST_F(FrameTest, AcceptedLoginSendsItsRecordsInOrder) {
  makeFrame({{"PassWordValidate", "1"},
             {"AutoUpdate", "1"},
             {"ClientUpdateUrl", "http://u/x"},
             {"isP2PVideo", "1"}});
  auto peer = std::make_shared<FakePeer>();
  auto records = login(peer, "alice", "a1");
  std::vector<int> types;
  for (auto& r : records) types.push_back(r[1]);
  // 46, 89 (room 1 may be entered), 56, the rooms of her department and dates, the end.
  EXPECT_EQ(types, (std::vector<int>{46, 89, 56, 0, 0, 0, 0, 0, 0, 0}));
  auto& verdict = *reinterpret_cast<const ControlPacketEx*>(records[2].data());
  EXPECT_EQ(verdict.verdict, LoginVerdict::Accepted);
  EXPECT_EQ(verdict.control.p40, 1);
  EXPECT_EQ(verdict.isP2PVideo, 1);
  EXPECT_EQ(verdict.isP2PAudio, 0);
  EXPECT_EQ(verdict.networkType, 0);
  EXPECT_EQ(GetSessionToken(verdict).size(), kSessionTokenLength);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(records[0].data() + 234)), "http://u/x");
  EXPECT_EQ(records[1][42], 1);
  std::vector<std::string> names;
  for (size_t i = 3; i + 1 < records.size(); ++i) {
    auto& e = *reinterpret_cast<const ControlPacketEx*>(records[i].data());
    names.push_back(GetName(e.roomName));
    for (int b = 172; b < 202; ++b) EXPECT_EQ(records[i][b], 0) << "password byte " << b;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Room1", "Full", "Secret", "Approval", "Both", "Dept2"}));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(records[5].data() + 202)), "1");
  EXPECT_EQ(records.back()[41], 1);
}

TEST_F(FrameTest, RefusedLoginsGetTheirVerdictOnly) {
  auto peer = std::make_shared<FakePeer>();
  auto wrong = login(peer, "alice", "nope");
  ASSERT_EQ(wrong.size(), 1u);
  EXPECT_EQ(verdictOf(wrong), LoginVerdict::WrongPassword);
  EXPECT_EQ(verdictOf(login(peer, "boss", "x1", 0)), LoginVerdict::WrongPassword);  // role must match

  auto c = member("bob", "b1", "1");
  EXPECT_EQ(verdictOf(login(peer, "bob", "b1")), LoginVerdict::AlreadyLoggedIn);

  makeFrame({{"PassWordValidate", "1"}, {"WebLogin", "1"}, {"AutoUpdate", "1"}});
  auto byType = login(peer, "alice", "a1");
  ASSERT_EQ(byType.size(), 1u);  // no update address either
  EXPECT_EQ(verdictOf(byType), LoginVerdict::WrongPassword);
  EXPECT_EQ(verdictOf(login(peer, "alice", "a1", 0, ControlType::LoginNoCheck)), LoginVerdict::Accepted);

  makeFrame({{"PassWordValidate", "1"}});
  store->open = false;
  EXPECT_EQ(verdictOf(login(peer, "alice", "a1")), LoginVerdict::WrongPassword);
  makeFrame({{"PassWordValidate", "0"}});
  EXPECT_EQ(verdictOf(login(peer, "alice", "wrong")), LoginVerdict::Accepted);
  std::string log = testsupport::readFile(dir / "DIZ_log.txt");
  EXPECT_EQ(log.find("nope"), std::string::npos) << "a password reached the log";
}

TEST_F(FrameTest, FailedLoginsFromOneAddressAreThrottled) {
  auto peer = std::make_shared<FakePeer>(0x0A000001);
  for (int i = 0; i < CMainFrame::kThrottleFailures; ++i) login(peer, "alice", "bad");
  EXPECT_EQ(verdictOf(login(peer, "alice", "a1")), LoginVerdict::WrongPassword);
  auto other = std::make_shared<FakePeer>(0x0A000002);
  EXPECT_EQ(verdictOf(login(other, "alice", "a1")), LoginVerdict::Accepted);
  now += CMainFrame::kThrottleWindowMs;
  EXPECT_EQ(verdictOf(login(peer, "alice", "a1")), LoginVerdict::Accepted);
}

TEST_F(FrameTest, MembersSeeEachOtherArriveAndLeaveInOrder) {
  auto a = member("carol", "c1", "1");
  EXPECT_EQ(presence(a->Take()), (std::vector<std::pair<int, std::string>>{{106, "carol"}, {107, "1"}}));
  auto b = member("alice", "a1", "1");
  EXPECT_EQ(presence(b->Take()),
            (std::vector<std::pair<int, std::string>>{{106, "alice"}, {106, "carol"}, {107, "2"}}));
  EXPECT_EQ(presence(a->Take()), (std::vector<std::pair<int, std::string>>{{106, "alice"}}));
  frame->OnControlConnectionEnded(a);
  EXPECT_EQ(presence(b->Take()), (std::vector<std::pair<int, std::string>>{{108, "carol"}}));
  EXPECT_EQ(store->loginInfo, (std::vector<std::string>{"carol|Room1|1", "alice|Room1|1", "carol|Room1|0"}));
  EXPECT_EQ(store->onlineCounts[1], 1);
}

TEST_F(FrameTest, ReconnectionReplacesTheOlderSessionQuietly) {
  auto l = std::make_shared<FakePeer>();
  const std::string token = tokenOf(login(l, "alice", "a1"));
  send(l, MakeRoomJoin("1"));
  frame->OnControlConnectionEnded(l);
  auto bob = member("bob", "b1", "1");
  auto first = std::make_shared<FakePeer>();
  send(first, MakeRoomJoin("1"));
  send(first, MakeControlRegister("alice", token));
  bob->Take();
  first->Take();
  // The same grant registers again from a new connection, as after a lost link.
  auto second = std::make_shared<FakePeer>();
  send(second, MakeRoomJoin("1"));
  send(second, MakeControlRegister("alice", token));
  EXPECT_EQ(presence(second->Take()),
            (std::vector<std::pair<int, std::string>>{{106, "alice"}, {106, "bob"}, {107, "3"}}));
  EXPECT_TRUE(first->Take().empty());
  frame->OnControlConnectionEnded(first);
  EXPECT_TRUE(presence(bob->Take()) == (std::vector<std::pair<int, std::string>>{{106, "alice"}}));
  EXPECT_EQ(frame->GetUserRoomID("alice"), "1");
  // A room change needs the admission to the new room.
  send(second, MakeRoomJoin("3", "bad"));
  auto refused = second->Take();
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].size(), 76u);
  EXPECT_EQ(refused[0][1], 105);
  EXPECT_EQ(refused[0][41], static_cast<uint8_t>(AdmissionCode::WrongPassword));
  EXPECT_EQ(frame->GetUserRoomID("alice"), "1");
  // Admitted: told so first, then the name is dropped (108 to the old room
  // and itself) and registers again.
  send(second, MakeRoomJoin("3", "pw3"));
  EXPECT_EQ(presence(bob->Take()), (std::vector<std::pair<int, std::string>>{{108, "alice"}}));
  auto moved = second->Take();
  ASSERT_FALSE(moved.empty());
  EXPECT_EQ(moved[0].size(), 76u);
  EXPECT_EQ(moved[0][1], 105);
  EXPECT_EQ(moved[0][41], static_cast<uint8_t>(AdmissionCode::Admitted));
  EXPECT_EQ(presence(moved), (std::vector<std::pair<int, std::string>>{{108, "alice"}}));
  EXPECT_EQ(frame->GetUserRoomID("alice"), "");
  send(second, MakeControlRegister("alice", token));
  EXPECT_EQ(presence(second->Take()), (std::vector<std::pair<int, std::string>>{{106, "alice"}, {107, "4"}}));
  EXPECT_EQ(frame->GetUserRoomID("alice"), "3");
}

// A room list asked for during a meeting is the asking user's own: the name
// and department the request gives change nothing; a stranger gets none.
TEST_F(FrameTest, ARoomListIsTheListOfTheConnectionsOwnUser) {
  auto bob = member("bob", "b1", "1");  // of no department
  bob->Take();
  ControlPacket ask(ControlType::RoomList);
  SetName(ask.nameA, "adm");
  ask.value = 2;
  send(bob, ask);
  std::vector<std::string> names;
  bool ended = false;
  for (auto& r : bob->Take()) {
    ASSERT_EQ(r.size(), sizeof(ControlPacketEx));
    const auto& p = *reinterpret_cast<const ControlPacketEx*>(r.data());
    if (p.control.p41 != 0)
      ended = true;
    else
      names.push_back(ReadRoomListEntry(p).roomName);
  }
  EXPECT_TRUE(ended);
  EXPECT_FALSE(names.empty());
  EXPECT_EQ(std::count(names.begin(), names.end(), "Dept2"), 0);
  auto stranger = std::make_shared<FakePeer>();
  send(stranger, ask);
  EXPECT_TRUE(stranger->Take().empty());
}

TEST_F(FrameTest, MediaHelloNeedsTheTokenOfTheNamedUsersGrant) {
  FakePeer here(0x7F000001), elsewhere(0x0A000009);
  auto l = std::make_shared<FakePeer>();
  const std::string token = tokenOf(login(l, "alice", "a1"));
  const std::string bobs = tokenOf(login(std::make_shared<FakePeer>(), "bob", "b1"));
  EXPECT_FALSE(frame->AcceptMediaHello("alice", "", here, 4));
  EXPECT_FALSE(frame->AcceptMediaHello("alice", bobs, here, 4));
  EXPECT_TRUE(frame->AcceptMediaHello("alice", token, here, 4));
  EXPECT_TRUE(frame->AcceptMediaHello("alice", token, elsewhere, 4));  // the token, not the address
  EXPECT_FALSE(frame->AcceptMediaHello("bob", token, here, 1));
}

TEST_F(FrameTest, RoomJoinSendsTheRoomSettings) {
  store->settings[1] = {{"1", "0", "12", "x"}};
  auto c = std::make_shared<FakePeer>();
  send(c, MakeRoomJoin("1"));
  auto got = c->Take();
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(got[0].size(), 96u);
  auto& p = *reinterpret_cast<const MeetingParametersMessage*>(got[0].data());
  EXPECT_EQ(p.control.type, 87);
  EXPECT_EQ(p.parameters.room, 0);
  EXPECT_EQ(p.parameters.controlMode, 1);
  EXPECT_EQ(p.parameters.recordMode, 0);
  EXPECT_EQ(p.parameters.soundMode, 12);
  EXPECT_EQ(p.parameters.msgMode, 0);    // text that is no number
  EXPECT_EQ(store->onlineCounts[1], 0);  // counted once the connection registers
}

TEST_F(FrameTest, RegistrationNeedsTheTokenOfItsNameAndAnAdmission) {
  auto l = std::make_shared<FakePeer>();
  const std::string stale = tokenOf(login(l, "alice", "a1"));
  const std::string token = tokenOf(login(l, "alice", "a1"));  // a newer login
  send(l, MakeRoomJoin("1"));
  const std::string bobToken = tokenOf(login(std::make_shared<FakePeer>(), "bob", "b1"));
  struct Case {
    const char* what;
    std::string name, token, room;
  } cases[] = {
      {"no token", "alice", "", "1"},
      {"stale token", "alice", stale, "1"},
      {"another user's name", "alice", bobToken, "1"},
      {"a room it was not admitted to", "alice", token, "2"},
  };
  for (const Case& c : cases) {
    auto conn = std::make_shared<FakePeer>();
    send(conn, MakeRoomJoin(c.room));
    conn->Take();
    send(conn, MakeControlRegister(c.name, c.token));
    auto got = conn->Take();
    ASSERT_EQ(got.size(), 1u) << c.what;
    EXPECT_EQ(got[0].size(), 76u) << c.what;
    EXPECT_EQ(got[0][1], 104) << c.what;
    EXPECT_EQ(got[0][41], 0) << c.what;
    EXPECT_TRUE(conn->CloseRequested()) << c.what;
    // What it sends afterwards is not read.
    send(conn, MakeControlRegister("alice", token));
    EXPECT_TRUE(conn->Take().empty()) << c.what;
  }
  EXPECT_NE(CZqKernel_String::Ansi2UTF8(testsupport::readFile(dir / "DIZ_log.txt")).find("拒绝注册"),
            std::string::npos);
}

TEST_F(FrameTest, AdmissionAnswersAndChairmanExemptions) {
  auto first = member("carol", "c1", "2");  // room 2 holds one member
  auto chair = member("boss2", "x2", "1", 1);
  ControlPacket lock(ControlType::LockMeeting);
  lock.p41 = 1;
  send(chair, lock);
  struct Case {
    std::string name, pw;
    int role;
    std::string roomText, roomPassword;
    AdmissionCode expected;
  } cases[] = {
      {"alice", "a1", 0, "1", "", AdmissionCode::Locked},
      {"boss", "x1", 1, "1", "", AdmissionCode::Admitted},  // a chairman enters a locked room
      {"alice", "a1", 0, "2", "", AdmissionCode::Full},
      {"boss", "x1", 1, "2", "", AdmissionCode::Full},  // but not a full one
      {"alice", "a1", 0, "3", "bad", AdmissionCode::WrongPassword},
      {"alice", "a1", 0, "3", "pw3", AdmissionCode::Admitted},
      {"alice", "a1", 0, "4", "", AdmissionCode::NeedsApproval},
      {"boss", "x1", 1, "4", "", AdmissionCode::Admitted},
      {"boss", "x1", 1, "5", "bad", AdmissionCode::WrongPassword},  // still needs the password
      {"alice", "a1", 0, "5", "pw5", AdmissionCode::NeedsApproval},
      {"alice", "a1", 0, "6", "", AdmissionCode::OutsideDates},
      {"alice", "a1", 0, "99", "", AdmissionCode::WrongPassword},
  };
  for (const Case& c : cases) {
    auto l = std::make_shared<FakePeer>();
    ASSERT_EQ(verdictOf(login(l, c.name, c.pw, c.role)), LoginVerdict::Accepted);
    send(l, MakeRoomJoin(c.roomText, c.roomPassword));
    auto got = l->Take();
    ASSERT_EQ(got.size(), 1u) << c.name << " room " << c.roomText;
    EXPECT_EQ(got[0].size(), 76u);
    EXPECT_EQ(got[0][1], 105);
    EXPECT_EQ(got[0][41], static_cast<uint8_t>(c.expected)) << c.name << " room " << c.roomText;
    frame->OnControlConnectionEnded(l);
  }
  EXPECT_EQ(testsupport::readFile(dir / "DIZ_log.txt").find("pw3"), std::string::npos);
}

TEST_F(FrameTest, ChairmanRightIsKeptPerRoomAndEndsWithTheSession) {
  auto boss = member("boss", "x1", "1", 1);
  auto alice = member("alice", "a1", "1");
  EXPECT_EQ(frame->GetChairman("1"), "boss");
  // An ordinary member cannot lock the room.
  ControlPacket lock(ControlType::LockMeeting);
  lock.p41 = 1;
  send(alice, lock);
  auto l = std::make_shared<FakePeer>();
  login(l, "bob", "b1");
  send(l, MakeRoomJoin("1"));
  EXPECT_EQ(l->Take().at(0)[41], static_cast<uint8_t>(AdmissionCode::Admitted));
  frame->OnControlConnectionEnded(boss);
  EXPECT_EQ(frame->GetChairman("1"), "");
  // Without the password check no login can claim the right.
  makeFrame({{"PassWordValidate", "0"}});
  auto unchecked = member("boss", "x1", "1", 1);
  EXPECT_EQ(frame->GetChairman("1"), "");
}

TEST_F(FrameTest, BootRunTogglesTheRunValueAndTheSetting) {
  const std::string saved = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  const auto entry = dir / "config" / "autostart" / "TandoraBootRun.desktop";
  frame->OnToggleBootRun();
  EXPECT_TRUE(frame->Settings().BootRun());
  EXPECT_TRUE(std::filesystem::exists(entry));
  EXPECT_EQ(frame->Settings().Ini().ReadString("DIZ", "BootRun"), "1");
  frame->OnToggleBootRun();
  EXPECT_FALSE(std::filesystem::exists(entry));
  EXPECT_EQ(frame->Settings().Ini().ReadString("DIZ", "BootRun"), "0");
  if (saved.empty())
    unsetenv("XDG_CONFIG_HOME");
  else
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

TEST_F(FrameTest, SettingsAreOnOnlyForTheTextOne) {
  makeFrame({{"PassWordValidate", "2"}, {"WebLogin", "abc"}, {"isOpenTCP", "1 "}});
  EXPECT_FALSE(settings->PassWordValidate());
  EXPECT_EQ(settings->WebLogin(), 0);
  settings->SetPassWordValidate(true);
  EXPECT_EQ(settings->Ini().ReadString("DIZ", "PassWordValidate"), "1");
}

}  // namespace

// A slave server is chosen for the session's user, or for the accepted
// login on its login connection, whatever name the record carries; a
// connection without either chooses nothing.
TEST_F(FrameTest, SlaveChoiceIsTheSendersOwn) {
  std::vector<std::pair<std::string, std::string>> choices;
  hooks.chooseSlave = [&](const std::string& user, const std::string& slave) {
    choices.emplace_back(user, slave);
  };
  makeFrame({{"PassWordValidate", "1"}});
  auto alice = member("alice", "a1", "1");
  ControlPacket p(ControlType::SlaveDiz);
  SetName(p.nameA, "bob");
  SetName(p.nameB, "slave-1");
  send(alice, p);
  send(std::make_shared<FakePeer>(), p);
  auto carol = std::make_shared<FakePeer>();
  login(carol, "carol", "c1", 0);
  SetName(p.nameB, "slave-2");
  send(carol, p);
  auto refused = std::make_shared<FakePeer>();
  login(refused, "carol", "wrong", 0);
  send(refused, p);
  EXPECT_EQ(choices,
            (std::vector<std::pair<std::string, std::string>>{{"alice", "slave-1"}, {"carol", "slave-2"}}));
}

// The media relays learn each registration's user number and each session's end.
TEST_F(FrameTest, MediaHooksHearOfRegistrationsAndDepartures) {
  std::vector<std::string> heard;
  hooks.userNumber = [&](const std::string& user, int32_t n) {
    heard.push_back(user + "=" + std::to_string(n));
  };
  hooks.releaseSlaveChoice = [&](const std::string& user) { heard.push_back(user + " left"); };
  makeFrame({{"PassWordValidate", "1"}});
  auto alice = member("alice", "a1", "1");
  auto bob = member("bob", "b1", "1");
  frame->OnControlConnectionEnded(alice);
  EXPECT_EQ(heard, (std::vector<std::string>{"alice=1", "bob=2", "alice left"}));
}
