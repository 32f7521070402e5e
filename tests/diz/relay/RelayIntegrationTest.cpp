// The media relays of a real DIZ on loopback, in a network namespace of this
// test process: fan-out of audio and video to several subscribers, a frozen
// subscriber skipped while the others go on, subscriptions across rooms,
// file upload, listing, download and cancel, and slave servers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "kernel/CZqKernel_String.h"
#include "support/BuildPath.h"
#include "support/RelayClients.h"
#include "support/ServerFixture.h"
#include "support/ServerProcess.h"
#include "support/TestSupport.h"

extern char** environ;

using namespace testclient;
using namespace relaytest;
using namespace std::chrono_literals;

namespace {

const std::vector<TestUser> kUsers = {
    {"alice", "a1"}, {"bob", "b1"}, {"carol", "c1"}, {"dave", "d1"}, {"erin", "e1"}, {"frank", "f1", 1},
};

const std::vector<TestRoom> kRooms = {Room(1, "Room1"), Room(2, "Room2")};

struct Viewer {
  Member member;
  int32_t number = -1;  // the user number the server assigned
  std::unique_ptr<ProtocolClient> audio, video;
};

class RelayTest : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(MakeDatabase(kUsers, kRooms));
    ASSERT_NO_FATAL_FAILURE(StartServer());
  }
  void TearDown() override {
    if (memberPid > 0) {
      ::kill(memberPid, SIGKILL);
      ::waitpid(memberPid, nullptr, 0);
    }
    ServerFixture::TearDown();
  }

  std::string log() { return ServerLog(); }

  Viewer join(const std::string& name, const std::string& password, const std::string& room) {
    Viewer v;
    v.member = JoinAsMember(name, password, room);
    EXPECT_TRUE(v.member.control);
    if (!v.member.control) return v;
    auto id = v.member.control->WaitType(ControlType::AssignUserId);
    if (!id) return v;
    v.number = std::atoi(TextOf(*id).c_str());
    v.audio = MediaConnection(name, v.member.login.token, kAudioPort, MediaKind::Audio);
    v.video = MediaConnection(name, v.member.login.token, kVideoPort, MediaKind::Video);
    return v;
  }

  // The publisher sends a first record of each medium until every viewer
  // has one (viewers subscribe again meanwhile): from then on all of them
  // are subscribed.
  bool subscribeAll(Viewer& publisher, std::vector<Viewer*> viewers) {
    std::vector<bool> audio(viewers.size()), video(viewers.size());
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      bool all = true;
      for (size_t i = 0; i < viewers.size(); ++i) {
        Viewer& v = *viewers[i];
        for (auto& r : v.audio->Drain()) audio[i] = audio[i] || IsData(r, MediaKind::Audio);
        for (auto& r : v.video->Drain()) video[i] = video[i] || IsData(r, MediaKind::Video);
        if (!audio[i]) {
          auto s = MediaRecord(MediaOp::Subscribe, MediaKind::Audio, "alice");
          v.audio->Send(s.data(), s.size());
        }
        if (!video[i]) {
          auto s = MediaRecord(MediaOp::Subscribe, MediaKind::Video, "alice");
          v.video->Send(s.data(), s.size());
        }
        all = all && audio[i] && video[i];
      }
      if (all) return true;
      auto a = DataRecord(MediaKind::Audio, "alice", -1, 10);
      auto b = DataRecord(MediaKind::Video, "alice", -1, 10);
      publisher.audio->Send(a.data(), a.size());
      publisher.video->Send(b.data(), b.size());
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

  // alice and bob in room 1 with shared-data connections on the file port:
  // alice's registered, bob's subscribed to hers.
  struct ShareWatch {
    Member alice, bob;
    std::unique_ptr<ProtocolClient> aliceShare, bobShare;
  };
  void watchAlicesShare(ShareWatch& w) {
    w.alice = JoinAsMember("alice", "a1", "1");
    w.bob = JoinAsMember("bob", "b1", "1");
    ASSERT_TRUE(w.alice.control && w.alice.control->WaitType(ControlType::AssignUserId));
    ASSERT_TRUE(w.bob.control && w.bob.control->WaitType(ControlType::AssignUserId));
    w.aliceShare = MediaConnection("alice", w.alice.login.token, kFilePort, MediaKind::Share);
    w.bobShare = MediaConnection("bob", w.bob.login.token, kFilePort, MediaKind::Share);
    ASSERT_TRUE(w.aliceShare && w.bobShare);
    ASSERT_TRUE(testsupport::waitUntil([&] { return log().find("注册alice共享") != std::string::npos; }, 5s));
    auto subscribe = MediaRecord(MediaOp::Subscribe, MediaKind::Share, "alice");
    w.bobShare->Send(subscribe.data(), subscribe.size());
  }

  // Starts relay_test_member with `args`, its output in `out`.
  bool startMember(const std::filesystem::path& out, std::vector<std::string> args) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    args.insert(args.begin(), RELAY_MEMBER_PATH);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const bool ok = posix_spawn(&memberPid, RELAY_MEMBER_PATH, &fa, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&fa);
    return ok;
  }

  pid_t memberPid = -1;
};

// Every numbered data record of `kind` a connection got, in arrival order.
std::vector<Record> numbered(ProtocolClient& c, MediaKind kind, int32_t last,
                             std::chrono::milliseconds timeout) {
  std::vector<Record> out;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    auto r = c.WaitFor([&](const Record& x) { return IsData(x, kind); }, 200ms);
    if (!r) continue;
    if (SeqOf(*r) < 0) continue;
    out.push_back(*r);
    if (SeqOf(*r) == last) break;
  }
  return out;
}

TEST_F(RelayTest, EverySubscriberGetsEveryRecordInOrderByteForByte) {
  Viewer alice = join("alice", "a1", "1");
  Viewer bob = join("bob", "b1", "1"), carol = join("carol", "c1", "1"), dave = join("dave", "d1", "1");
  ASSERT_TRUE(alice.audio && bob.audio && carol.audio && dave.audio);
  ASSERT_TRUE(subscribeAll(alice, {&bob, &carol, &dave}));
  constexpr int kAudio = 100, kVideo = 50;
  std::thread sender([&] {
    for (int i = 0; i < kAudio; ++i) {
      auto a = DataRecord(MediaKind::Audio, "alice", i, 160 + i);
      alice.audio->Send(a.data(), a.size());
      if (i % 2 == 0) {
        auto v = DataRecord(MediaKind::Video, "alice", i / 2, 3000 + 97 * i);
        alice.video->Send(v.data(), v.size());
      }
      std::this_thread::sleep_for(10ms);
    }
  });
  for (Viewer* v : {&bob, &carol, &dave}) {
    auto audio = numbered(*v->audio, MediaKind::Audio, kAudio - 1, 20s);
    auto video = numbered(*v->video, MediaKind::Video, kVideo - 1, 20s);
    ASSERT_EQ(audio.size(), size_t(kAudio));
    ASSERT_EQ(video.size(), size_t(kVideo));
    for (int i = 0; i < kAudio; ++i)
      EXPECT_EQ(audio[i], WithNumber(DataRecord(MediaKind::Audio, "alice", i, 160 + i), alice.number)) << i;
    for (int i = 0; i < kVideo; ++i)
      EXPECT_EQ(video[i], DataRecord(MediaKind::Video, "alice", i, 3000 + 97 * 2 * i)) << i;
  }
  sender.join();
}

// Whatever number a member's audio record carries at 4, the others hear it
// under the number of the member who sent it.
TEST_F(RelayTest, AudioGoesOnUnderItsSendersOwnNumber) {
  Viewer alice = join("alice", "a1", "1"), bob = join("bob", "b1", "1"), carol = join("carol", "c1", "1");
  ASSERT_TRUE(alice.audio && bob.audio && carol.audio);
  ASSERT_GT(alice.number, 0);
  ASSERT_NE(alice.number, bob.number);
  const struct {
    const char* what;
    int32_t claimed;
  } cases[] = {
      {"another member's number", alice.number},
      {"a number nobody has", 99999},
      {"no number", 0},
      {"its own number", bob.number},
  };
  int32_t seq = 0;
  bool subscribed = false;
  for (const auto& c : cases) {
    std::optional<Record> heard;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!heard && std::chrono::steady_clock::now() < deadline) {
      if (!subscribed) {
        auto s = MediaRecord(MediaOp::Subscribe, MediaKind::Audio, "bob");
        carol.audio->Send(s.data(), s.size());
      }
      const int32_t sent = ++seq;
      auto a = WithNumber(DataRecord(MediaKind::Audio, "bob", sent, 160), c.claimed);
      bob.audio->Send(a.data(), a.size());
      heard = carol.audio->WaitFor(
          [&](const Record& r) { return IsData(r, MediaKind::Audio) && SeqOf(r) == sent; }, 200ms);
    }
    ASSERT_TRUE(heard) << c.what;
    subscribed = true;
    EXPECT_EQ(NumberOf(*heard), bob.number) << c.what;
    EXPECT_EQ(*heard, WithNumber(DataRecord(MediaKind::Audio, "bob", seq, 160), bob.number)) << c.what;
  }
}

TEST_F(RelayTest, FrozenSubscriberIsSkippedWhileOthersGoOnAndReceivesAfterContinue) {
  Viewer alice = join("alice", "a1", "1");
  Viewer bob = join("bob", "b1", "1");
  ASSERT_TRUE(alice.audio && bob.audio);
  const auto out = dir / "member.txt";
  ASSERT_TRUE(startMember(out, {"carol", "c1", "1", "alice"}));
  // Seen by carol (her lines) and bob: all subscribed.
  auto carolSeqs = [&](char tag) {
    std::vector<int> seqs;
    std::istringstream in(testsupport::readFile(out));
    char t;
    int s;
    while (in >> t >> s)
      if (t == tag && s >= 0) seqs.push_back(s);
    return seqs;
  };
  std::atomic<bool> stop{false};
  std::atomic<int> audioSeq{0}, videoSeq{0};
  auto sendOne = [&](int i) {
    auto a = DataRecord(MediaKind::Audio, "alice", i, 320);
    alice.audio->Send(a.data(), a.size());
    if (i % 2 == 0) {
      // 20 KB video records at 25 a second fill a frozen window quickly.
      auto v = DataRecord(MediaKind::Video, "alice", i / 2, 20000);
      alice.video->Send(v.data(), v.size());
      videoSeq = i / 2;
    }
    audioSeq = i;
  };
  ASSERT_TRUE(testsupport::waitUntil(
      [&] {
        for (auto& r : bob.audio->Drain())
          if (IsData(r, MediaKind::Audio)) return true;
        auto s = MediaRecord(MediaOp::Subscribe, MediaKind::Audio, "alice");
        bob.audio->Send(s.data(), s.size());
        auto s2 = MediaRecord(MediaOp::Subscribe, MediaKind::Video, "alice");
        bob.video->Send(s2.data(), s2.size());
        sendOne(-2);
        return false;
      },
      10s, 100ms));
  ASSERT_TRUE(testsupport::waitUntil(
      [&] {
        sendOne(-2);
        return testsupport::readFile(out).find("a -2") != std::string::npos &&
               testsupport::readFile(out).find("v -1") != std::string::npos;
      },
      15s, 100ms));
  bob.audio->Drain();
  bob.video->Drain();
  std::thread sender([&] {
    for (int i = 0; !stop; ++i) {
      sendOne(i);
      std::this_thread::sleep_for(20ms);
    }
  });
  ASSERT_TRUE(
      testsupport::waitUntil([&] { return !carolSeqs('a').empty() && !carolSeqs('v').empty(); }, 10s));
  ASSERT_EQ(::kill(memberPid, SIGSTOP), 0);
  const int frozenAt = audioSeq;
  // Frozen for 2.5 s: far past both limits, well inside the connection's
  // silence time-out.
  ASSERT_TRUE(testsupport::waitUntil([&] { return audioSeq >= frozenAt + 125; }, 10s));
  const int continuedAt = audioSeq, continuedVideoAt = videoSeq;
  ASSERT_EQ(::kill(memberPid, SIGCONT), 0);
  EXPECT_TRUE(testsupport::waitUntil(
      [&] {
        auto a = carolSeqs('a');
        auto v = carolSeqs('v');
        return !a.empty() && a.back() > continuedAt + 10 && !v.empty() && v.back() > continuedVideoAt + 5;
      },
      15s));
  stop = true;
  sender.join();
  const int lastAudio = audioSeq, lastVideo = videoSeq;
  // Carol missed records of both media while frozen, and got later ones.
  for (char tag : {'a', 'v'}) {
    auto seqs = carolSeqs(tag);
    ASSERT_FALSE(seqs.empty());
    bool gap = false;
    for (size_t i = 1; i < seqs.size(); ++i) {
      EXPECT_GT(seqs[i], seqs[i - 1]) << tag << " out of order";
      gap = gap || seqs[i] != seqs[i - 1] + 1;
    }
    EXPECT_TRUE(gap) << tag << ": a frozen subscriber was not skipped";
  }
  // Bob got every record without a gap.
  auto audio = numbered(*bob.audio, MediaKind::Audio, lastAudio, 20s);
  auto video = numbered(*bob.video, MediaKind::Video, lastVideo, 20s);
  ASSERT_EQ(audio.size(), size_t(lastAudio + 1));
  ASSERT_EQ(video.size(), size_t(lastVideo + 1));
  for (size_t i = 0; i < audio.size(); ++i) ASSERT_EQ(SeqOf(audio[i]), int(i));
  for (size_t i = 0; i < video.size(); ++i) ASSERT_EQ(SeqOf(video[i]), int(i));
}

TEST_F(RelayTest, FrozenShareSubscriberDoesNotHoldUpTheOthers) {
  ShareWatch w;
  ASSERT_NO_FATAL_FAILURE(watchAlicesShare(w));
  ProtocolClient* aliceShare = w.aliceShare.get();
  ProtocolClient* bobShare = w.bobShare.get();
  const auto out = dir / "member.txt";
  ASSERT_TRUE(startMember(out, {"carol", "c1", "1", "alice", "share"}));
  auto board = [](int32_t seq) {
    auto r = MediaRecord(0xFF, MediaKind::Whiteboard, "alice");
    r.resize(20000, 0x33);
    std::memcpy(r.data() + 40, &seq, sizeof seq);
    return r;
  };
  auto isBoard = [](const Record& r) { return r.size() >= 44 && r[1] == uint8_t(MediaKind::Whiteboard); };
  ASSERT_TRUE(testsupport::waitUntil(
      [&] {
        auto r = board(-1);
        aliceShare->Send(r.data(), r.size());
        return testsupport::readFile(out).find("s -1") != std::string::npos;
      },
      15s, 100ms));
  bobShare->Drain();
  ASSERT_EQ(::kill(memberPid, SIGSTOP), 0);
  // 150 records of 20 KB over 3 s while carol is frozen: bob keeps up.
  constexpr int kRecords = 150;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRecords; ++i) {
    auto r = board(i);
    aliceShare->Send(r.data(), r.size());
    std::this_thread::sleep_for(20ms);
  }
  int last = -1;
  EXPECT_TRUE(testsupport::waitUntil(
      [&] {
        while (auto r = bobShare->WaitFor(isBoard, 1ms)) {
          int32_t seq = 0;
          std::memcpy(&seq, r->data() + 40, sizeof seq);
          if (seq >= 0) {
            EXPECT_EQ(seq, last + 1);
            last = seq;
          }
        }
        return last == kRecords - 1;
      },
      5s))
      << "bob got up to " << last;
  // The sender was never held up for long: a stalled relay slows the
  // sender's own sends down to its pace.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  ::kill(memberPid, SIGCONT);
}

TEST_F(RelayTest, SubscriptionAcrossRoomsIsRefused) {
  Viewer alice = join("alice", "a1", "1");
  Viewer bob = join("bob", "b1", "1");
  Viewer erin = join("erin", "e1", "2");
  ASSERT_TRUE(alice.audio && bob.audio && erin.audio);
  auto s = MediaRecord(MediaOp::Subscribe, MediaKind::Video, "alice");
  erin.video->Send(s.data(), s.size());
  EXPECT_TRUE(
      testsupport::waitUntil([&] { return log().find("拒绝订阅: 用户erin") != std::string::npos; }, 5s));
  ASSERT_TRUE(subscribeAll(alice, {&bob}));
  auto v = DataRecord(MediaKind::Video, "alice", 7, 100);
  alice.video->Send(v.data(), v.size());
  EXPECT_TRUE(
      bob.video->WaitFor([](const Record& r) { return IsData(r, MediaKind::Video) && SeqOf(r) == 7; }));
  for (auto& r : erin.video->Drain()) EXPECT_FALSE(IsData(r, MediaKind::Video));

  // A whiteboard record for every share publisher reaches those of the
  // sender's room only, never the sender.
  auto aliceShare = MediaConnection("alice", alice.member.login.token, kFilePort, MediaKind::Share);
  auto bobShare = MediaConnection("bob", bob.member.login.token, kFilePort, MediaKind::Share);
  auto erinShare = MediaConnection("erin", erin.member.login.token, kFilePort, MediaKind::Share);
  ASSERT_TRUE(aliceShare && bobShare && erinShare);
  ASSERT_TRUE(testsupport::waitUntil(
      [&] {
        const std::string text = log();
        return text.find("注册alice共享") != std::string::npos &&
               text.find("注册bob共享") != std::string::npos &&
               text.find("注册erin共享") != std::string::npos;
      },
      5s));
  auto board = MediaRecord(0xFF, MediaKind::Whiteboard, "alice");
  const int32_t everyone = 1;
  std::memcpy(board.data() + 4, &everyone, sizeof everyone);
  aliceShare->Send(board.data(), board.size());
  auto isBoard = [](const Record& r) { return r.size() == 40 && r[1] == uint8_t(MediaKind::Whiteboard); };
  EXPECT_TRUE(bobShare->WaitFor(isBoard));
  EXPECT_FALSE(erinShare->WaitFor(isBoard, 300ms)) << "another room's publisher got the record";
  EXPECT_FALSE(aliceShare->WaitFor(isBoard, 10ms)) << "the sender got its own record";
}

TEST_F(RelayTest, PeerToPeerRequestTellsBothSidesEachOthersAddressInTheRoomOnly) {
  Viewer alice = join("alice", "a1", "1");
  Viewer bob = join("bob", "b1", "1");
  Viewer erin = join("erin", "e1", "2");
  ASSERT_TRUE(alice.video && bob.video && erin.video);
  ASSERT_TRUE(subscribeAll(alice, {&bob}));  // bob's video connection is registered by now
  auto request = [](const std::string& target) {
    FilePacket p(FileOp::P2pRequest);
    std::memcpy(p.fileName, "doc.pdf", 7);
    SetName(p.roomName, target);
    std::memcpy(p.localAddress, "127.0.0.1", 9);
    return p;
  };
  auto isOp = [](FileOp op) {
    return [op](const Record& r) { return r.size() == 472 && r[0] == uint8_t(op); };
  };
  erin.video->SendRecord(request("bob"));  // another room: nothing
  alice.video->SendRecord(request("bob"));
  auto toAlice = alice.video->WaitFor(isOp(FileOp::P2pAnswerToRequester));
  auto toBob = bob.video->WaitFor(isOp(FileOp::P2pAnswerToTarget));
  ASSERT_TRUE(toAlice && toBob);
  const FilePacket a = As<FilePacket>(*toAlice), b = As<FilePacket>(*toBob);
  EXPECT_EQ(GetName(a.fileName), "doc.pdf");
  EXPECT_EQ(GetName(b.roomName), "bob");
  EXPECT_EQ(GetPeerAddress(a).ipv4, 0x7F000001u);
  EXPECT_NE(GetPeerAddress(a).port, 0);
  EXPECT_NE(GetPeerAddress(a).port, GetPeerAddress(b).port);
  EXPECT_GE(a.connectionId, 3);
  EXPECT_EQ(uint32_t(b.connectionId), uint32_t(a.connectionId) ^ 0x40000000u);
  EXPECT_FALSE(bob.video->WaitFor(isOp(FileOp::P2pAnswerToTarget), 300ms)) << "erin's request was answered";
}

TEST_F(RelayTest, PublisherIsToldWhenItsListEmptiesAndAKeptMovieRecordReachesALaterUser) {
  Viewer alice = join("alice", "a1", "1");
  Viewer bob = join("bob", "b1", "1");
  ASSERT_TRUE(alice.audio && bob.audio);
  ASSERT_TRUE(subscribeAll(alice, {&bob}));
  auto notice = [](MediaKind kind, const std::string& name) {
    return [kind, name](const Record& r) {
      return r.size() == 40 && r[0] == 0xFF && r[1] == uint8_t(kind) &&
             GetName(As<MediaHeader>(r).nameA) == name;
    };
  };
  // Every unsubscription that leaves the list empty tells the publisher,
  // a repeated one too.
  auto off = MediaRecord(MediaOp::Unsubscribe, MediaKind::Video, "alice");
  bob.video->Send(off.data(), off.size());
  EXPECT_TRUE(alice.video->WaitFor(notice(MediaKind::CameraOffNamed, "alice")));
  bob.video->Send(off.data(), off.size());
  EXPECT_TRUE(alice.video->WaitFor(notice(MediaKind::CameraOffNamed, "alice")));
  // The last audio subscriber's connection ends (alice's own audio before
  // bob listened told her already: that notice is not the one awaited).
  alice.audio->Drain();
  bob.audio->Close();
  EXPECT_TRUE(alice.audio->WaitFor(notice(MediaKind::MicrophoneOff, ""), 10s));

  // A movie announcement to a user who is not there yet is kept and
  // delivered when his screen connection registers.
  auto aliceScreen = MediaConnection("alice", alice.member.login.token, kFilePort, MediaKind::Screen);
  ASSERT_TRUE(aliceScreen);
  std::vector<uint8_t> announce(76, 0);
  announce[0] = MediaOp::MovieAnnounce;
  announce[1] = uint8_t(MediaKind::Movie);
  std::memcpy(announce.data() + 8, "alice", 5);
  std::memcpy(announce.data() + 44, "carol", 5);
  announce[75] = 0x42;
  ASSERT_TRUE(testsupport::waitUntil([&] { return log().find("注册alice屏幕") != std::string::npos; }, 5s));
  aliceScreen->Send(announce.data(), announce.size());
  Member carol = JoinAsMember("carol", "c1", "1");
  ASSERT_TRUE(carol.control && carol.control->WaitType(ControlType::AssignUserId));
  auto carolScreen = MediaConnection("carol", carol.login.token, kFilePort, MediaKind::Screen);
  ASSERT_TRUE(carolScreen);
  auto kept = carolScreen->WaitFor(
      [](const Record& r) { return r.size() == 76 && r[1] == uint8_t(MediaKind::Movie); });
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, announce);
}

// Audio that reaches nobody tells its sender so once (68); the next listener
// tells it that somebody listens again (68, op 1).
TEST_F(RelayTest, AudioNobodyTakesTellsItsSenderOnceAndTheNextListenerTurnsItBack) {
  Viewer alice = join("alice", "a1", "1");
  Viewer bob = join("bob", "b1", "1");
  ASSERT_TRUE(alice.audio && bob.audio);
  auto notice = [](uint8_t op) {
    return [op](const Record& r) {
      return r.size() == 40 && r[0] == op && r[1] == uint8_t(MediaKind::MicrophoneOff);
    };
  };
  int32_t seq = 0;
  auto speak = [&] {
    auto a = DataRecord(MediaKind::Audio, "alice", ++seq, 20);
    alice.audio->Send(a.data(), a.size());
  };
  speak();
  EXPECT_TRUE(alice.audio->WaitFor(notice(MediaOp::Control), 10s)) << "nobody listens: not told";
  for (int i = 0; i < 5; ++i) speak();
  EXPECT_FALSE(alice.audio->WaitFor(notice(MediaOp::Control), 300ms)) << "told more than once";
  auto listen = MediaRecord(MediaOp::Subscribe, MediaKind::Audio, "alice");
  bob.audio->Send(listen.data(), listen.size());
  EXPECT_TRUE(alice.audio->WaitFor(notice(MediaOp::Subscribe), 10s)) << "the listener was not told of";
  speak();
  EXPECT_TRUE(bob.audio->WaitFor(
      [&](const Record& r) { return IsData(r, MediaKind::Audio) && SeqOf(r) == seq; }, 10s));
}

// Movie stream information (75/7) and announcements (75/9) reach a user of
// the sender's room, never one of another room.
TEST_F(RelayTest, MovieInformationAndAnnouncementsStayInTheSendersRoom) {
  Viewer alice = join("alice", "a1", "1"), bob = join("bob", "b1", "1"), erin = join("erin", "e1", "2");
  ASSERT_TRUE(alice.video && bob.video && erin.video);
  auto aliceScreen = MediaConnection("alice", alice.member.login.token, kFilePort, MediaKind::Screen);
  auto bobScreen = MediaConnection("bob", bob.member.login.token, kFilePort, MediaKind::Screen);
  auto erinScreen = MediaConnection("erin", erin.member.login.token, kFilePort, MediaKind::Screen);
  ASSERT_TRUE(aliceScreen && bobScreen && erinScreen);
  ASSERT_TRUE(testsupport::waitUntil(
      [&] {
        const std::string text = log();
        for (const char* name : {"alice", "bob", "erin"})
          if (text.find(std::string("注册") + name + "屏幕") == std::string::npos) return false;
        return true;
      },
      5s));
  auto record = [](uint8_t op, const std::string& to, uint8_t mark) {
    std::vector<uint8_t> r(76, 0);
    r[0] = op;
    r[1] = uint8_t(MediaKind::Movie);
    std::memcpy(r.data() + 8, "alice", 5);
    std::memcpy(r.data() + 44, to.data(), to.size());
    r[75] = mark;
    return r;
  };
  auto isMovie = [](uint8_t op, uint8_t mark) {
    return [op, mark](const Record& r) {
      return r.size() == 76 && r[0] == op && r[1] == uint8_t(MediaKind::Movie) && r[75] == mark;
    };
  };
  for (uint8_t op : {MediaOp::MovieInfo, MediaOp::MovieAnnounce}) {
    // The one to erin goes first, so it would have arrived by the time bob's does.
    const auto toErin = record(op, "erin", 1), toBob = record(op, "bob", 2);
    aliceScreen->Send(toErin.data(), toErin.size());
    aliceScreen->Send(toBob.data(), toBob.size());
    auto got = bobScreen->WaitFor(isMovie(op, 2));
    ASSERT_TRUE(got) << "op " << int(op);
    EXPECT_EQ(*got, toBob);
    EXPECT_FALSE(erinScreen->WaitFor(isMovie(op, 1), 300ms)) << "op " << int(op) << " reached another room";
  }
  // Nor is an announcement kept for a member of another room who has no
  // screen connection yet.
  Viewer dave = join("dave", "d1", "2");
  ASSERT_TRUE(dave.video);
  const auto later = record(MediaOp::MovieAnnounce, "dave", 3);
  aliceScreen->Send(later.data(), later.size());
  const auto toBob = record(MediaOp::MovieAnnounce, "bob", 4);
  aliceScreen->Send(toBob.data(), toBob.size());
  ASSERT_TRUE(bobScreen->WaitFor(isMovie(MediaOp::MovieAnnounce, 4)));
  auto daveScreen = MediaConnection("dave", dave.member.login.token, kFilePort, MediaKind::Screen);
  ASSERT_TRUE(daveScreen);
  ASSERT_TRUE(testsupport::waitUntil([&] { return log().find("注册dave屏幕") != std::string::npos; }, 5s));
  EXPECT_FALSE(daveScreen->WaitFor(isMovie(MediaOp::MovieAnnounce, 3), 300ms));
}

// The answers to a peer-to-peer request wait a bounded time for a target
// whose reading stopped: the requester hears every answer within that
// time, and what the stuck target cannot take is dropped, not queued.
TEST_F(RelayTest, PeerToPeerAnswersWaitABoundedTimeForAStuckTarget) {
  Viewer alice = join("alice", "a1", "1"), bob = join("bob", "b1", "1");
  ASSERT_TRUE(alice.video && bob.video);
  ASSERT_TRUE(subscribeAll(alice, {&bob}));  // bob's video connection is registered by now
  FilePacket request(FileOp::P2pRequest);
  std::memcpy(request.fileName, "doc.pdf", 7);
  SetName(request.roomName, "bob");
  std::memcpy(request.localAddress, "127.0.0.1", 9);
  auto isOp = [](FileOp op) {
    return [op](const Record& r) { return r.size() == 472 && r[0] == uint8_t(op); };
  };
  bob.video->PauseReading(true);
  // Each answer comes well within two waits of the server (a wait is 1 s).
  int sent = 0;
  const auto until = std::chrono::steady_clock::now() + 4s;
  while (std::chrono::steady_clock::now() < until) {
    alice.video->SendRecord(request);
    ++sent;
    ASSERT_TRUE(alice.video->WaitFor(isOp(FileOp::P2pAnswerToRequester), 2500ms))
        << "request " << sent << " waited past the bound";
  }
  bob.video->PauseReading(false);
  int delivered = 0;
  while (bob.video->WaitFor(isOp(FileOp::P2pAnswerToTarget), 1500ms)) ++delivered;
  EXPECT_GT(delivered, 0);
  EXPECT_LT(delivered, sent) << "every answer to the stuck target was queued";
  // The target reads again: a new request reaches it.
  alice.video->SendRecord(request);
  EXPECT_TRUE(bob.video->WaitFor(isOp(FileOp::P2pAnswerToTarget), 5s));
}

// The file records of a member's share connection in Room1.
struct FileClient {
  std::unique_ptr<ProtocolClient> c;
  void send(const std::vector<uint8_t>& r) { c->Send(r.data(), r.size()); }
  static FilePacket packet(FileOp op, const std::string& name) {
    FilePacket p(op);
    SetName(p.roomName, "Room1");
    std::memcpy(p.fileName, name.data(), name.size());
    return p;
  }
  std::vector<FilePacket> list() {
    FilePacket p = packet(FileOp::List, "");
    c->SendRecord(p);
    std::vector<FilePacket> entries;
    while (auto r = c->WaitFor([](const Record& x) { return x.size() >= 472 && x[0] == 26; })) {
      FilePacket e = As<FilePacket>(*r);
      if (e.state == FileState::ListEnd) return entries;
      if (e.state == FileState::ListEntry) entries.push_back(e);
    }
    ADD_FAILURE() << "no list end";
    return entries;
  }
  void requestDownload(const std::string& name) {
    FileDownloadPacket d(FileOp::Download);
    d.file = packet(FileOp::Download, name);
    SetName(d.folder, "tail");
    c->SendRecord(d);
  }
  std::optional<Record> next(std::chrono::milliseconds t = 5000ms) {
    return c->WaitFor([](const Record& x) { return x.size() >= 728 && x[0] == 28; }, t);
  }
};

TEST_F(RelayTest, UploadListDownloadCancelAndMissingFile) {
  Member alice = JoinAsMember("alice", "a1", "1");
  ASSERT_TRUE(alice.control && alice.control->WaitType(ControlType::AssignUserId));
  FileClient f{MediaConnection("alice", alice.login.token, kFilePort, MediaKind::Share)};
  ASSERT_TRUE(f.c);
  std::vector<uint8_t> content(5 * 1024 * 1024 + 123);
  uint32_t x = 7;
  for (auto& b : content) b = static_cast<uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
  FilePacket start = FileClient::packet(FileOp::Delete, "big.bin");
  f.c->SendRecord(start);
  for (size_t off = 0; off < content.size(); off += 60000) {
    FilePacket p = FileClient::packet(FileOp::UploadChunk, "big.bin");
    p.state = 1;
    std::vector<uint8_t> r(sizeof p);
    std::memcpy(r.data(), &p, sizeof p);
    r.insert(r.end(), content.begin() + off, content.begin() + std::min(content.size(), off + 60000));
    f.send(r);
  }
  // Names that are not plain are refused.
  for (const char* bad : {"../evil", ".hidden", "a/b"}) {
    FilePacket p = FileClient::packet(FileOp::UploadChunk, bad);
    p.state = 1;
    std::vector<uint8_t> r(sizeof p + 10, 1);
    std::memcpy(r.data(), &p, sizeof p);
    f.send(r);
  }
  // A name whose first byte reads as a media kind is still a file name.
  {
    FilePacket p = FileClient::packet(FileOp::UploadChunk, "Echo.txt");
    p.state = 1;
    std::vector<uint8_t> r(sizeof p + 2);
    std::memcpy(r.data(), &p, sizeof p);
    r[sizeof p] = 'h';
    r[sizeof p + 1] = 'i';
    f.send(r);
  }
  std::vector<FilePacket> entries;
  ASSERT_TRUE(testsupport::waitUntil(
      [&] {
        entries = f.list();
        std::sort(entries.begin(), entries.end(), [](const FilePacket& a, const FilePacket& b) {
          return GetName(a.fileName) < GetName(b.fileName);
        });
        return entries.size() == 2 && entries[1].fileSize == content.size();
      },
      20s, 200ms));
  EXPECT_EQ(GetName(entries[0].fileName), "Echo.txt");
  EXPECT_EQ(entries[0].fileSize, 2u);
  EXPECT_EQ(GetName(entries[1].fileName), "big.bin");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "evil"));

  f.requestDownload("big.bin");
  auto head = f.next();
  ASSERT_TRUE(head);
  EXPECT_EQ(As<FileDownloadPacket>(*head).file.state, FileState::DownloadStart);
  EXPECT_EQ(GetName(As<FileDownloadPacket>(*head).folder), "tail");
  std::vector<uint8_t> got;
  while (got.size() < content.size()) {
    auto r = f.next(10s);
    ASSERT_TRUE(r) << got.size();
    FileDownloadPacket h = As<FileDownloadPacket>(*r);
    ASSERT_EQ(h.file.state, FileState::DownloadData);
    ASSERT_EQ(h.file.fileSize, content.size());
    ASSERT_LE(r->size() - 728, 20000u);
    got.insert(got.end(), r->begin() + 728, r->end());
  }
  EXPECT_TRUE(got == content);

  // Cancelled after the first chunk: the download stops well before the end.
  f.requestDownload("big.bin");
  ASSERT_TRUE(f.next());
  ASSERT_TRUE(f.next());
  FilePacket cancel = FileClient::packet(FileOp::CancelDownload, "big.bin");
  f.c->SendRecord(cancel);
  size_t chunks = 1;
  while (f.next(1500ms)) ++chunks;
  EXPECT_LT(chunks, content.size() / 20000);

  // An offer to bob reaches his share connection.
  Member bob = JoinAsMember("bob", "b1", "1");
  ASSERT_TRUE(bob.control && bob.control->WaitType(ControlType::AssignUserId));
  FileClient bobFiles{MediaConnection("bob", bob.login.token, kFilePort, MediaKind::Share)};
  ASSERT_TRUE(bobFiles.c);
  ASSERT_TRUE(testsupport::waitUntil([&] { return log().find("注册bob共享") != std::string::npos; }, 5s));
  std::vector<uint8_t> offer(1376, 0);
  const FilePacket offerHead = FileClient::packet(FileOp::Distribute, "big.bin");
  std::memcpy(offer.data(), &offerHead, sizeof offerHead);
  const int32_t count = 31;  // more than 30: the first 30 only
  std::memcpy(offer.data() + 472, &count, sizeof count);
  std::memcpy(offer.data() + 476, "bob", 3);
  f.send(offer);
  auto notice =
      bobFiles.c->WaitFor([](const Record& r) { return r.size() >= 472 && r[0] == uint8_t(FileOp::Offer); });
  ASSERT_TRUE(notice);
  EXPECT_EQ(GetName(As<FilePacket>(*notice).fileName), "big.bin");

  f.requestDownload("nothing.bin");
  auto missing = f.next();
  ASSERT_TRUE(missing);
  EXPECT_EQ(As<FileDownloadPacket>(*missing).file.state, FileState::DownloadNotFound);
}

// Shared data (whiteboard, co-browsing, page images) names its sender at 8:
// the DIZ writes the connection's user there, whatever name the record came
// with, so no member can fill a watcher's buffers under other names.
using HardeningSharedDataRelay = RelayTest;

TEST_F(HardeningSharedDataRelay, SharedDataGoesOnUnderItsSendersNameWhateverItClaims) {
  ShareWatch w;
  ASSERT_NO_FATAL_FAILURE(watchAlicesShare(w));
  ProtocolClient* aliceShare = w.aliceShare.get();
  ProtocolClient* bobShare = w.bobShare.get();
  auto ofKind = [](MediaKind k) {
    return [k](const Record& r) { return r.size() >= 40 && r[1] == static_cast<uint8_t>(k); };
  };
  // Subscribed once a first record comes through.
  ASSERT_TRUE(testsupport::waitUntil(
      [&] {
        auto r = MediaRecord(0xFF, MediaKind::Scroll, "alice");
        r.resize(48);
        aliceShare->Send(r.data(), r.size());
        return bobShare->WaitFor(ofKind(MediaKind::Scroll), 200ms).has_value();
      },
      10s));
  bobShare->Drain();
  struct Case {
    MediaKind kind;
    uint8_t op;
    const char* claimed;
    size_t size;
  };
  const Case cases[] = {
      {MediaKind::Whiteboard, 0xFF, "bob", 80},         {MediaKind::CoBrowsing, 0xFF, "carol", 90},
      {MediaKind::Picture, 0, "bob", 76 + 10'000},      {MediaKind::Picture, 1, "carol", 76 + 5},
      {MediaKind::DocumentPage, 1, "nobody", 76 + 300}, {MediaKind::Picture, 0xFF, "", 76},
      {MediaKind::Whiteboard, 0xFF, "alice", 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("kind ") + std::to_string(static_cast<int>(c.kind)) + " as " + c.claimed);
    auto sent = MediaRecord(c.op, c.kind, c.claimed);
    sent.resize(c.size, 0x5A);
    aliceShare->Send(sent.data(), sent.size());
    auto got = bobShare->WaitFor(ofKind(c.kind));
    ASSERT_TRUE(got);
    ASSERT_EQ(got->size(), sent.size());
    EXPECT_EQ(GetName(As<MediaHeader>(*got).nameA), "alice");
    // Everything else goes on as it came.
    EXPECT_TRUE(std::equal(sent.begin(), sent.begin() + 8, got->begin()));
    EXPECT_TRUE(std::equal(sent.begin() + 38, sent.end(), got->begin() + 38));
  }
}

// Shared data (kinds 9-12) goes on only from a member who may share
// documents: in chairman control mode that is the chairman and the member
// his document switch names; without it only annotation records, and only
// while the room's annotation switch is on.
TEST_F(HardeningSharedDataRelay, OnlyFromAMemberWhoMayShareDocuments) {
  Member frank = JoinAsMember("frank", "f1", "1", 1);
  ASSERT_TRUE(frank.control && frank.control->WaitType(ControlType::AssignUserId));
  ShareWatch w;
  ASSERT_NO_FATAL_FAILURE(watchAlicesShare(w));
  auto parameters = [&](int32_t sound) {
    MeetingParametersMessage m;
    m.parameters.controlMode = 1;
    m.parameters.soundMode = sound;
    w.bob.control->Drain();
    ASSERT_TRUE(frank.control->SendRecord(m));
    ASSERT_TRUE(w.bob.control->WaitType(ControlType::MeetingParametersMessage))
        << "frank is not the chairman";
  };
  auto documents = [&](bool on) {
    ControlPacket p(ControlType::ChairmanVideoSync);
    SetName(p.nameB, "alice");
    p.p40 = Medium::Documents;
    p.p41 = on ? 1 : 0;
    w.bob.control->Drain();
    ASSERT_TRUE(frank.control->SendRecord(p));
    ASSERT_TRUE(w.bob.control->WaitType(ControlType::ChairmanVideoSync));
  };
  auto record = [](MediaKind kind, int32_t value) {
    auto r = MediaRecord(0xFF, kind, "alice");
    r.resize(120, 0x11);
    std::memcpy(r.data() + 4, &value, sizeof value);
    return r;
  };
  int32_t sent = 0;  // each record is told apart by its number at 100
  auto reachesBob = [&](MediaKind kind, int32_t value, std::chrono::milliseconds wait) {
    auto r = record(kind, value);
    const int32_t seq = ++sent;
    std::memcpy(r.data() + 100, &seq, sizeof seq);
    w.aliceShare->Send(r.data(), r.size());
    return w.bobShare
        ->WaitFor(
            [&](const Record& got) {
              return got.size() == r.size() && got[1] == uint8_t(kind) &&
                     std::equal(got.begin() + 100, got.begin() + 104, r.begin() + 100);
            },
            wait)
        .has_value();
  };
  // Free mode: bob is subscribed once a first record of alice's reaches him.
  ASSERT_TRUE(testsupport::waitUntil([&] { return reachesBob(MediaKind::Whiteboard, 0, 200ms); }, 10s));

  ASSERT_NO_FATAL_FAILURE(parameters(0));
  struct Row {
    const char* state;
    MediaKind kind;
    int32_t value;
    bool relayed;
  };
  const Row withoutTheRight[] = {
      {"no right", MediaKind::Whiteboard, 0, false},   {"no right", MediaKind::Whiteboard, 1, false},
      {"no right", MediaKind::CoBrowsing, 0, false},   {"no right", MediaKind::Picture, 0, false},
      {"no right", MediaKind::DocumentPage, 0, false},
  };
  const Row annotating[] = {
      {"annotation on", MediaKind::Whiteboard, 1, true},
      {"annotation on", MediaKind::Whiteboard, 0, false},
      {"annotation on", MediaKind::CoBrowsing, 1, false},
  };
  const Row granted[] = {
      {"switched on", MediaKind::Whiteboard, 0, true},
      {"switched on", MediaKind::CoBrowsing, 0, true},
      {"switched on", MediaKind::Picture, 0, true},
  };
  auto check = [&](const auto& rows) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.state) + ", kind " + std::to_string(int(row.kind)) + ", value " +
                   std::to_string(row.value));
      EXPECT_EQ(reachesBob(row.kind, row.value, row.relayed ? 5000ms : 400ms), row.relayed);
    }
  };
  check(withoutTheRight);
  EXPECT_NE(log().find("拒绝共享数据: 用户alice"), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(parameters(100));
  check(annotating);
  ASSERT_NO_FATAL_FAILURE(parameters(0));
  ASSERT_NO_FATAL_FAILURE(documents(true));
  check(granted);
  ASSERT_NO_FATAL_FAILURE(documents(false));
  check(withoutTheRight);
}

}  // namespace
