// The virtual background through the real programs on two hosts
// (MeetingHosts.h): alice's camera is a green rectangle moving on blue, her
// background folder holds the tests' person model (its matte is high on
// green, low on blue) and a red picture. She opens "虚拟背景" from the menu
// with xdotool and picks "背景图1": bob's window of her video shows red
// where the blue was and keeps the green rectangle. "空白" brings the blue
// back; a custom picture chosen through the file dialog shows too. The
// screens go to build/artifacts/background.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <string>

#include "MeetingScreens.h"
#include "support/BuildPath.h"

using namespace std::chrono_literals;
using namespace meetinghosts;
using namespace meetingscreens;
namespace fs = std::filesystem;

namespace {

// The rectangle in proportion to the picture, whatever size the camera is
// opened at (drawbox draws nothing of a box that overhangs the picture).
const std::string kCamera =
    "color=c=blue:s=640x480:r=10,"
    "drawbox=x='mod(t*40,iw*0.65)':y='ih*0.2':w='iw*0.3':h='ih*0.6':c=0x00FF00:t=fill";

const std::string kBobCamera = "color=c=gray:s=320x240:r=10";

const Match kBlue = [](int r, int g, int b) { return b > 150 && r < 90 && g < 90; };
const Match kGreen = [](int r, int g, int b) { return g > 150 && r < 90 && b < 90; };
const Match kRed = [](int r, int g, int b) { return r > 150 && g < 90 && b < 90; };
const Match kYellow = [](int r, int g, int b) { return r > 150 && g > 150 && b < 90; };
// bob's remote video panes, in the right-hand column.
constexpr Region kRemotePanes{1620, 40, 1919, 860};

void savePicture(const fs::path& path, QColor colour) {
  QImage image(320, 240, QImage::Format_RGB888);
  image.fill(colour);
  ASSERT_TRUE(image.save(QString::fromStdString(path.string())));
}

class VirtualBackgroundEndToEnd : public TwoHostTest {
 protected:
  // The entry of "视频(&V)" that opens the picker: the enabled entries are
  // tried from the first (other parts may enable entries before it); a
  // wrong window is closed with ESC.
  bool OpenPicker(const testx11::Window& w) {
    for (int d = 0; d < 6; ++d) {
      std::string keys = "alt+v";
      for (int i = 0; i < d; ++i) keys += " Down";
      a.X("xdotool windowactivate --sync " + w.id + " key --delay 300 " + keys + " Return");
      if (WaitForWindow(a, "选择虚拟背景", 5s)) return true;
      a.X("xdotool key --delay 300 Escape Escape");
    }
    return false;
  }
  void Keys(const std::string& keys) { a.X("xdotool key --delay 200 " + keys); }
  bool PickerClosed() {
    return waitUntil([&] { return a.Windows("选择虚拟背景").empty(); }, 10s, 200ms);
  }
  // alice's picture at bob: the colours in his remote panes, until `done`.
  struct Seen {
    Box blue, green, other;
  };
  Seen WaitAtBob(const std::string& file, const Match& other, const std::function<bool(const Seen&)>& done) {
    Seen seen;
    waitUntil(
        [&] {
          const std::string png = Grab(bob, file);
          seen = {BoxOf(png, kBlue, kRemotePanes), BoxOf(png, kGreen, kRemotePanes),
                  BoxOf(png, other, kRemotePanes)};
          return done(seen);
        },
        40s, 300ms);
    return seen;
  }
};

TEST_F(VirtualBackgroundEndToEnd, PickedPictureReplacesTheBlueAtBob) {
  const fs::path folder = root.path() / "BackgroundImage";
  fs::create_directories(folder);
  fs::copy_file(fs::path(BACKGROUND_MODELS) / "person.onnx", folder / "bg.onnx");
  savePicture(folder / "red.png", Qt::red);
  const fs::path custom = root.path() / "yellow.png";
  savePicture(custom, Qt::yellow);

  // bob's own camera is grey, so the colours in his panes are alice's.
  ASSERT_TRUE(hosts.StartAlice(TANDORA_PATH, kCamera, {{"TANDORA_BACKGROUND_DIR", folder.string()}}));
  const auto aliceWindow = a.MainWindow();
  ASSERT_TRUE(aliceWindow) << a.ClientOutput();
  ASSERT_TRUE(hosts.StartBob(TANDORA_PATH, kBobCamera));
  ASSERT_TRUE(bob.MainWindow()) << bob.ClientOutput();
  ASSERT_TRUE(waitUntil([&] { return testclient::OnlineCount(hosts.server, 1) == 2; }, 20s, 100ms));
  const testx11::Window alice = *aliceWindow;
  // alice opens both members' audio and video for the room (the cells of
  // her member list), so bob watches her picture.
  a.X("xdotool windowactivate --sync " + alice.id);
  for (int row : {0, 1})
    for (int column : {1, 2}) Click(a, 128 + (column - 1) * 18, 391 + row * 20);
  Seen seen = WaitAtBob("bob-plain.png", kRed,
                        [](const Seen& s) { return s.blue.pixels > 20000 && s.green.pixels > 3000; });
  ASSERT_GT(seen.blue.pixels, 20000) << "alice's picture not at bob";
  ASSERT_GT(seen.green.pixels, 3000) << "no rectangle in alice's picture";
  const int plainBlue = seen.blue.pixels;
  EXPECT_LT(seen.other.pixels, 500);

  // "背景图1": the red picture behind the green rectangle.
  ASSERT_TRUE(OpenPicker(alice)) << "no picker";
  Grab(a, "alice-picker.png");
  Keys("Right");
  Grab(a, "alice-picker-chosen.png");
  Keys("Return");
  ASSERT_TRUE(PickerClosed()) << "the picker stays";
  seen = WaitAtBob("bob-red.png", kRed, [&](const Seen& s) {
    return s.other.pixels > plainBlue / 2 && s.blue.pixels < plainBlue / 10 && s.green.pixels > 3000;
  });
  EXPECT_GT(seen.other.pixels, plainBlue / 2) << "red " << seen.other.Text();
  EXPECT_LT(seen.blue.pixels, plainBlue / 10) << "blue " << seen.blue.Text();
  EXPECT_GT(seen.green.pixels, 3000) << "green " << seen.green.Text();
  std::printf("bob sees red %s, green %s, blue %s\n", seen.other.Text().c_str(), seen.green.Text().c_str(),
              seen.blue.Text().c_str());
  EXPECT_NE(a.ClientOutput().find("[dnn]"), std::string::npos) << a.ClientOutput();

  // "空白": the blue again.
  ASSERT_TRUE(OpenPicker(alice));
  Keys("Left Return");
  ASSERT_TRUE(PickerClosed());
  seen = WaitAtBob("bob-blank.png", kRed,
                   [&](const Seen& s) { return s.blue.pixels > plainBlue / 2 && s.other.pixels < 500; });
  EXPECT_GT(seen.blue.pixels, plainBlue / 2) << "blue " << seen.blue.Text();
  EXPECT_LT(seen.other.pixels, 500) << "red " << seen.other.Text();

  // "自定义背景": the file dialog, a yellow picture elsewhere.
  ASSERT_TRUE(OpenPicker(alice));
  Keys("Tab Tab space");
  const auto files = WaitForWindow(a, "自定义背景");
  ASSERT_TRUE(files) << "no file dialog";
  a.X("xdotool key --delay 100 ctrl+a BackSpace");
  a.X("xdotool type --delay 60 '" + custom.string() + "'");
  Grab(a, "alice-custom-file.png");
  Keys("Return");
  ASSERT_TRUE(PickerClosed());
  seen = WaitAtBob("bob-custom.png", kYellow,
                   [&](const Seen& s) { return s.other.pixels > plainBlue / 2 && s.green.pixels > 3000; });
  EXPECT_GT(seen.other.pixels, plainBlue / 2) << "yellow " << seen.other.Text();
  EXPECT_GT(seen.green.pixels, 3000) << "green " << seen.green.Text();
  // The custom path is written for the record.
  EXPECT_NE(testsupport::readFile(a.ClientHome() / "Client.ini").find("CustomBgPath=" + custom.string()),
            std::string::npos);
  Grab(a, "alice-custom.png");
}

}  // namespace
