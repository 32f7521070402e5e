// The server's second channel against a real DIZ in this test's own
// network namespace: logins and their refusals, what a stranger may do,
// a room shared by control sessions and channel clients, the rooms it may
// not enter, the probe listener and the shut-down.
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include "support/ProtocolClient.h"
#include "support/ServerFixture.h"
#include "support/TcpChannelClient.h"

using namespace testclient;
using namespace std::chrono_literals;

namespace {

constexpr uint16_t kChannelPort = 7300;

const std::vector<TestUser> kUsers = {
    {"alice", "a1"}, {"bob", "b1"}, {"carol", "c1"}, {"dave", "d1", 0, 3}, {"erin", "e1"}, {"frank", "f1"},
};

std::vector<TestRoom> rooms() {
  TestRoom secret = Room(3, "Secret", "1");
  secret.password = "s3";
  return {Room(1, "Room1"), Room(2, "Room2"), secret, Room(4, "Approval", "2")};
}

int openDescriptors(pid_t pid) {
  int n = 0;
  DIR* d = ::opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
  if (!d) return -1;
  while (::readdir(d)) ++n;
  ::closedir(d);
  return n;
}

class TcpChannelTest : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(MakeDatabase(kUsers, rooms()));
    ASSERT_NO_FATAL_FAILURE(StartServer(
        {{"PassWordValidate", "1"}, {"isOpenTCP", "1"}, {"TCPPort", std::to_string(kChannelPort)}}));
  }

  std::unique_ptr<TcpChannelClient> connect() {
    auto c = std::make_unique<TcpChannelClient>();
    EXPECT_TRUE(c->Connect(kChannelPort));
    return c;
  }
  // A client logged in as `name` that entered `room`.
  std::unique_ptr<TcpChannelClient> inRoom(const std::string& name, const std::string& password,
                                           int32_t room) {
    auto c = connect();
    auto answer = c->Login(name, password);
    EXPECT_TRUE(answer && answer->Type() != TcpType::WrongPassword && answer->Type() != TcpType::NameInUse)
        << name;
    EXPECT_TRUE(c->EnterRoom(room)) << name;
    return c;
  }
};

bool isRoomListEnd(const TcpRecord& r) {
  return r.Type() == TcpType::RoomEntry && r.body.size() == 104 && r.body[102] == 1;
}

}  // namespace

TEST_F(TcpChannelTest, LoginAnswers) {
  struct Case {
    const char* name;
    const char* password;
    TcpType answer;
  };
  const Case cases[] = {
      {"alice", "wrong", TcpType::WrongPassword},
      {"nobody", "a1", TcpType::WrongPassword},
      {"alice", "a1", TcpType::RoomEntry},  // the room list
      {"dave", "d1", TcpType::AssignedRoom},
  };
  for (const Case& c : cases) {
    auto client = connect();
    std::vector<TcpRecord> before;
    auto answer = client->Login(c.name, c.password);
    ASSERT_TRUE(answer) << c.name;
    EXPECT_EQ(answer->Type(), c.answer) << c.name << " " << c.password;
    if (c.answer == TcpType::RoomEntry) {
      EXPECT_TRUE(isRoomListEnd(*answer));
      EXPECT_GT(answer->IntAt(4), 0) << "the end record carries a new user number";
      // The entries came before the end; none carries a room password.
      auto entries = client->Drain();
      size_t n = 0;
      for (const TcpRecord& r : entries)
        if (r.Type() == TcpType::RoomEntry) {
          ++n;
          ASSERT_EQ(r.body.size(), 104u);
          for (size_t i = 72; i < 102; ++i) EXPECT_EQ(r.body[i], 0) << r.NameAt(12);
        }
      (void)n;
    }
    if (c.answer == TcpType::AssignedRoom) {
      EXPECT_EQ(answer->body.size(), 76u);
      EXPECT_EQ(answer->body[0], 3);
      EXPECT_EQ(answer->NameAt(8), "Secret");
    }
  }
}

TEST_F(TcpChannelTest, ANameInUseOnEitherSideIsRefused) {
  // Held by a control session.
  Member bob = JoinAsMember("bob", "b1", "1");
  ASSERT_TRUE(bob.control);
  ASSERT_TRUE(bob.control->WaitType(ControlType::AssignUserId));
  auto c1 = connect();
  auto answer = c1->Login("bob", "b1");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->Type(), TcpType::NameInUse);

  // Held on the channel: a control login gets 255, a second channel login 27.
  auto alice = connect();
  ASSERT_TRUE(alice->Login("alice", "a1"));
  ProtocolClient login;
  ASSERT_TRUE(login.Connect());
  LoginResult r = login.Login("alice", "a1");
  ASSERT_TRUE(r.answered);
  EXPECT_EQ(r.verdict, LoginVerdict::AlreadyLoggedIn);
  auto again = connect();
  answer = again->Login("alice", "a1");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->Type(), TcpType::NameInUse);
  // The holder was asked to prove it is alive, and it answered: still held.
  answer = again->Login("alice", "a1");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->Type(), TcpType::NameInUse);

  // A holder that stops answering is dropped about 3 s after a check it
  // leaves unanswered; the next login then succeeds.
  alice->AnswerAlive(false);
  const auto deadline = std::chrono::steady_clock::now() + 12s;
  do {
    answer = again->Login("alice", "a1");
    ASSERT_TRUE(answer);
    if (answer->Type() != TcpType::NameInUse) break;
    std::this_thread::sleep_for(300ms);
  } while (std::chrono::steady_clock::now() < deadline);
  EXPECT_TRUE(isRoomListEnd(*answer)) << static_cast<int>(answer->type);
  EXPECT_NE(ServerLog().find("没有应答在线检查"), std::string::npos);
}

TEST_F(TcpChannelTest, TheSeventhLoginIsRefused) {
  // The limit counts logged-in sessions (connections that have not logged
  // in hold no place: HardeningTest).
  std::vector<std::unique_ptr<TcpChannelClient>> six;
  for (const char* name : {"alice", "bob", "carol", "dave", "erin", "frank"}) {
    six.push_back(connect());
    auto answer = six.back()->Login(name, std::string(1, name[0]) + "1");
    ASSERT_TRUE(answer && answer->Type() != TcpType::WrongPassword && answer->Type() != TcpType::NameInUse)
        << name;
  }
  auto seventh = connect();
  auto answer = seventh->Login("erin", "e1");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->Type(), TcpType::TooManyConnections);
  six.pop_back();
  six.pop_back();  // erin and frank leave
  // The accept thread notices the closed one within a pass.
  std::optional<TcpRecord> later;
  for (int i = 0; i < 50 && !(later && isRoomListEnd(*later)); ++i) {
    later = seventh->Login("erin", "e1");
    if (!later || later->Type() == TcpType::TooManyConnections || later->Type() == TcpType::NameInUse)
      std::this_thread::sleep_for(100ms);
  }
  ASSERT_TRUE(later);
  EXPECT_TRUE(isRoomListEnd(*later));
}

TEST_F(TcpChannelTest, NothingIsDoneBeforeALogin) {
  Member bob = JoinAsMember("bob", "b1", "1");
  ASSERT_TRUE(bob.control && bob.control->WaitType(ControlType::AssignUserId));
  auto stranger = connect();
  uint8_t room[4];
  tcpchannel::PutI32(room, 1);
  stranger->Send(TcpType::EnterRoom, room, sizeof room);
  std::vector<uint8_t> text(68 + 5, 0);
  tcpchannel::PutName(text.data(), Gbk("全部"));
  std::memcpy(text.data() + 68, "hello", 5);
  stranger->Send(TcpType::Text, text);
  stranger->Send(TcpType::Users);
  stranger->Send(TcpType::AdminCheck, std::vector<uint8_t>(60, 0));
  // Only the liveness answer is taken; nothing reaches the room or the stranger.
  EXPECT_TRUE(bob.control->NothingWithin(500ms));
  EXPECT_TRUE(stranger->Drain().empty());
  EXPECT_TRUE(stranger->IsOpen());
}

TEST_F(TcpChannelTest, AMixedRoom) {
  Member bob = JoinAsMember("bob", "b1", "1");
  ASSERT_TRUE(bob.control && bob.control->WaitType(ControlType::AssignUserId));
  auto carol = inRoom("carol", "c1", 2);
  // Alice enters room 1: she sees bob and herself, bob hears of her.
  auto alice = connect();
  ASSERT_TRUE(alice->Login("alice", "a1"));
  auto members = alice->EnterRoom(1);
  ASSERT_TRUE(members);
  EXPECT_EQ(*members, (std::vector<std::string>{"bob", "alice"}));
  auto came = bob.control->WaitFor([](const Record& r) {
    return TypeOf(r) == static_cast<uint8_t>(ControlType::UserListChange) && r[40] == 0;
  });
  ASSERT_TRUE(came);
  EXPECT_EQ(GetName(As<ControlPacket>(*came).nameA), "alice");

  // Erin arrives on the control side: alice is told (24), erin hears of alice (88).
  Member erin = JoinAsMember("erin", "e1", "1");
  ASSERT_TRUE(erin.control && erin.control->WaitType(ControlType::AssignUserId));
  auto presence =
      alice->WaitFor([](const TcpRecord& r) { return r.Type() == TcpType::Presence && r.body[34] == 1; });
  ASSERT_TRUE(presence);
  EXPECT_EQ(presence->NameAt(4), "erin");
  EXPECT_TRUE(erin.control->WaitFor([](const Record& r) {
    return TypeOf(r) == static_cast<uint8_t>(ControlType::UserListChange) &&
           GetName(As<ControlPacket>(r).nameA) == "alice";
  }));

  // A text to everybody from the channel: the control sessions of the room,
  // not carol in room 2; the sender written by the server.
  const std::string all = Gbk("全部");
  std::vector<uint8_t> text(68, 0);
  tcpchannel::PutName(text.data(), all);
  tcpchannel::PutName(text.data() + 30, "mallory");
  const std::string words = "hello room";
  text.insert(text.end(), words.begin(), words.end());
  tcpchannel::PutI32(text.data() + 64, static_cast<int32_t>(words.size()));
  alice->Send(TcpType::Text, text);
  auto chat = bob.control->WaitType(ControlType::ChatText);
  ASSERT_TRUE(chat);
  EXPECT_EQ(GetName(As<ControlPacket>(*chat).nameA), "alice");
  EXPECT_NE(std::string(chat->begin(), chat->end()).find(words), std::string::npos);
  // From the control side to everybody: alice gets 25, carol nothing.
  ChatPacket p;
  SetName(p.control.nameA, "bob");
  SetName(p.control.nameB, all);
  std::vector<uint8_t> out(reinterpret_cast<uint8_t*>(&p), reinterpret_cast<uint8_t*>(&p) + sizeof p);
  const std::string reply = "hi alice";
  out.insert(out.end(), reply.begin(), reply.end());
  out.push_back(0);
  bob.control->Send(out.data(), out.size());
  auto got = alice->WaitType(TcpType::Text);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->NameAt(30), "bob");
  EXPECT_EQ(std::string(got->body.begin() + 68, got->body.end()), reply);
  EXPECT_TRUE(carol->Collect(TcpType::Text, 300ms).empty());

  // Alice's last text, closed right behind once the server acknowledged it,
  // still reaches bob; then the control sessions of the room are
  // told she left (88, byte 40 = 1).
  std::vector<uint8_t> last(68, 0);
  tcpchannel::PutName(last.data(), "bob");
  const std::string lastWords = "last words";
  last.insert(last.end(), lastWords.begin(), lastWords.end());
  last.resize(20'000, ' ');
  tcpchannel::PutI32(last.data() + 64, static_cast<int32_t>(last.size() - 68));
  ASSERT_TRUE(alice->Send(TcpType::Text, last));
  ASSERT_TRUE(alice->WaitAcknowledged());
  alice->Close();
  chat = bob.control->WaitType(ControlType::ChatText);
  ASSERT_TRUE(chat);
  EXPECT_EQ(GetName(As<ControlPacket>(*chat).nameA), "alice");
  EXPECT_NE(std::string(chat->begin(), chat->end()).find(lastWords), std::string::npos);
  auto gone = bob.control->WaitFor([](const Record& r) {
    return TypeOf(r) == static_cast<uint8_t>(ControlType::UserListChange) && r[40] == 1;
  });
  ASSERT_TRUE(gone);
  EXPECT_EQ(GetName(As<ControlPacket>(*gone).nameA), "alice");
}

TEST_F(TcpChannelTest, PasswordRoomsAdmitOnlyTheirAssignedUsers) {
  auto alice = connect();
  ASSERT_TRUE(alice->Login("alice", "a1"));
  EXPECT_FALSE(alice->EnterRoom(3, 1s)) << "a password room without an assignment";
  EXPECT_FALSE(alice->EnterRoom(4, 1s)) << "an approval room without an assignment";
  EXPECT_TRUE(alice->EnterRoom(1));
  auto dave = connect();
  ASSERT_TRUE(dave->Login("dave", "d1"));
  auto members = dave->EnterRoom(3);
  ASSERT_TRUE(members);
  EXPECT_EQ(*members, std::vector<std::string>{"dave"});
  EXPECT_NE(ServerLog().find("拒绝TCP通道用户alice进入会议室3"), std::string::npos);
}

TEST_F(TcpChannelTest, RecordsCutAnywhereAndJunkBetween) {
  auto alice = connect();
  std::vector<uint8_t> stream =
      tcpchannel::MakeRecord(TcpType::Login, TcpChannelClient::LoginBody("alice", "a1", false));
  ASSERT_TRUE(alice->SendCut(stream, {1, 5, 8, 9, 40}));
  auto answer = alice->WaitFor(isRoomListEnd);
  ASSERT_TRUE(answer);
  // Junk empties the stream; the next whole record is read again.
  alice->SendRaw(std::vector<uint8_t>(5000, 0x33));
  uint8_t room[4];
  tcpchannel::PutI32(room, 1);
  auto members = alice->EnterRoom(1);
  ASSERT_TRUE(members);
  EXPECT_EQ(*members, std::vector<std::string>{"alice"});
}

TEST_F(TcpChannelTest, TheProbeClosesWhatItAccepts) {
  // Counted once the probe listens and the server's start-up (with its
  // version check) is over, so that no descriptor of those comes or goes.
  ASSERT_TRUE(testsupport::waitUntil(
      [&] { return server.Output().find("服务端正在监听连接") != std::string::npos; }, 10s))
      << server.Output();
  ASSERT_TRUE(testsupport::waitUntil(
      [&] { return ServerLog().find("DIZ服务器已准备就绪") != std::string::npos; }, 10s));
  const int before = openDescriptors(server.Pid());
  ASSERT_GT(before, 0);
  for (int i = 0; i < 200; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(7304);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << i;
    ::close(fd);
  }
  // The last ones may still be on their way in.
  int after = 0;
  EXPECT_TRUE(testsupport::waitUntil(
      [&] {
        after = openDescriptors(server.Pid());
        return after <= before + 2;
      },
      10s, 20ms))
      << after << " descriptors open, " << before << " before";
}

TEST_F(TcpChannelTest, ShutDownWithAPeerThatStoppedAnswering) {
  auto alice = inRoom("alice", "a1", 1);
  alice->AnswerAlive(false);
  Member bob = JoinAsMember("bob", "b1", "1");
  ASSERT_TRUE(bob.control);
  ASSERT_TRUE(server.Signal(SIGTERM));
  auto code = server.WaitExit(10s);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 0);
}

// Junk, half records and a sender of one byte every 100 ms on other
// connections leave a chat between two clients on time. Neither is cut off
// for what it sends: every block and byte it sends in its first three
// seconds is taken (strangers that never log in are closed after five, which
// is not what this tests, so the senders stop before that however slowly the
// machine runs).
TEST_F(TcpChannelTest, JunkAndASlowSenderLeaveAnotherConnectionsChatOnTime) {
  auto alice = inRoom("alice", "a1", 1);
  auto bob = inRoom("bob", "b1", 1);
  auto junk = connect();
  auto slow = connect();
  const auto connected = std::chrono::steady_clock::now();
  const auto sendingEnds = connected + 3s;
  std::mutex lock;
  std::condition_variable stopped;
  bool stop = false;
  std::atomic<bool> junkDone{false}, junkRefused{false}, slowRefused{false};
  std::atomic<int> junkBlocks{0};
  std::thread junkThread([&] {
    // Blocks of 1 MB: noise, with the head of a record of 400,000 bytes that
    // never comes whole every 64 KB.
    std::vector<uint8_t> block(1 << 20);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7 + 3);
    for (size_t at = 0; at + 9 <= block.size(); at += 64 * 1024) {
      tcpchannel::PutU32(block.data() + at, tcpchannel::kMarker);
      tcpchannel::PutU32(block.data() + at + 4, 400'000);
      block[at + 8] = static_cast<uint8_t>(TcpType::Text);
    }
    for (int i = 0; i < 50 && std::chrono::steady_clock::now() < sendingEnds; ++i) {
      if (!junk->SendRaw(block)) {
        junkRefused = true;
        break;
      }
      ++junkBlocks;
      std::lock_guard l(lock);
      if (stop) break;
    }
    junkDone = true;
  });
  std::thread slowThread([&] {
    const auto record =
        tcpchannel::MakeRecord(TcpType::Login, TcpChannelClient::LoginBody("carol", "c1", false));
    std::unique_lock l(lock);
    for (size_t i = 0; i < record.size() && std::chrono::steady_clock::now() < sendingEnds; ++i) {
      l.unlock();
      if (!slow->SendRaw({record[i]})) slowRefused = true;
      l.lock();
      if (slowRefused || stopped.wait_for(l, 100ms, [&] { return stop; })) break;
    }
  });
  int sent = 0;
  while (sent < 10 || !junkDone) {
    const std::string words = "chat " + std::to_string(sent++);
    std::vector<uint8_t> body(68, 0);
    tcpchannel::PutName(body.data(), "bob");
    tcpchannel::PutI32(body.data() + 64, static_cast<int32_t>(words.size()));
    body.insert(body.end(), words.begin(), words.end());
    alice->Send(TcpType::Text, body);
    auto got = bob->WaitFor(
        [&](const TcpRecord& r) {
          return r.Type() == TcpType::Text && std::string(r.body.begin() + 68, r.body.end()) == words;
        },
        2s);
    if (!got) ADD_FAILURE() << words << " late";
    if (!got || sent > 2000) break;
  }
  {
    std::lock_guard l(lock);
    stop = true;
  }
  stopped.notify_all();
  junkThread.join();
  slowThread.join();
  EXPECT_FALSE(junkRefused) << "after " << junkBlocks << " blocks";
  EXPECT_GT(junkBlocks, 0);
  EXPECT_FALSE(slowRefused);
}

// With the password check on and no database to check against, a login is
// refused as a wrong password would be.
class TcpChannelNoDatabaseTest : public ServerFixture {};

TEST_F(TcpChannelNoDatabaseTest, ALoginThatCannotBeCheckedIsRefused) {
  // A database file that is none: it cannot be opened.
  {
    std::ofstream junk(dir / "TandoraDB.mdb", std::ios::binary);
    junk << std::string(4096, 'x');
  }
  ASSERT_NO_FATAL_FAILURE(StartServer(
      {{"PassWordValidate", "1"}, {"isOpenTCP", "1"}, {"TCPPort", std::to_string(kChannelPort)}}));
  TcpChannelClient c;
  ASSERT_TRUE(c.Connect(kChannelPort));
  auto answer = c.Login("alice", "a1");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->Type(), TcpType::WrongPassword);
  EXPECT_NE(ServerLog().find("无法验证密码"), std::string::npos);
}

// A room entry (18) for the room the client is already in is ignored: no
// departure and arrival told to the room, no member list again, and what
// follows it works as before.
TEST_F(TcpChannelTest, ARoomEntryForTheRoomItIsInChangesNothing) {
  Member bob = JoinAsMember("bob", "b1", "1");
  ASSERT_TRUE(bob.control && bob.control->WaitType(ControlType::AssignUserId));
  auto alice = inRoom("alice", "a1", 1);
  ASSERT_TRUE(bob.control->WaitFor([](const Record& r) {
    return TypeOf(r) == static_cast<uint8_t>(ControlType::UserListChange) &&
           GetName(As<ControlPacket>(r).nameA) == "alice";
  }));
  alice->Drain();
  uint8_t room[4];
  tcpchannel::PutI32(room, 1);
  alice->Send(TcpType::EnterRoom, room, sizeof room);
  // A text after it: once bob has it, the entry was handled.
  std::vector<uint8_t> text(68, 0);
  tcpchannel::PutName(text.data(), "bob");
  const std::string words = "still here";
  text.insert(text.end(), words.begin(), words.end());
  tcpchannel::PutI32(text.data() + 64, static_cast<int32_t>(words.size()));
  alice->Send(TcpType::Text, text);
  std::vector<uint8_t> seen;
  auto chat = bob.control->WaitFor([&](const Record& r) {
    seen.push_back(TypeOf(r));
    return TypeOf(r) == static_cast<uint8_t>(ControlType::ChatText);
  });
  ASSERT_TRUE(chat);
  for (uint8_t type : seen) EXPECT_NE(type, static_cast<uint8_t>(ControlType::UserListChange));
  EXPECT_FALSE(alice->WaitFor([](const TcpRecord& r) { return r.Type() == TcpType::Member; }, 500ms))
      << "no member list for a room entered already";
}
