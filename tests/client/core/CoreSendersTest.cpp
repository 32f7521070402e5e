// Each sender's bytes as a scripted DIZ port receives them, and the
// senders' limits: chunked images, the 2 MB and 500 kB bounds, the audio
// frame limit, the own-name subscription, the panes byte and the
// chairman-only senders.
#include <gtest/gtest.h>

#include <cstring>

#include "client/core/CoreHarness.h"
#include "support/TestSupport.h"

using namespace coretest;

namespace {

enum class Port { Control, Audio, Video, File };

struct Field {
  size_t offset;
  uint8_t value;
};
struct Name {
  size_t offset;
  std::string text;
};

struct SenderCase {
  const char* name;
  std::function<bool(ConferenceCore&)> send;
  Port port;
  size_t size;
  std::vector<Field> bytes;
  std::vector<Name> names;
};

class CoreSenders : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(diz.Bound());
    h.Connect(diz.Settings("张三"));
    ASSERT_TRUE(h.effects.lines.Wait("step 3"));
    ASSERT_TRUE(h.effects.lines.Wait("step 1"));
    ASSERT_TRUE(h.effects.lines.Wait("step 2"));
    ASSERT_TRUE(h.effects.lines.Wait("system 屏幕信道已经连接"));
    // The registration and the hellos are not what these tests look at.
    ASSERT_TRUE(diz.control.WaitReceived([](auto& r) { return IsControl(r, ControlType::ControlRegister); }));
    ASSERT_TRUE(diz.file.WaitReceived([](auto& r) { return IsMedia(r, MediaOp::Hello, MediaKind::Screen); }));
    for (auto* p : {&diz.audio, &diz.video}) ASSERT_TRUE(p->WaitReceived([](auto&) { return true; }));
    for (auto* p : {&diz.control, &diz.audio, &diz.video, &diz.file}) p->Drain();
    MeetingState& s = h.core().State();
    s.SetOwnUserId(9);
    s.SetVideoWindowCursor(2);
    s.SetNextVideoWindowSlot(4);
  }
  scripted::ScriptedDiz& PortOf(Port p) {
    switch (p) {
      case Port::Control:
        return diz.control;
      case Port::Audio:
        return diz.audio;
      case Port::Video:
        return diz.video;
      case Port::File:
        break;
    }
    return diz.file;
  }
  std::optional<scripted::Record> Next(Port p, std::chrono::milliseconds timeout = 5s) {
    return PortOf(p).WaitReceived([](auto&) { return true; }, timeout);
  }
  // Nothing reached the port before the next record `sentinel` sends.
  void ExpectNothingBefore(Port p, const std::function<bool(ConferenceCore&)>& sentinel,
                           size_t sentinelSize) {
    ASSERT_TRUE(sentinel(h.core()));
    auto r = Next(p);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->size(), sentinelSize);
  }

  ScriptedPorts diz;
  CoreHarness h;
};

TEST_F(CoreSenders, EachSenderPutsItsRecordOnItsConnection) {
  h.core().State().SetChairmanFlag(true);
  std::array<uint8_t, 81> info{};
  info.fill(0x11);
  info[80] = 0x22;
  const uint8_t audio[100] = {7};
  const uint8_t relay[10] = {1, 2, 3};
  const uint8_t tile[10] = {9};
  const std::vector<SenderCase> cases = {
      {"ViewSync",
       [](auto& c) { return c.SendViewSync(4); },
       Port::Control,
       76,
       {{0, 0xFF}, {1, 21}, {40, 4}, {2, 11}},
       {{44, "张三"}}},
      {"ViewSyncTo",
       [](auto& c) { return c.SendViewSyncTo(2, "李四"); },
       Port::Control,
       76,
       {{1, 21}, {40, 2}, {43, 123}, {2, 11}},
       {{8, "李四"}, {44, "张三"}}},
      {"ViewSync of all panes",
       [](auto& c) { return c.SendViewSync(125); },
       Port::Control,
       76,
       {{1, 21}, {40, 125}, {2, 1}},
       {}},
      {"UserStateUpdate",
       [](auto& c) { return c.SendUserStateUpdate("乙", "甲", 1, 0); },
       Port::Control,
       76,
       {{1, 66}, {4, 9}, {42, 3}, {40, 0}, {41, 1}},
       {{8, "甲"}, {44, "乙"}}},
      {"ResetRemoteVideos",
       [](auto& c) { return c.SendResetRemoteVideos(); },
       Port::Control,
       76,
       {{1, 93}, {42, 3}},
       {{44, "张三"}}},
      {"MediaSendSwitch",
       [](auto& c) { return c.SendMediaSendSwitch("李四", 2, 1); },
       Port::Control,
       76,
       {{1, 8}, {42, 3}, {40, 2}, {41, 1}},
       {{44, "李四"}}},
      {"RemoveUser",
       [](auto& c) { return c.SendRemoveUser("李四"); },
       Port::Control,
       76,
       {{1, 22}, {42, 0}},
       {{44, "李四"}}},
      {"NewcomerVideoState",
       [](auto& c) { return c.SendNewcomerVideoState("李四", "王五", 1, 1); },
       Port::Control,
       76,
       {{0, 0}, {1, 7}, {42, 3}, {40, 1}, {41, 1}, {43, 1}},
       {{8, "王五"}, {44, "李四"}}},
      {"NewcomerMediaState",
       [](auto& c) { return c.SendNewcomerMediaState("李四", "王五", 2, 1, 255); },
       Port::Control,
       76,
       {{0, 0}, {1, 7}, {2, 1}, {40, 2}, {41, 1}, {43, 255}},
       {{8, "王五"}, {44, "李四"}}},
      {"RemotePtzCommand",
       [](auto& c) { return c.SendRemotePtzCommand("李四", 5, 2); },
       Port::Control,
       76,
       {{1, 25}, {42, 3}, {43, 5}, {41, 2}, {40, 0}},
       {{44, "李四"}}},
      {"RemotePtzCommand4",
       [](auto& c) { return c.SendRemotePtzCommand4("李四", 5, 2, 7); },
       Port::Control,
       76,
       {{1, 25}, {43, 5}, {41, 2}, {40, 7}},
       {{44, "李四"}}},
      {"VideoSlotSync",
       [](auto& c) { return c.SendVideoSlotSync("李四"); },
       Port::Control,
       76,
       {{1, 5}, {2, 1}, {42, 3}, {40, 2}, {41, 1}, {43, 4}},
       {{8, "张三"}, {44, "李四"}}},
      {"VideoSlotSync closing",
       [](auto& c) { return c.SendVideoSlotSync("关闭视频"); },
       Port::Control,
       76,
       {{1, 5}, {41, 0}},
       {{44, "关闭视频"}}},
      {"SubtitleControl",
       [](auto& c) { return c.SendSubtitleControl(2, "李四", 1); },
       Port::Control,
       76,
       {{1, 23}, {42, 3}, {41, 1}, {43, 2}},
       {{8, "张三"}, {44, "李四"}}},
      {"ChairmanReply",
       [](auto& c) { return c.SendChairmanReply("李四", 1); },
       Port::Control,
       76,
       {{1, 18}, {42, 3}, {41, 1}},
       {{44, "李四"}}},
      {"SpeakReply",
       [](auto& c) { return c.SendSpeakReply("李四"); },
       Port::Control,
       76,
       {{1, 16}, {42, 3}},
       {{44, "李四"}}},
      {"ChairmanVideoSync",
       [](auto& c) { return c.SendChairmanVideoSync("李四", 1, 1); },
       Port::Control,
       76,
       {{1, 6}, {2, 1}, {42, 3}, {40, 1}, {41, 1}, {43, 2}},
       {{44, "李四"}}},
      {"OwnVideoRequest",
       [](auto& c) { return c.SendOwnVideoRequest("李四", "王五", 1); },
       Port::Control,
       76,
       {{1, 91}, {42, 3}, {41, 1}},
       {{8, "李四"}, {44, "王五"}}},
      {"AudioData",
       [&](auto& c) { return c.SendAudioData(audio, sizeof audio, 1); },
       Port::Audio,
       112,
       {{0, 3}, {1, 4}, {4, 9}, {8, 1}, {12, 7}},
       {}},
      {"AudioUnsubscribe",
       [](auto& c) { return c.SendAudioUnsubscribe("李四"); },
       Port::Audio,
       40,
       {{0, 2}, {1, 4}},
       {{8, "李四"}}},
      {"AudioStop",
       [](auto& c) { return c.SendAudioStop("李四"); },
       Port::Audio,
       40,
       {{0, 8}, {1, 4}},
       {{8, "李四"}}},
      {"AudioSubscribe",
       [](auto& c) { return c.SendAudioSubscribe("李四", "张三"); },
       Port::Audio,
       40,
       {{0, 1}, {1, 4}},
       {{8, "李四"}}},
      {"AudioStart",
       [](auto& c) { return c.SendAudioStart("李四"); },
       Port::Audio,
       40,
       {{0, 7}, {1, 4}},
       {{8, "李四"}}},
      {"VideoUnsubscribe",
       [](auto& c) { return c.SendVideoUnsubscribe("李四"); },
       Port::Video,
       40,
       {{0, 2}, {1, 1}, {2, 1}},
       {{8, "李四"}}},
      {"VideoSubscribe",
       [](auto& c) { return c.SendVideoSubscribe("李四"); },
       Port::Video,
       40,
       {{0, 1}, {1, 1}, {2, 1}},
       {{8, "李四"}}},
      {"ShareUnsubscribe",
       [](auto& c) { return c.SendShareUnsubscribe("李四"); },
       Port::File,
       40,
       {{0, 2}, {1, 36}},
       {{8, "李四"}}},
      {"ShareSubscribe",
       [](auto& c) { return c.SendShareSubscribe("李四"); },
       Port::File,
       40,
       {{0, 1}, {1, 36}},
       {{8, "李四"}}},
      {"StopWatchingScreen",
       [](auto& c) { return c.StopWatchingScreen("李四"); },
       Port::File,
       40,
       {{0, 2}, {1, 73}},
       {{8, "李四"}}},
      {"WatchUserScreen",
       [](auto& c) { return c.WatchUserScreen("李四", "张三"); },
       Port::File,
       40,
       {{0, 1}, {1, 73}},
       {{8, "李四"}}},
      {"DataRelay",
       [&](auto& c) { return c.SendDataRelay(relay); },
       Port::File,
       86,
       {{0, 0xFF}, {1, 10}, {76, 1}, {78, 3}},
       {}},
      {"StreamingControl",
       [](auto& c) { return c.SendStreamingControl("李四", 1); },
       Port::File,
       76,
       {{0, 9}, {1, 75}, {42, 3}, {41, 1}},
       {{8, "张三"}, {44, "李四"}}},
      {"ScreenTileInfo",
       [](auto& c) { return c.SendScreenTileInfo("甲", "乙", 7, 8, 1, 2, 3); },
       Port::File,
       176,
       {{1, 59}, {40, 3}, {128, 7}, {132, 8}, {136, 1}, {137, 2}, {138, 3}},
       {{8, "甲"}, {141, "乙"}}},
      {"ScreenTileData",
       [&](auto& c) { return c.SendScreenTileData("甲", "乙", 1, 2, info, tile); },
       Port::File,
       186,
       {{1, 33}, {40, 3}, {44, 0x11}, {123, 0x11}, {124, 0x22}, {139, 1}, {140, 2}, {176, 9}},
       {{8, "甲"}, {141, "乙"}}},
  };
  for (const SenderCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.send(h.core()));
    auto r = Next(c.port);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->size(), c.size);
    for (const Field& f : c.bytes) EXPECT_EQ(At(*r, f.offset), f.value) << "byte " << f.offset;
    for (const Name& n : c.names) EXPECT_EQ(NameAt(*r, n.offset), n.text) << "name at " << n.offset;
  }
  ASSERT_TRUE(h.effects.lines.Wait("caption 状态：正在观看李四的屏幕"));
  EXPECT_TRUE(h.effects.lines.Has("caption stopped"));
}

TEST_F(CoreSenders, WatchingTheOwnScreenBringsTheShareBar) {
  ASSERT_TRUE(h.core().WatchUserScreen("张三", "张三"));
  ASSERT_TRUE(h.effects.lines.Wait("sharing 状态：正在共享本机的屏幕"));
  EXPECT_TRUE(h.effects.lines.Has("caption own 状态：正在共享本机的屏幕"));
  // Another's screen brings none.
  ASSERT_TRUE(h.core().WatchUserScreen("李四", "张三"));
  ASSERT_TRUE(h.effects.lines.Wait("caption 状态：正在观看李四的屏幕"));
  EXPECT_FALSE(h.effects.lines.Has("sharing 状态：正在观看李四的屏幕"));
}

TEST_F(CoreSenders, PanesByteFollowsTheOpenPanes) {
  struct Case {
    bool small, text;
    uint8_t viewSync, chairmanSync;
  };
  for (const Case c : {Case{true, true, 11, 1}, Case{true, false, 10, 1}, Case{false, true, 1, 3},
                       Case{false, false, 0, 3}}) {
    SCOPED_TRACE(testing::Message() << c.small << c.text);
    h.core().State().SetSmallVideoOpen(c.small);
    h.core().State().SetTextPaneOpen(c.text);
    ASSERT_TRUE(h.core().SendViewSync(3));
    ASSERT_TRUE(h.core().SendChairmanVideoSync("李四", 2, 1));
    auto view = Next(Port::Control), sync = Next(Port::Control);
    ASSERT_TRUE(view && sync);
    EXPECT_EQ(At(*view, 2), c.viewSync);
    EXPECT_EQ(At(*sync, 2), c.chairmanSync);
  }
}

TEST_F(CoreSenders, ChunkedImagesGoOutInTenThousandByteChunksTheLastMarked) {
  struct Case {
    size_t size;
    std::vector<size_t> chunks;  // record sizes
  };
  const Case cases[] = {{20'000, {10'076, 10'076}}, {20'001, {10'076, 10'076, 77}}, {0, {76}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    Blob image(c.size);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i);
    ASSERT_TRUE(h.core().SendSharedImage(image, true));
    Blob joined;
    for (size_t i = 0; i < c.chunks.size(); ++i) {
      auto r = Next(Port::File);
      ASSERT_TRUE(r);
      ASSERT_EQ(r->size(), c.chunks[i]);
      EXPECT_EQ(At(*r, 1), 11);
      EXPECT_EQ(NameAt(*r, 8), "张三");
      const uint8_t last = c.size == 0 ? 0xFF : (i + 1 == c.chunks.size() ? 1 : 0);
      EXPECT_EQ(At(*r, 0), last);
      joined.insert(joined.end(), r->begin() + 76, r->end());
    }
    EXPECT_EQ(joined, image);
    EXPECT_EQ(h.core().SharedImage(), image);
  }
}

TEST_F(CoreSenders, ANewcomerGetsTheLastPageInTheKindItWasSentWith) {
  // A GIF page resent as kind 11 would not decode at the newcomer.
  for (const bool jpeg : {false, true}) {
    SCOPED_TRACE(jpeg);
    const Blob image(15'000, 7);
    ASSERT_TRUE(h.core().SendSharedImage(image, jpeg));
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(Next(Port::File));
    ASSERT_TRUE(h.core().ResendSharedImage());
    for (int i = 0; i < 2; ++i) {
      auto r = Next(Port::File);
      ASSERT_TRUE(r);
      EXPECT_EQ(At(*r, 1), jpeg ? 11 : 12);
    }
  }
  // A closed document leaves nothing to resend.
  h.core().ClearSharedImage();
  EXPECT_FALSE(h.core().ResendSharedImage());
}

TEST_F(CoreSenders, BoundsOfImagesRelaysAndAudioFrames) {
  // A page image: size + 76 must stay under 2,000,000 bytes.
  Blob image(1'999'924, 3);
  EXPECT_FALSE(h.core().SendSharedImage(image, false));
  ASSERT_TRUE(h.effects.lines.WaitPrefix("notice 为了保证传输的带宽"));
  image.resize(1'999'923);
  ASSERT_TRUE(h.core().SendSharedImage(image, false));
  size_t chunks = 0, bytes = 0;
  while (bytes < image.size()) {
    auto r = Next(Port::File);
    ASSERT_TRUE(r);
    EXPECT_EQ(At(*r, 1), 12);
    ++chunks;
    bytes += r->size() - 76;
  }
  EXPECT_EQ(chunks, 200u);
  EXPECT_EQ(bytes, image.size());

  // A data relay: size + 76 at most 499,999.
  EXPECT_FALSE(h.core().SendDataRelay(Blob(499'924)));
  ASSERT_TRUE(h.core().SendDataRelay(Blob(499'923)));
  auto relay = Next(Port::File);
  ASSERT_TRUE(relay);
  EXPECT_EQ(relay->size(), 499'999u);

  // An audio frame of 1000 bytes is sent; 1001 is refused with a message.
  const Blob frame(1001, 5);
  EXPECT_FALSE(h.core().SendAudioData(frame.data(), 1001, 0));
  ASSERT_TRUE(h.effects.lines.Wait("message 提示 音频大小超过1000B"));
  ASSERT_TRUE(h.core().SendAudioData(frame.data(), 1000, 0));
  auto audio = Next(Port::Audio);
  ASSERT_TRUE(audio);
  EXPECT_EQ(audio->size(), 1012u);
  // With the microphone off nothing goes out.
  h.core().State().SetMicrophoneOn(false);
  EXPECT_FALSE(h.core().SendAudioData(frame.data(), 10, 0));
  ExpectNothingBefore(
      Port::Audio, [](auto& c) { return c.SendAudioStart("李四"); }, 40);
}

TEST_F(CoreSenders, RefusedSendsSendNothing) {
  // The own name is never subscribed to.
  EXPECT_FALSE(h.core().SendAudioSubscribe("张三", "张三"));
  ExpectNothingBefore(
      Port::Audio, [](auto& c) { return c.SendAudioStart("李四"); }, 40);
  // A member controls no remote camera and sets no subtitles.
  EXPECT_FALSE(h.core().SendRemotePtzCommand("李四", 1, 1));
  EXPECT_FALSE(h.core().SendSubtitleControl(1, "李四", 1));
  ASSERT_TRUE(h.effects.lines.Wait("message 警告 只有主席才能控制远程云台"));
  ExpectNothingBefore(
      Port::Control, [](auto& c) { return c.SendSpeakReply("李四"); }, 76);
  // Collaborative documents switched off: no page, no relay.
  h.core().State().SetDocumentSharingAllowed(false);
  EXPECT_FALSE(h.core().SendChunkedBlob(Blob(100), true));
  EXPECT_FALSE(h.core().SendDataRelay(Blob(100)));
  ExpectNothingBefore(
      Port::File, [](auto& c) { return c.SendShareSubscribe("李四"); }, 40);
}

}  // namespace
