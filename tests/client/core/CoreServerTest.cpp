// Client cores against a real DIZ in a network namespace of this test:
// the hellos with their tokens are accepted (a subscriber gets test-mode
// video and audio through the DIZ), a refused token ends every channel,
// a frozen DIZ makes the video sender drop frames instead of queueing them,
// peer-to-peer files through the DIZ's answers, and the channels come back
// after the DIZ was frozen past the transport's 30 s silence; and the
// console probe's life.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>

#include "client/core/CoreHarness.h"
#include "client/core/DizFixture.h"
#include "common/records/VideoRecord.h"
#include "support/ProtocolClient.h"
#include "support/RelayClients.h"
#include "support/ServerProcess.h"
#include "support/TestSupport.h"

using namespace coretest;
using namespace testclient;
using relaytest::DataRecord;
using relaytest::MediaRecord;
using testsupport::waitUntil;

namespace {

const std::vector<TestUser> kUsers = {
    {"alice", "a1"}, {"bob", "b1"}, {"carol", "c1"}, {"dave", "d1", 1}, {"erin", "e1"},
};

std::vector<TestRoom> Rooms() {
  std::vector<TestRoom> rooms(1);
  rooms[0].roomId = 1;
  rooms[0].name = "Room1";
  return rooms;
}

class CoreServerTest : public DizFixture {
 protected:
  void SetUp() override { StartDiz(kUsers, Rooms()); }
};

// A viewer of the test's own: control, audio and video connections.
struct Viewer {
  Member member;
  std::string token;  // what its media hellos carry
  std::unique_ptr<ProtocolClient> audio, video, screen;
};

// A media connection of `name` that has sent its hello with its token.
std::unique_ptr<ProtocolClient> MediaOf(const std::string& name, const std::string& token, uint16_t port,
                                        MediaKind kind) {
  auto c = std::make_unique<ProtocolClient>();
  if (!c->Connect("127.0.0.1", port, 30s)) return nullptr;
  auto hello = relaytest::HelloRecord(kind, name, token);
  c->Send(hello.data(), hello.size());
  return c;
}

// Long waits: right after a pause the DIZ has a backlog to work through.
Viewer JoinViewer(const std::string& name, const std::string& password, bool screen = false) {
  Viewer v;
  const std::string token = LoginToken(name, password);
  if (token.empty()) return v;
  auto control = std::make_unique<ProtocolClient>();
  if (!control->Connect("127.0.0.1", 7210, 30s)) return v;
  control->JoinRoom("1");
  control->Register(name, token);
  if (!control->WaitType(ControlType::AssignUserId, 30s)) return v;
  v.member.control = std::move(control);
  v.token = token;
  v.audio = MediaOf(name, token, relaytest::kAudioPort, MediaKind::Audio);
  v.video = MediaOf(name, token, relaytest::kVideoPort, MediaKind::Video);
  if (screen) v.screen = MediaOf(name, token, relaytest::kFilePort, MediaKind::Screen);
  return v;
}

// Subscribes again until a record `match` accepts arrives.
std::optional<Record> SubscribeUntil(ProtocolClient& c, const std::vector<uint8_t>& subscription,
                                     const std::function<bool(const Record&)>& match,
                                     const std::function<void()>& publish = {}) {
  const auto deadline = std::chrono::steady_clock::now() + 15s;
  while (std::chrono::steady_clock::now() < deadline) {
    c.Send(subscription.data(), subscription.size());
    if (publish) publish();
    if (auto r = c.WaitFor(match, 200ms)) return r;
  }
  return std::nullopt;
}

TEST_F(CoreServerTest, HellosAreAcceptedAndTestMediaReachASubscriber) {
  ConferenceSettings s = DizSettings("alice", "");
  s.testVideo = true;
  s.videoBitrate = 200'000;
  auto alice = Join("alice", "a1", &s);
  Viewer bob = JoinViewer("bob", "b1");
  ASSERT_TRUE(bob.video && bob.audio);

  auto video = SubscribeUntil(*bob.video, MediaRecord(MediaOp::Subscribe, MediaKind::Video, "alice"),
                              [](const Record& r) { return relaytest::IsData(r, MediaKind::Video); });
  ASSERT_TRUE(video) << "the video hello with its token was not accepted";
  EXPECT_EQ(video->size(), 4040u);
  EXPECT_EQ(NameAt(*video, 8), "alice");

  const uint8_t block[40] = {1, 2, 3};
  auto audio = SubscribeUntil(
      *bob.audio, MediaRecord(MediaOp::Subscribe, MediaKind::Audio, "alice"),
      [](const Record& r) { return relaytest::IsData(r, MediaKind::Audio); },
      [&] { alice->core().SendAudioData(block, sizeof block, 0); });
  ASSERT_TRUE(audio) << "the audio hello with its token was not accepted";
  ASSERT_EQ(audio->size(), 52u);
  int32_t sender = 0;
  std::memcpy(&sender, audio->data() + 4, 4);
  EXPECT_EQ(sender, alice->core().State().OwnUserId());

  // And the other way: bob's audio reaches alice's audio interface.
  alice->core().SendAudioSubscribe("bob", "alice");
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  std::optional<Delivered> heard;
  while (!heard && std::chrono::steady_clock::now() < deadline) {
    auto data = DataRecord(MediaKind::Audio, "bob", 5, 20);
    bob.audio->Send(data.data(), data.size());
    heard = alice->audio.records.Wait([](const Delivered&) { return true; }, 200ms);
    if (!heard) alice->core().SendAudioSubscribe("bob", "alice");
  }
  ASSERT_TRUE(heard);
  EXPECT_EQ(heard->bytes.size(), 4u + 48u) << "the frame behind the 12-byte head";
}

// The DIZ turns a member's microphone off when nobody listens to it any
// more (its last listener's audio connection ends: 68; or it unsubscribes:
// 47 with the member's name), and on again with the next listener (68,
// op 1); a microphone turned off otherwise since (the user, the chairman)
// stays off. Bob's records to alice come on alice's audio connection
// after any notice the DIZ sent her before them.
TEST_F(CoreServerTest, AMicrophoneTurnedOffForWantOfListenersComesBackWithTheNextListener) {
  auto alice = Join("alice", "a1");
  Viewer bob = JoinViewer("bob", "b1");
  ASSERT_TRUE(alice && bob.audio);
  const uint8_t block[40] = {1, 2, 3};
  auto isData = [](const Record& r) { return relaytest::IsData(r, MediaKind::Audio); };
  auto speak = [&] { alice->core().SendAudioData(block, sizeof block, 0); };
  const auto listen = MediaRecord(MediaOp::Subscribe, MediaKind::Audio, "alice");
  ASSERT_TRUE(SubscribeUntil(*bob.audio, listen, isData, speak));
  // Alice hears bob: what bob sends after his subscription to her comes
  // to her after the DIZ's answer to it.
  int round = 100;
  auto bobSpeaksAndAliceHears = [&] {
    const auto data = DataRecord(MediaKind::Audio, "bob", ++round, 20);
    auto sent = [&](const Delivered& d) {
      return d.bytes.size() >= 20 && std::equal(data.end() - 20, data.end(), d.bytes.end() - 20);
    };
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      bob.audio->Send(data.data(), data.size());
      if (alice->audio.records.Wait(sent, 200ms)) return true;
      alice->core().SendAudioSubscribe("bob", "alice");
    }
    return false;
  };
  ASSERT_TRUE(bobSpeaksAndAliceHears());

  struct Step {
    const char* what;
    std::function<void()> leave;  // bob stops listening
    bool offByUser;               // alice turns her microphone off herself meanwhile
    bool onAgain;
  };
  const Step steps[] = {
      {"the listener's audio connection ends",
       [&] {
         bob.audio->Close();
         bob.audio = MediaOf("bob", bob.token, relaytest::kAudioPort, MediaKind::Audio);
       },
       false, true},
      {"the listener unsubscribes",
       [&] {
         auto off = MediaRecord(MediaOp::Unsubscribe, MediaKind::Audio, "alice");
         bob.audio->Send(off.data(), off.size());
       },
       false, true},
      {"the user turned it off meanwhile",
       [&] {
         auto off = MediaRecord(MediaOp::Unsubscribe, MediaKind::Audio, "alice");
         bob.audio->Send(off.data(), off.size());
       },
       true, false},
  };
  for (const Step& step : steps) {
    step.leave();
    ASSERT_TRUE(bob.audio) << step.what;
    ASSERT_TRUE(waitUntil([&] { return !alice->core().State().MicrophoneOn(); }, 10s)) << step.what;
    EXPECT_FALSE(alice->core().SendAudioData(block, sizeof block, 0)) << step.what;
    if (step.offByUser) alice->core().State().SetMicrophoneOn(false);
    bob.audio->Send(listen.data(), listen.size());
    ASSERT_TRUE(bobSpeaksAndAliceHears()) << step.what;
    EXPECT_EQ(alice->core().State().MicrophoneOn(), step.onAgain) << step.what;
    if (step.onAgain) {
      EXPECT_TRUE(SubscribeUntil(*bob.audio, listen, isData, speak)) << step.what;
    }
  }
}

TEST_F(CoreServerTest, ARefusedTokenClosesEveryChannelAndNothingRetries) {
  const std::string aliceToken = LoginToken("alice", "a1");
  ASSERT_FALSE(LoginToken("bob", "b1").empty());
  CoreHarness h;
  h.Connect(DizSettings("bob", aliceToken));  // another user's token
  ASSERT_TRUE(h.effects.lines.Wait("refused 服务器拒绝了本次登记，请重新登录"));
  EXPECT_TRUE(h.core().RegistrationRefused());
  for (const char* line : {"pane 162 控制信息:未连接", "pane 164 音频通信:未连接", "pane 163 视频通信:未连接",
                           "screen 屏幕通信:未连接"})
    EXPECT_TRUE(h.effects.lines.Wait(line)) << line;
  // Past a reconnect tick nothing has tried again.
  EXPECT_FALSE(waitUntil(
      [&] {
        return h.core().ReconnectsStarted(Channel::Audio) + h.core().ReconnectsStarted(Channel::Video) +
                   h.core().ReconnectsStarted(Channel::Screen) >
               0;
      },
      3s));
  for (uint32_t id = 1234; id <= 1238; ++id) EXPECT_FALSE(h.window().IsTimerActive(id)) << id;
  EXPECT_EQ(h.effects.lines.CountPrefix("pane 162 控制信息:已连接"), 1u);
  EXPECT_EQ(h.handlers.control.Size(), 0u);
}

// What the video sender puts on the wire is the record of the common
// builder: the camera's frame behind the header the tests' publishers use.
TEST_F(CoreServerTest, TheVideoSenderSendsTheCommonVideoRecord) {
  auto alice = Join("alice", "a1");
  alice->camera.SetEncodedBytes(300);
  alice->core().State().SetCameraOn(true);
  Viewer bob = JoinViewer("bob", "b1");
  ASSERT_TRUE(bob.video);
  auto first = SubscribeUntil(*bob.video, MediaRecord(MediaOp::Subscribe, MediaKind::Video, "alice"),
                              [](const Record& r) { return relaytest::IsData(r, MediaKind::Video); });
  ASSERT_TRUE(first);
  const auto v = ReadVideoRecord(*first);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->publisher, "alice");
  EXPECT_EQ(v->payload.size(), 300u);
  EXPECT_EQ(*first,
            MakeVideoRecord("alice", v->sequence, v->keyFrame != 0, v->payload, 640, VideoCodecTag::H264));
}

TEST_F(CoreServerTest, FrozenDizMakesTheVideoSenderDropFramesAndQueueNone) {
  ConferenceSettings s = DizSettings("alice", "");
  s.videoFps = 25;
  auto alice = Join("alice", "a1", &s);
  alice->camera.SetEncodedBytes(5000);
  alice->core().State().SetCameraOn(true);
  Viewer bob = JoinViewer("bob", "b1");
  ASSERT_TRUE(bob.video);
  auto first = SubscribeUntil(*bob.video, MediaRecord(MediaOp::Subscribe, MediaKind::Video, "alice"),
                              [](const Record& r) { return relaytest::IsData(r, MediaKind::Video); });
  ASSERT_TRUE(first);

  ASSERT_TRUE(server.Signal(SIGSTOP));
  const uint64_t copies = alice->camera.copies.load(), encodes = alice->camera.encodes.load();
  uint32_t maxQueued = 0;
  const auto until = std::chrono::steady_clock::now() + 2s;
  while (std::chrono::steady_clock::now() < until) {
    maxQueued = std::max(maxQueued, alice->core().VideoQueuedDatagrams());
    std::this_thread::sleep_for(5ms);
  }
  const uint64_t sentFrozen = alice->camera.encodes.load() - encodes;
  const uint64_t periods = alice->camera.copies.load() - copies;
  ASSERT_TRUE(server.Signal(SIGCONT));
  // At most one frame's datagrams ever wait; the frames the frozen link
  // cannot take are dropped, not queued.
  EXPECT_LE(maxQueued, 5u);
  EXPECT_LE(sentFrozen, 14u) << "of " << periods << " periods";
  bob.video->Drain();
  auto after =
      bob.video->WaitFor([](const Record& r) { return relaytest::IsData(r, MediaKind::Video); }, 10s);
  ASSERT_TRUE(after) << "video flows again";
  EXPECT_GT(relaytest::SeqOf(*after), relaytest::SeqOf(*first));
}

TEST_F(CoreServerTest, PeerToPeerFilesThroughTheDizAnswers) {
  struct Case {
    const char* offering;
    const char* receiving;
    bool accept;
  };
  for (const Case c : {Case{"alice", "bob", false}, Case{"carol", "erin", true}}) {
    SCOPED_TRACE(c.accept ? "accepted" : "refused");
    const std::string pw1 = std::string(1, c.offering[0]) + "1", pw2 = std::string(1, c.receiving[0]) + "1";
    auto from = Join(c.offering, pw1);
    auto to = Join(c.receiving, pw2);
    // The DIZ answers only once it knows the target's video connection.
    ASSERT_TRUE(WaitLogged(std::string("注册") + c.receiving + "视频"));
    testsupport::TempDir save;
    to->effects.answer = c.accept;
    to->effects.folder = save.path().string();
    FilePacket request(FileOp::P2pRequest);
    SetNameUtf8(request.fileName, "报告.doc");
    SetNameUtf8(request.roomName, c.receiving);
    std::memcpy(request.localAddress, "127.0.0.1", 9);
    ASSERT_TRUE(from->core().SendRecord(ConferenceCore::Link::Video, Bytes(request)));
    ASSERT_TRUE(to->effects.lines.Wait("ask 是否同意接收报告.doc"));
    auto answer = from->handlers.file.Wait([](const Delivered& d) { return d.from == FileChannel::Peer; });
    ASSERT_TRUE(answer) << "the peer connection did not come up";
    ASSERT_EQ(answer->bytes.size(), 472u);
    EXPECT_EQ(At(answer->bytes, 0), static_cast<uint8_t>(FileOp::P2pAnswer));
    EXPECT_EQ(At(answer->bytes, 316), c.accept ? 1 : 0);
    EXPECT_EQ(to->effects.lines.Has("folder"), c.accept);
    FilePacket head(FileOp::P2pData);
    SetNameUtf8(head.fileName, "报告.doc");
    Blob file(100'000);
    for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i * 31);
    head.fileSize = file.size();
    if (!c.accept) {
      // The refusing side closes the connection: nothing more goes over it.
      EXPECT_TRUE(waitUntil([&] { return !from->core().SendPeerMessage(Bytes(head)); }, 10s));
      EXPECT_TRUE(std::filesystem::is_empty(save.path()));
      continue;
    }
    // The head, then the data in two chunks.
    ASSERT_TRUE(from->core().SendPeerMessage(Bytes(head)));
    head.state = 1;
    for (size_t at : {size_t{0}, size_t{60'000}}) {
      const size_t n = at == 0 ? 60'000 : file.size() - at;
      ASSERT_TRUE(from->core().SendPeerMessage(WithPayload(head, {file.data() + at, n})));
    }
    const std::string saved = (save.path() / "报告.doc").string();
    ASSERT_TRUE(to->effects.lines.Wait("system 文件已接收：报告.doc  保存到：" + saved));
    EXPECT_EQ(testsupport::readFile(saved), std::string(file.begin(), file.end()));
  }
}

// The DIZ and the cores wait 5 s instead of 30 for a silent peer.
class CoreServerSilenceTest : public CoreServerTest {
 protected:
  void SetUp() override {
    ::setenv("WIRELAY_SILENCE_MS", "5000", 1);  // before the DIZ and any thread start
    CoreServerTest::SetUp();
  }
};

// The DIZ frozen past the transport's silence and resumed: every channel of
// a member and of the chairman comes back, registers again with the same
// token and subscribes again; audio and screen of a member who arrives
// after the pause flow to the member, and the chairman's synchronisations
// reach that member.
TEST_F(CoreServerSilenceTest, ChannelsComeBackAfterTheDizWasFrozenPastTheSilence) {
  auto alice = Join("alice", "a1");
  auto dave = Join("dave", "d1", nullptr, 1);
  for (auto* h : {alice.get(), dave.get()}) {
    MeetingState& s = h->core().State();
    s.AddSubscription(Subscription::Audio, "carol");
    s.AddSubscription(Subscription::Screen, "carol");
    s.AddSubscription(Subscription::Share, "carol");
  }

  ASSERT_TRUE(server.Signal(SIGSTOP));
  for (auto* h : {alice.get(), dave.get()})
    for (const char* line : {"pane 162 控制信息:未连接", "pane 164 音频通信:未连接",
                             "pane 163 视频通信:未连接", "screen 屏幕通信:未连接"})
      ASSERT_TRUE(h->effects.lines.Wait(line, 45s)) << line;
  ASSERT_TRUE(server.Signal(SIGCONT));

  Viewer carol = JoinViewer("carol", "c1", true);
  ASSERT_TRUE(carol.audio && carol.screen);
  for (auto* h : {alice.get(), dave.get()}) {
    auto again = h->handlers.control.Wait(IsAssign, 30s);
    EXPECT_TRUE(again) << "registered again with the same token";
    EXPECT_FALSE(h->core().RegistrationRefused());
    for (const char* prefix :
         {"pane 164 音频通信:已连接", "pane 163 视频通信:已连接", "screen 屏幕通信:已连接"})
      EXPECT_TRUE(waitUntil([&] { return h->effects.lines.CountPrefix(prefix) == 2; }, 30s)) << prefix;
  }

  // The member subscribed again: carol's audio and screen reach her.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  std::optional<Delivered> heard, seen;
  while ((!heard || !seen) && std::chrono::steady_clock::now() < deadline) {
    auto a = DataRecord(MediaKind::Audio, "carol", 1, 20);
    auto v = DataRecord(MediaKind::Screen, "carol", 1, 30);
    carol.audio->Send(a.data(), a.size());
    carol.screen->Send(v.data(), v.size());
    if (!heard) heard = alice->audio.records.Wait([](const Delivered&) { return true; }, 100ms);
    if (!seen)
      seen = alice->handlers.file.Wait(
          [](const Delivered& d) {
            return d.from == FileChannel::Screen && IsMedia(d.bytes, 3, MediaKind::Screen);
          },
          100ms);
  }
  EXPECT_TRUE(heard) << "audio flows again";
  EXPECT_TRUE(seen) << "screen flows again";

  // The chairman synchronised carol's audio, screen and documents instead.
  std::set<int> media;
  while (media.size() < 3) {
    auto r = carol.member.control->WaitType(ControlType::ChairmanVideoSync, 15s);
    if (!r) break;
    EXPECT_EQ(NameAt(*r, 44), "carol");
    media.insert(At(*r, 40));
  }
  EXPECT_EQ(media, (std::set<int>{Medium::Audio, Medium::Documents, Medium::Screen}));
}

TEST_F(CoreServerTest, ProbeJoinsPrintsWhatItReceivesAndEndsOnSigterm) {
  Probe probe(dir.path(), {"--user", "alice", "--password", "a1", "--room", "1"});
  ASSERT_TRUE(probe.Started());
  for (const char* line : {"step 3", "step 1", "step 2", "control 107 AssignUserId"})
    ASSERT_TRUE(probe.WaitOutput(line)) << line << "\n" << probe.Out() << probe.Err();
  // A member with test video: the probe subscribes on a command line and
  // prints the records it receives.
  ConferenceSettings s = DizSettings("bob", "");
  s.testVideo = true;
  auto bob = Join("bob", "b1", &s);
  EXPECT_TRUE(probe.WaitOutput("control 106 UserLoggedIn"));
  // The DIZ takes a subscription only to a video connection it knows.
  ASSERT_TRUE(WaitLogged("注册bob视频"));
  probe.Write("subscribe video bob\n");
  ASSERT_TRUE(probe.WaitOutput("sent subscribe video bob"));
  EXPECT_TRUE(probe.WaitOutput("video 3 1 4040 bob")) << probe.Out();
  probe.Signal(SIGTERM);
  EXPECT_EQ(probe.WaitExit(10s), 0);
  EXPECT_NE(probe.Out().find("ended"), std::string::npos);
}

TEST_F(CoreServerTest, ProbeEndsWithTheReasonOfARefusal) {
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* reason;
  };
  const Case cases[] = {
      {{"--user", "alice", "--password", "wrong"}, 2, "密码错误"},
      {{"--user", "alice", "--password", "a1", "--room", "7"}, 3, "admission refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    Probe probe(dir.path(), c.args);
    ASSERT_TRUE(probe.Started());
    EXPECT_EQ(probe.WaitExit(20s), c.code);
    EXPECT_NE(probe.Err().find(c.reason), std::string::npos) << probe.Err();
  }
  // The end of the input ends a probe that joined, with code 0.
  Probe joined(dir.path(), {"--user", "bob", "--password", "b1"});
  ASSERT_TRUE(joined.WaitOutput("step 3"));
  joined.Write("quit\n");
  EXPECT_EQ(joined.WaitExit(10s), 0);
}

}  // namespace
