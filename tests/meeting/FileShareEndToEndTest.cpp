// Files through the real programs on two hosts (MeetingHosts.h): alice
// sends a file to bob with the chat's file button (the file dialog, the
// upload, the receivers dialog with bob ticked, the question); bob's chat
// shows the offer's link, his click downloads it into his download folder
// (equal SHA-256, no ".part" left), and his shared files' dialog lists it
// with its size text. Then alice links bob point to point: each window
// shows the other's camera, and closing the link dialog unlinks. The
// screens go to build/artifacts/files.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "DataDrivers.h"
#include "client/files/FileRules.h"
#include "kernel/CZqKernel_String.h"
#include "support/BuildPath.h"

using namespace std::chrono_literals;
using namespace meetinghosts;
using namespace meetingscreens;

namespace {

const Match kGreen = [](int r, int g, int b) { return g > 100 && r < 60 && b < 60; };
const Match kBlue = [](int r, int g, int b) { return b > 100 && r < 60 && g < 60; };
constexpr int kCameraPixels = 320 * 240 / 4;

class FileShareEndToEnd : public TwoHostTest {
 protected:
  std::string ClientLog(const Host& host) { return ClientLogAt(host.ClientHome()); }
  DataDrivers data{*this};
};

TEST_F(FileShareEndToEnd, AliceSendsBobAFileAndLinksHimPointToPoint) {
  const fs::path downloads = bob.dir / "downloads";
  fs::create_directories(downloads);
  bob.WriteClientSettings({{"downloadPath", downloads.string()}});
  a.WriteClientSettings({{"fileBandwidth", "8000"}});
  ASSERT_TRUE(hosts.StartAlice(TANDORA_PATH, "color=c=0x00C000:s=320x240:r=5")) << a.ClientOutput();
  const auto aliceWindow = a.MainWindow();
  ASSERT_TRUE(aliceWindow) << a.ClientOutput();
  ASSERT_TRUE(hosts.StartBob(TANDORA_PATH, "color=c=0x0000C0:s=320x240:r=5")) << bob.ClientOutput();
  const auto bobWindow = bob.MainWindow();
  ASSERT_TRUE(bobWindow) << bob.ClientOutput();
  ASSERT_TRUE(waitUntil([&] { return testclient::OnlineCount(hosts.server, 1) == 2; }, 20s, 100ms));

  // A file of 3 MB on A, sent with the chat's file button.
  const fs::path file = a.dir / "report-2026.bin";
  {
    std::ofstream out(file, std::ios::binary);
    std::mt19937 rng(5);
    for (int i = 0; i < 3'000'000; ++i) out.put(static_cast<char>(rng()));
  }
  // bob is the one row of the receivers.
  ASSERT_NO_FATAL_FAILURE(data.SendInChat(a, *aliceWindow, file, a.ClientHome(), {0}, "alice"));

  // bob's chat: the offer's link, clicked.
  ASSERT_NO_FATAL_FAILURE(data.TakeOffer(bob, *bobWindow, {}, "bob"));
  const fs::path saved = downloads / "report-2026.bin";
  ASSERT_TRUE(waitUntil([&] { return fs::exists(saved); }, 60s, 100ms)) << "nothing downloaded";
  EXPECT_EQ(Sha256(saved), Sha256(file));
  EXPECT_FALSE(fs::exists(downloads / "report-2026.bin.part"));
  Grab(bob, "bob-downloaded.png");

  // bob's shared files: "文件共享" in his own-media panel lists it.
  Click(bob, 33, 283);
  ASSERT_TRUE(WaitForWindow(bob, "文件共享")) << "no shared files' dialog";
  const std::string sizeText = "report-2026.bin " + files::SizeText(3'000'000);
  EXPECT_TRUE(waitUntil([&] { return ClientLog(bob).find("共享文件列表: " + sizeText) != std::string::npos; },
                        20s, 200ms))
      << ClientLog(bob);
  Grab(bob, "bob-shared-files.png");
  bob.X("xdotool key Escape");

  // Point to point: "用户控制" → "点对点音视频连线", bob chosen, "连接".
  a.X("xdotool windowactivate --sync " + aliceWindow->id + " mousemove 48 29 click 1 sleep 0.8");
  Grab(a, "alice-menu.png");
  a.X("xdotool mousemove 90 119 click 1");  // "点对点音视频连线", the menu's fourth entry
  const auto link2 = WaitForWindow(a, "点对点音视频连线");
  ASSERT_TRUE(link2) << "no link dialog";
  a.X("xdotool sleep 0.3 key Tab sleep 0.2 key space");
  const Box greenAtBob = WaitForBox(
      bob, "bob-linked.png", kGreen, [](const Box& b) { return b.pixels >= kCameraPixels; }, 40s);
  EXPECT_GE(greenAtBob.pixels, kCameraPixels) << "alice's camera at bob";
  const Box blueAtAlice = WaitForBox(
      a, "alice-linked.png", kBlue, [](const Box& b) { return b.pixels >= kCameraPixels; }, 40s);
  EXPECT_GE(blueAtAlice.pixels, kCameraPixels) << "bob's camera at alice";
  // Closing the dialog unlinks: each window closes the other's video.
  a.X("xdotool windowactivate --sync " + link2->id + " key Escape");
  const Box greenGone = WaitForBox(
      bob, "bob-unlinked.png", kGreen, [](const Box& b) { return b.pixels < kCameraPixels / 10; }, 40s);
  EXPECT_LT(greenGone.pixels, kCameraPixels / 10) << "alice's camera still at bob";
  const Box blueGone = WaitForBox(
      a, "alice-unlinked.png", kBlue, [](const Box& b) { return b.pixels < kCameraPixels / 10; }, 40s);
  EXPECT_LT(blueGone.pixels, kCameraPixels / 10) << "bob's camera still at alice";
}

}  // namespace
