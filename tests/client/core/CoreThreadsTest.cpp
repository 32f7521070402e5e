// The video send thread's test mode and bit budget, a peer question that
// the user refuses, and the shut-down while threads wait on a stalled
// send, a 5 s reconnect wait, an unanswered question and a control record
// the busy window thread has not taken yet.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "client/core/CoreHarness.h"
#include "support/TestSupport.h"
#include "transport/CZqNetwork.h"
#include "transport/CZqNetwork_U.h"

using namespace coretest;
using testsupport::waitUntil;

namespace {

bool IsVideoData(const scripted::Record& r) { return IsMedia(r, MediaOp::Data, MediaKind::Video); }

// The core's channels are up and every port has taken its connection (so
// that what a port sends reaches the core).
void WaitConnected(CoreHarness& h, ScriptedPorts& diz) {
  for (const char* line : {"step 1", "step 2", "step 3", "system 屏幕信道已经连接"})
    ASSERT_TRUE(h.effects.lines.Wait(line)) << line;
  for (auto* port : {&diz.control, &diz.audio, &diz.video, &diz.file}) ASSERT_TRUE(port->WaitAccepted(1));
}

TEST(CoreVideoSend, TestModeSendsBitRateOverFiftyBytesEveryPeriod) {
  ScriptedPorts diz;
  CoreHarness h;
  ConferenceSettings s = diz.Settings();
  s.testVideo = true;
  s.videoBitrate = 200'000;
  s.videoFps = 25;
  h.Connect(s);
  WaitConnected(h, diz);
  diz.video.Drain();
  // Records sent before the drain may still be on their way, and a sender
  // held up by a busy machine catches up with a few at once: the pace is
  // judged over sixteen records, fifteen periods of 40 ms.
  std::vector<std::chrono::steady_clock::time_point> arrivals;
  for (int i = 0; i < 16; ++i) {
    auto r = diz.video.WaitReceived(IsVideoData);
    ASSERT_TRUE(r);
    arrivals.push_back(std::chrono::steady_clock::now());
    ASSERT_EQ(r->size(), 4040u);
    EXPECT_EQ(At(*r, 2), 0xFF);
    EXPECT_EQ(At(*r, 3), 0x01);
    EXPECT_EQ(At(*r, 4), 0) << "the test mode does not advance the sequence";
    EXPECT_EQ(NameAt(*r, 8), "张三");
    EXPECT_TRUE(std::all_of(r->begin() + 40, r->end(), [](uint8_t b) { return b == 0x01; }));
  }
  // One record a period, not a flood: at least half the periods have passed.
  EXPECT_GE(arrivals[15] - arrivals[0], 300ms);
  EXPECT_EQ(h.camera.copies.load(), 0u) << "the test mode takes no camera frames";
}

// With limiting on, a frame goes out only while the bits sent since the
// statistics tick stay within the bit rate (200,000: 25,000 bytes).
TEST(CoreVideoSend, BudgetDropsFramesUntilTheStatisticsTick) {
  struct Case {
    size_t encoded;  // the record is 40 bytes more
    uint64_t frames;
  };
  for (const Case c : {Case{24'961, 1}, Case{12'460, 3}}) {
    SCOPED_TRACE(c.encoded);
    ScriptedPorts diz;
    CoreHarness h;
    h.passTimers = {1};  // the test ticks the statistics itself
    h.camera.SetEncodedBytes(c.encoded);
    h.core().State().SetCameraOn(true);
    ConferenceSettings s = diz.Settings();
    s.limitVideoBandwidth = true;
    s.videoBitrate = 200'000;
    s.videoFps = 50;
    h.Connect(s);
    WaitConnected(h, diz);
    ASSERT_TRUE(waitUntil([&] { return h.camera.encodes.load() >= c.frames; }, 5s));
    const uint64_t copies = h.camera.copies.load();
    ASSERT_TRUE(waitUntil([&] { return h.camera.copies.load() >= copies + 10; }, 5s));
    EXPECT_EQ(h.camera.encodes.load(), c.frames) << "frames over the budget are dropped before encoding";
    h.OnWindow([&] { h.core().OnTimer(ConferenceCore::kVideoStatsTimer); });
    ASSERT_TRUE(h.effects.lines.WaitPrefix("pane 166 视频发送"));
    EXPECT_TRUE(waitUntil([&] { return h.camera.encodes.load() > c.frames; }, 5s));
    for (uint64_t i = 0; i < c.frames + 1; ++i) {
      auto r = diz.video.WaitReceived(IsVideoData);
      ASSERT_TRUE(r);
      EXPECT_EQ(r->size(), c.encoded + 40);
      EXPECT_EQ(At(*r, 2), VideoCodecTag::H264);
      EXPECT_EQ(At(*r, 3), i == 0 ? 1 : 0) << "key frame flag";
      EXPECT_EQ(At(*r, 4), i + 1) << "sequence";
      EXPECT_EQ(At(*r, 38), ResolutionCode(640));
    }
  }
}

// A camera whose pictures come with jitter: under the cap each picture is
// taken once as it comes, none twice and none left out; a camera faster than
// the cap is thinned to it, still never giving a picture twice. A picture
// taken while the link still holds a datagram is dropped (a loaded machine
// acknowledges late), so what is sent is checked as a part of what was
// taken, in order and without repeats.
TEST(CoreVideoSend, EachCameraPictureGoesOutOnceAsItComes) {
  struct Case {
    const char* what;
    int fps;         // the cap
    int intervalMs;  // the camera's mean interval
    int jitterMs;    // each picture up to this much early or late
    int pictures;
    bool all;  // every picture taken
  };
  const Case cases[] = {
      {"well under the cap", 30, 50, 15, 24, true},
      {"just under the cap", 30, 36, 3, 40, true},
      {"twice the cap", 15, 33, 2, 60, false},
  };
  const auto increasing = [](const std::vector<uint64_t>& v) {
    return std::adjacent_find(v.begin(), v.end(), std::greater_equal<>()) == v.end();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPorts diz;
    CoreHarness h;
    h.camera.PaceByDeliver();
    h.camera.SetEncodedBytes(300);
    h.core().State().SetCameraOn(true);
    ConferenceSettings s = diz.Settings();
    s.videoFps = c.fps;
    h.Connect(s);
    WaitConnected(h, diz);
    // A first picture shows the thread waiting for pictures.
    h.camera.Deliver();
    ASSERT_TRUE(waitUntil([&] { return h.camera.encodes.load() == 1; }, 5s));
    std::mt19937 random(7);
    std::uniform_int_distribution<int> jitter(-c.jitterMs, c.jitterMs);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 1; i <= c.pictures; ++i) {
      std::this_thread::sleep_until(start + std::chrono::milliseconds(i * c.intervalMs + jitter(random)));
      h.camera.Deliver();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const uint64_t last = c.pictures + 1;
    // The last picture is taken at once when it is due; a thinned one may
    // have been left out.
    waitUntil([&] { return h.camera.Taken().back() == last; }, c.all ? 5s : 200ms);
    const std::vector<uint64_t> taken = h.camera.Taken();
    if (c.all) {
      std::vector<uint64_t> expected;
      for (uint64_t n = 1; n <= last; ++n) expected.push_back(n);
      EXPECT_EQ(taken, expected);
    } else {
      EXPECT_TRUE(increasing(taken)) << "a picture taken twice, or out of order";
      EXPECT_LE(taken.size(), size_t(seconds * c.fps) + 3) << "held to the cap";
      EXPECT_GE(taken.size(), size_t(seconds * c.fps / 2)) << "but not far below it";
    }
    waitUntil([&] { return h.camera.encodes.load() >= taken.size(); }, 2s);
    const std::vector<uint64_t> sent = h.camera.Encoded();
    EXPECT_TRUE(increasing(sent)) << "a picture sent twice";
    EXPECT_TRUE(std::includes(taken.begin(), taken.end(), sent.begin(), sent.end()));
    EXPECT_GE(sent.size(), taken.size() / 2);
    for (size_t i = 0; i < sent.size(); ++i) ASSERT_TRUE(diz.video.WaitReceived(IsVideoData)) << i;
  }
}

// An offer from a peer: the DIZ's answer on the video connection tells the
// peer's address and the connection id; the receiving member is asked.
class PeerOffer {
 public:
  // 40: a peer offers this member a file; 39: the answer to this member's
  // own request to send one.
  explicit PeerOffer(ScriptedPorts& diz, FileOp op = FileOp::P2pAnswerToTarget) {
    sockaddr_in local{};
    CZqNetwork::IPPort2Addr("127.0.0.1", 0, &local);
    m_net.Init(&local);
    m_net.Listen(1);
    sockaddr_in bound{};
    m_net.LocalAddr(&bound);
    FilePacket offer(op);
    SetNameUtf8(offer.fileName, "报告.doc");
    SetPeerAddress(offer, PeerAddress{0x7F000001, ntohs(bound.sin_port)});
    offer.connectionId = 0x1234;
    sent = diz.video.Send(scripted::Image(offer));
  }
  ~PeerOffer() { m_net.Quit(); }
  bool sent = false;
  // The member's connection and its first message (the answer).
  std::optional<Blob> Answer(std::chrono::milliseconds timeout = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    CZqNetwork_U_Stuff batch;
    while (std::chrono::steady_clock::now() < deadline) {
      uint32_t n = 0;
      CZqNetwork_U_Socket** got = m_net.Accepts(n);
      if (n) m_peer = got[0];
      if (m_peer) {
        // The batch that came with a close still holds what came before it:
        // a member that refused closes right after its answer is through.
        const bool open = m_peer->Recv(&batch, 0) != 0;
        uint32_t count = 0;
        CZqNetwork_U_Dg** dgs = batch.Dgs(count);
        for (uint32_t i = 0; i < count; ++i) {
          m_message.insert(m_message.end(), dgs[i]->Payload(), dgs[i]->Payload() + dgs[i]->PayloadLen());
          if (dgs[i]->Last() == 1) return m_message;
        }
        if (!open) return std::nullopt;
      }
      std::this_thread::sleep_for(2ms);
    }
    return std::nullopt;
  }
  // The member connected within `timeout`.
  bool Connected(std::chrono::milliseconds timeout) {
    return waitUntil(
        [&] {
          uint32_t n = 0;
          CZqNetwork_U_Socket** got = m_net.Accepts(n);
          if (n) m_peer = got[0];
          return m_peer != nullptr;
        },
        timeout);
  }
  // The member closed its connection within `timeout`.
  bool Closed(std::chrono::milliseconds timeout) {
    CZqNetwork_U_Stuff batch;
    const bool closed = waitUntil([&] { return m_peer && m_peer->Recv(&batch, 0) == 0; }, timeout);
    batch.Free();
    return closed;
  }

 private:
  CZqNetwork_U m_net;
  CZqNetwork_U_Socket* m_peer = nullptr;
  Blob m_message;
};

TEST(CorePeerFiles, ARefusedOfferIsAnsweredWithoutAskingForAFolder) {
  ScriptedPorts diz;
  CoreHarness h;
  h.effects.answer = false;
  h.Connect(diz.Settings());
  WaitConnected(h, diz);
  PeerOffer offer(diz);
  ASSERT_TRUE(offer.sent);
  ASSERT_TRUE(h.effects.lines.Wait("ask 是否同意接收报告.doc"));
  auto answer = offer.Answer();
  ASSERT_TRUE(answer);
  ASSERT_EQ(answer->size(), 472u);
  EXPECT_EQ(At(*answer, 0), static_cast<uint8_t>(FileOp::P2pAnswer));
  EXPECT_EQ(At(*answer, 316), 0);
  EXPECT_FALSE(h.effects.lines.Has("folder"));
  // Nothing is received after a refusal: the connection closes.
  EXPECT_TRUE(offer.Closed(10s));
}

// The answer to a request to send (39) opens a connection only when this
// member asked, once per request.
TEST(HardeningPeerFiles, AnUnaskedAnswerToSendConnectsNowhere) {
  ScriptedPorts diz;
  CoreHarness h;
  h.Connect(diz.Settings());
  WaitConnected(h, diz);
  {
    PeerOffer unasked(diz, FileOp::P2pAnswerToRequester);
    ASSERT_TRUE(unasked.sent);
    EXPECT_FALSE(unasked.Connected(1500ms));
  }
  FilePacket request(FileOp::P2pRequest);
  SetNameUtf8(request.fileName, "报告.doc");
  SetNameUtf8(request.roomName, "bob");
  ASSERT_TRUE(h.core().SendRecord(ConferenceCore::Link::Video, Bytes(request)));
  {
    PeerOffer asked(diz, FileOp::P2pAnswerToRequester);
    ASSERT_TRUE(asked.sent);
    EXPECT_TRUE(asked.Connected(10s));
  }
  PeerOffer again(diz, FileOp::P2pAnswerToRequester);
  ASSERT_TRUE(again.sent);
  EXPECT_FALSE(again.Connected(1500ms)) << "one request, one connection";
}

TEST(CoreShutdown, EndsWithinTwoSecondsWhateverTheThreadsWaitOn) {
  ScriptedPorts diz;
  auto h = std::make_unique<CoreHarness>();
  h->effects.answer = std::nullopt;  // the question stays open
  h->Connect(diz.Settings());
  WaitConnected(*h, diz);

  // A reconnect thread in its 5 s wait before the re-subscriptions.
  diz.audio.CloseConnection();
  ASSERT_TRUE(h->effects.lines.Wait("system 5秒后重新恢复音频数据"));
  // A peer thread waiting for the user's answer.
  PeerOffer offer(diz);
  ASSERT_TRUE(offer.sent);
  ASSERT_TRUE(h->effects.lines.Wait("ask 是否同意接收报告.doc"));
  // A send stalled on a full window: the screen port reads nothing.
  diz.file.SetReading(false);
  std::atomic<bool> sendReturned{false};
  std::thread sender([&] {
    h->core().SendDataRelay(Blob(400'000, 1));
    sendReturned = true;
  });
  // A control record for the window thread while it is busy: the control
  // thread waits in its hand-off when the shut-down starts there.
  std::chrono::steady_clock::duration took{};
  h->OnWindow([&] {
    ControlPacket chat(ControlType::ChatText);
    ASSERT_TRUE(diz.control.Send(scripted::Image(chat)));
    ASSERT_TRUE(waitUntil([&] { return h->window().HasPending(); }, 5s));
    const auto start = std::chrono::steady_clock::now();
    h->core().Shutdown();
    took = std::chrono::steady_clock::now() - start;
  });
  EXPECT_LT(took, 2s);
  EXPECT_TRUE(waitUntil([&] { return sendReturned.load(); }, 2s));
  sender.join();
  EXPECT_EQ(h->handlers.control.Size(), 0u) << "the hand-off was cancelled";
  h.reset();
}

}  // namespace
