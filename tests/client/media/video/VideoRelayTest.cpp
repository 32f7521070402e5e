// The camera of one member through a real DIZ to another member's engine,
// in a network namespace of this test: the viewer gets every record by
// PushVideoPacket and decodes it into a memory surface; each picture is
// close to what the camera gave, and equal to a local decode of the same
// packets.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "VideoMember.h"
#include "common/records/VideoRecord.h"
#include "support/ServerProcess.h"
#include "support/TestSupport.h"

using namespace testclient;
using namespace videotest;
using namespace std::chrono_literals;

namespace {

class VideoRelayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!EnterOwnNetworkNamespace()) GTEST_SKIP() << "no network namespace (needs root)";
    ::setenv(capture::kTestCameraVariable, "testsrc2", 1);
    std::string error;
    TestRoom room;
    room.roomId = 1;
    room.name = "Room1";
    ASSERT_TRUE(MakeTestDatabase(dir.path(), "adminpw", {{"alice", "a1"}, {"bob", "b1"}}, {room}, &error))
        << error;
    WriteSettings(dir.path(), {{"PassWordValidate", "1"}});
    std::filesystem::current_path(dir.path());
    ASSERT_TRUE(server.Start(dir.path()));
    ASSERT_TRUE(server.WaitListening()) << server.Output();
  }
  testsupport::TempDir dir;
  ServerProcess server;
  FakeHost host;
};

}  // namespace

TEST_F(VideoRelayTest, CameraReachesTheViewersEngineCloseToTheSourceAndEqualToALocalDecode) {
  RoomMember alice, bob;
  ASSERT_TRUE(alice.Join("alice", "a1", "1"));
  ASSERT_TRUE(bob.Join("bob", "b1", "1"));
  VideoPublisher camera("alice", &host);
  ASSERT_TRUE(camera.OpenCamera(320, 240, 15, 600000));
  VideoViewer viewer(&host, {320, 240});
  viewer.surface.KeepAll(true);
  std::vector<std::vector<uint8_t>> received;
  viewer.onRecord = [&](const std::vector<uint8_t>& r) { received.push_back(r); };
  ASSERT_TRUE(viewer.Subscribe(bob, "alice", [&] { camera.SendProbe(alice); }));

  constexpr int kFrames = 45;  // three key frames at 15 a second
  auto next = std::chrono::steady_clock::now();
  while (camera.nextSequence <= kFrames) {
    std::this_thread::sleep_until(next += 66ms);
    camera.SendFrame(alice);
  }
  ASSERT_TRUE(viewer.surface.WaitFrames(kFrames, 20s)) << viewer.surface.Frames();
  EXPECT_EQ(viewer.counters.lostTotal.load(), 0);
  const auto shown = viewer.surface.All();
  ASSERT_EQ(shown.size(), size_t(kFrames));
  for (int i = 0; i < kFrames; ++i) {
    ASSERT_EQ(shown[i].width, 320);
    // testsrc2's sharp colour edges lose most in 4:2:0 chroma: about 23 dB
    // here; a picture shifted, flipped or of another frame stays below 15.
    EXPECT_GT(Psnr(shown[i].bgrx, camera.sources[i], 320, 240), 20) << i;
  }
  // The same packets decoded here, without the network, give the same pictures.
  EXPECT_EQ(received, camera.sentRecords);
  render::MemorySurface local({320, 240});
  local.KeepAll(true);
  CMediaEngine decoder(&host, "no hardware");
  decoder.Renderer().SetWindow(&local);
  VideoLossCounters counters;
  for (const auto& r : camera.sentRecords) {
    const auto v = ReadVideoRecord(r);
    decoder.PushVideoPacket(v->payload.data(), int(v->payload.size()), &counters, v->publisher, v->codecFlag,
                            v->sequence, v->keyFrame);
    ASSERT_TRUE(local.WaitFrames(v->sequence, 5s));  // one at a time: the queue never fills
  }
  const auto mine = local.All();
  ASSERT_EQ(mine.size(), shown.size());
  for (int i = 0; i < kFrames; ++i) EXPECT_EQ(mine[i].bgrx, shown[i].bgrx) << i;
}
