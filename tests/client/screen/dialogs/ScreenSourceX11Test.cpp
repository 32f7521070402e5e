// The sharing-source dialog over the real desktop catalog on a private
// Xvfb with openbox (the dialog itself on Qt's offscreen platform): another
// program's window is offered, and once saved it is what the sharer's
// grabber captures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QListWidget>
#include <chrono>

#include "client/screen/CScreenGrabber.h"
#include "client/screen/ui/CScreenShareModuleDlg.h"
#include "support/ManagedWindows.h"
#include "support/OffscreenApp.h"
#include "support/TestSupport.h"
#include "support/X11Windows.h"

using namespace std::chrono_literals;

namespace {

class SendingHost : public ScreenSourceHost {
 public:
  std::vector<std::string> messages;
  bool SharerSending() override { return true; }
  int ScreenQuality() override { return 2; }
  int ScreenFps() override { return 5; }
  void SetScreenQuality(int) override {}
  void SetScreenFps(int) override {}
  int AudioInputMode() override { return 0; }
  void SetAudioInputMode(int) override {}
  bool HasComputerSound() override { return false; }
  uint32_t SplitAreaWindow() override { return 0; }
  void PostSystemMessage(const std::string& text) override { messages.push_back(text); }
};

}  // namespace

TEST(ScreenDialogsSourceX11, AChosenWindowIsWhatTheSharerCaptures) {
  testsupport::App();
  testx11::PrivateDisplay display({"1280x800"});
  ASSERT_TRUE(display.Ready());
  auto x = desktop::XConnection::Open();
  ASSERT_TRUE(x);
  auto catalog = desktop::WindowCatalog::Open(x, uint32_t(::getpid()));
  testx11::ManagedWindows windows(x->Raw());
  const uint32_t magenta = windows.Make("要共享的程序", 1, 0xFF00FF);
  windows.Make("ours", uint32_t(::getpid()), 0x00FF00);

  SendingHost host;
  CScreenGrabber grabber(x);
  CScreenShareModuleDlg dialog(host, *catalog, &grabber);
  int item = -1;
  ASSERT_TRUE(testsupport::waitUntil(
      [&] {
        windows.Nudge();
        dialog.RefreshSources();
        for (size_t k = 0; k < dialog.Sources().size(); ++k)
          if (dialog.Sources()[k].window == magenta) item = int(k);
        return item >= 0;
      },
      20s, 20ms));
  for (const auto& s : dialog.Sources()) EXPECT_NE(s.text, "ours");
  EXPECT_EQ(item, 1);  // after the whole screen: one monitor only
  dialog.SelectItem(item);
  dialog.Save();
  EXPECT_EQ(host.messages, (std::vector<std::string>{"选择共享的窗口成功！"}));
  EXPECT_EQ(grabber.GetTargetWindow(), magenta);

  // The window centred in a picture of the screen's size.
  ScreenImage image;
  ASSERT_TRUE(testsupport::waitUntil(
      [&] {
        if (!grabber.Grab(image, false)) return false;
        const uint8_t* p =
            image.pixels.data() + size_t(image.height / 2) * image.stride + size_t(image.width / 2) * 3;
        return p[0] == 0xFF && p[1] == 0x00 && p[2] == 0xFF;
      },
      20s, 20ms));
  EXPECT_EQ(image.width, 1280);
}
