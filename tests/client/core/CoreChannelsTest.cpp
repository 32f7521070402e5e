// The core's channels against scripted DIZ ports on the real transport:
// start-up texts and steps in order, the hellos and the registration, the
// file channel with and without a slave DIZ (and the SlaveDiz record of the
// control tick), and reassembly at the bounds.
#include <gtest/gtest.h>

#include <cstring>

#include "client/core/CoreHarness.h"
#include "support/TestSupport.h"

using namespace coretest;

namespace {

size_t IndexOf(const std::vector<std::string>& lines, const std::string& line) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == line) return i;
  return lines.size();
}

// A hello: the 40-byte head with the name, then the session token.
void ExpectHello(const std::optional<scripted::Record>& r, MediaKind kind, uint8_t flagA = 0) {
  ASSERT_TRUE(r);
  ASSERT_EQ(r->size(), 64u);
  EXPECT_EQ(At(*r, 0), 0);
  EXPECT_EQ(At(*r, 1), static_cast<uint8_t>(kind));
  EXPECT_EQ(At(*r, 2), flagA);
  EXPECT_EQ(NameAt(*r, 8), "张三");
  EXPECT_EQ(std::string(r->begin() + 40, r->end()), kToken);
}

auto Any() {
  return [](const scripted::Record&) { return true; };
}

TEST(CoreChannels, StartupTextsStepsRegistrationAndHellosInOrder) {
  ScriptedPorts diz;
  ASSERT_TRUE(diz.Bound());
  CoreHarness h;
  ConferenceSettings settings = diz.Settings();
  settings.videoCodec = "MPEG4";
  h.Connect(settings);
  for (const char* last : {"step 3", "step 1", "step 2", "system 屏幕信道已经连接"})
    ASSERT_TRUE(h.effects.lines.Wait(last)) << last;
  const auto lines = h.effects.lines.All();
  const std::vector<std::vector<std::string>> perChannel = {
      {"pane 162 控制信息:已连接", "system 控制信道已连接", "step 3"},
      {"pane 164 音频通信:已连接", "system 音频信道已经连接", "step 1"},
      {"pane 163 视频通信:已连接", "system 视频信道已经连接", "step 2"},
      {"screen 屏幕通信:已连接", "system 屏幕信道已经连接"},
  };
  for (const auto& order : perChannel)
    for (size_t i = 1; i < order.size(); ++i) {
      EXPECT_LT(IndexOf(lines, order[i - 1]), IndexOf(lines, order[i])) << order[i];
      EXPECT_LT(IndexOf(lines, order[i]), lines.size()) << order[i];
    }

  // The room, then the name with the token, on the control connection.
  auto join = diz.control.WaitReceived(Any());
  ASSERT_TRUE(join);
  ASSERT_EQ(join->size(), 332u);
  EXPECT_EQ(At(*join, 1), 105);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(join->data() + 76)), "3");
  auto reg = diz.control.WaitReceived(Any());
  ASSERT_TRUE(reg);
  ControlTextPacket p;
  ASSERT_TRUE(Parse(reg->data(), reg->size(), p));
  std::string name, token;
  ASSERT_TRUE(ParseControlRegister(p, name, token));
  EXPECT_EQ(CZqKernel_String::Ansi2UTF8(name), "张三");
  EXPECT_EQ(token, kToken);

  ExpectHello(diz.video.WaitReceived(Any()), MediaKind::Video, 1);
  ExpectHello(diz.audio.WaitReceived(Any()), MediaKind::Audio);
  ExpectHello(diz.file.WaitReceived(Any()), MediaKind::Share);
  ExpectHello(diz.file.WaitReceived(Any()), MediaKind::Screen);
  // One connection per port: the file channel is the screen connection, so
  // there is no hello of its own.
  EXPECT_FALSE(diz.file.WaitReceived(Any(), 300ms));
  EXPECT_EQ(diz.control.Accepted() + diz.audio.Accepted() + diz.video.Accepted() + diz.file.Accepted(), 4u);
}

// With the media on the configured DIZ the file channel is the screen
// connection; with a slave DIZ it is a connection of its own to the
// configured one, and the control tick sends the SlaveDiz record.
TEST(CoreChannels, FileChannelAndSlaveRecordFollowTheServerCarryingTheMedia) {
  for (const bool slave : {false, true}) {
    SCOPED_TRACE(slave ? "slave DIZ" : "same DIZ");
    ScriptedPorts master("127.0.0.1");
    ScriptedPorts other("127.0.0.2", &master);
    if (slave && !other.Bound()) GTEST_SKIP() << "127.0.0.2 cannot be bound";
    ScriptedPorts& media = slave ? other : master;
    CoreHarness h;
    h.Connect(master.Settings("张三", slave ? &other : nullptr));
    ASSERT_TRUE(h.effects.lines.Wait("step 1"));
    ASSERT_TRUE(h.effects.lines.Wait("system 屏幕信道已经连接"));
    // The audio and video channels connect beside the screen channel, each
    // port counting its connection on its own thread.
    EXPECT_TRUE(media.audio.WaitAccepted(1));
    EXPECT_TRUE(media.video.WaitAccepted(1));
    ExpectHello(media.file.WaitReceived(Any()), MediaKind::Share);
    ExpectHello(media.file.WaitReceived(Any()), MediaKind::Screen);
    if (slave) {
      ExpectHello(master.file.WaitReceived(Any()), MediaKind::Screen);
      EXPECT_EQ(master.audio.Accepted() + master.video.Accepted(), 0u);
      EXPECT_EQ(other.control.Accepted(), 0u);
    }
    // The ports count their connections on their own threads: on a loaded
    // machine the counts may follow the file channel's hellos.
    EXPECT_TRUE(testsupport::waitUntil([&] { return master.control.Accepted() == 1u; }, 5s))
        << master.control.Accepted();
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return media.audio.Accepted() + media.video.Accepted() + media.file.Accepted() == 3u; }, 5s))
        << media.audio.Accepted() + media.video.Accepted() + media.file.Accepted();
    EXPECT_TRUE(testsupport::waitUntil([&] { return master.file.Accepted() == 1u; }, 5s))
        << master.file.Accepted();

    // The control channel stays down past its 2 s tick. Once it is back,
    // the registration is followed by the SlaveDiz record (with a slave
    // only), and 4 s after the tick the own state is told again.
    ASSERT_TRUE(
        master.control.WaitReceived([](auto& r) { return IsControl(r, ControlType::ControlRegister); }));
    master.control.SetListening(false);
    master.control.CloseConnection();
    ASSERT_TRUE(h.effects.lines.Wait("pane 162 控制信息:未连接"));
    ASSERT_TRUE(h.ticks.Wait("tick 1234", 6s));
    master.control.SetListening(true);
    ASSERT_TRUE(
        master.control.WaitReceived([](auto& r) { return IsControl(r, ControlType::ControlRegister); }));
    auto state =
        master.control.WaitReceived([](auto& r) { return IsControl(r, ControlType::UserStateUpdate); }, 8s);
    ASSERT_TRUE(state);
    EXPECT_EQ(NameAt(*state, 8), "张三");
    auto route =
        master.control.WaitReceived([](auto& r) { return IsControl(r, ControlType::SlaveDiz); }, 100ms);
    EXPECT_EQ(route.has_value(), slave);
    if (route) {
      EXPECT_EQ(route->size(), 76u);
      EXPECT_EQ(NameAt(*route, 8), "张三");
      EXPECT_EQ(NameAt(*route, 44), "127.0.0.2");
    }
    EXPECT_EQ(master.control.Accepted(), 2u);
  }
}

// Control records up to 199,999 bytes and media messages up to 3,999,999
// arrive whole; longer ones are dropped whole, and shorter than a record
// never shifts the next one.
TEST(CoreChannels, ReassemblyAtTheBounds) {
  struct Case {
    const char* name;
    bool control;
    std::vector<size_t> sent;
    std::vector<size_t> delivered;
  };
  const Case cases[] = {
      {"one record over many datagrams", true, {5000}, {5000}},
      {"two records in a batch", true, {100, 332}, {100, 332}},
      {"199,999 bytes", true, {199'999, 80}, {199'999, 80}},
      {"200,000 bytes are dropped whole", true, {200'000, 80}, {80}},
      {"a record shorter than 76 bytes", true, {60, 90}, {90}},
      {"3,999,999 bytes", false, {3'999'999, 50}, {3'999'999, 50}},
      {"4,000,000 bytes are dropped whole", false, {4'000'000, 50}, {50}},
      {"a message shorter than 12 bytes", false, {8, 50}, {50}},
  };
  ScriptedPorts diz;
  CoreHarness h;
  h.Connect(diz.Settings());
  ASSERT_TRUE(h.effects.lines.Wait("step 3"));
  ASSERT_TRUE(h.effects.lines.Wait("step 2"));
  ASSERT_TRUE(diz.control.WaitAccepted(1));
  ASSERT_TRUE(diz.video.WaitAccepted(1));
  uint8_t seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Blob> sent;
    for (size_t size : c.sent) {
      Blob r(size);
      for (size_t i = 0; i < size; ++i) r[i] = static_cast<uint8_t>(seed + i * 7);
      if (size >= 2) {
        r[0] = c.control ? 0xFF : MediaOp::Data;
        r[1] =
            c.control ? static_cast<uint8_t>(ControlType::ChatText) : static_cast<uint8_t>(MediaKind::Video);
      }
      ++seed;
      sent.push_back(r);
      ASSERT_TRUE((c.control ? diz.control : diz.video).Send(r));
    }
    Queue& q = c.control ? h.handlers.control : h.handlers.video;
    for (size_t size : c.delivered) {
      auto got = q.Wait([](const Delivered&) { return true; });
      ASSERT_TRUE(got);
      ASSERT_EQ(got->bytes.size(), size);
      bool matched = false;
      for (const Blob& s : sent) matched = matched || s == got->bytes;
      EXPECT_TRUE(matched);
    }
    EXPECT_EQ(q.Size(), 0u);
  }
}

}  // namespace
