// The region capture tool and split-screen capture on an X display of the
// test's own (Xvfb with openbox): the tool freezes the real screen, so a
// change behind it does not reach the delivered region; the sharer takes
// the video view's split area from the screen without the pointer, sends
// white while the window is hidden or shows another view, and asks for one
// re-open when the area's size changes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>

#include "client/screen/CScreenCapture.h"
#include "client/screen/ui/CCatchScreenDlg.h"
#include "client/shell/SplitCaptureState.h"
#include "desktop/Convert.h"
#include "desktop/XConnection.h"
#include "image/ImageCodec.h"
#include "support/BuildPath.h"
#include "support/PatternWindow.h"
#include "support/TestSupport.h"
#include "support/X11Windows.h"

namespace {

using namespace std::chrono_literals;

constexpr int kWidth = 1280, kHeight = 800;

struct CountingHost : ScreenCaptureHost {
  bool SendScreenRecord(std::span<const uint8_t>) override { return true; }
  void PostReopen() override { ++reopens; }
  void PostSystemMessage(const std::string&) override {}
  std::string OwnName() override { return "alice"; }
  std::atomic<int> reopens{0};
};

// One display and one application for the binary, made by the first test
// and gone (the application first) after the last.
class X11Environment : public ::testing::Environment {
 public:
  static bool Ready() {
    if (!s_display) {
      s_display = new testx11::PrivateDisplay({"1280x800"});
      if (!s_display->Ready()) return false;
      static int argc = 1;
      static char arg0[] = "tandora-test";
      static char* argv[] = {arg0, nullptr};
      qputenv("QT_QPA_PLATFORM", "xcb");
      s_app = new QApplication(argc, argv);
    }
    return s_app != nullptr;
  }
  void TearDown() override {
    delete s_app;
    s_app = nullptr;
    delete s_display;
    s_display = nullptr;
  }

 private:
  static inline testx11::PrivateDisplay* s_display = nullptr;
  static inline QApplication* s_app = nullptr;
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new X11Environment);

class ScreenCaptureX11 : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(X11Environment::Ready()) << "no private X display"; }
  static bool Pump(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    return testsupport::waitUntil(
        [&] {
          QCoreApplication::processEvents();
          return done();
        },
        limit, 20ms);
  }
  static std::filesystem::path Shots() {
    const auto dir = std::filesystem::path(ARTIFACT_DIR).parent_path() / "screen";
    std::filesystem::create_directories(dir);
    return dir;
  }
};
using ScreenDialogsRegionX11 = ScreenCaptureX11;
using ScreenDialogsSplitX11 = ScreenCaptureX11;

uint32_t Bars(int x, int y) { return testx11::Bars(x, y, kWidth) ^ uint32_t((y / 100) * 0x101010); }

TEST_F(ScreenDialogsRegionX11, DeliversTheFrozenScreen) {
  testx11::PatternWindow pattern(0, 0, kWidth, kHeight, Bars, "bars");
  ASSERT_TRUE(pattern.Ready());
  auto x = desktop::XConnection::Open();
  ASSERT_TRUE(x);
  ASSERT_TRUE(Pump([&] {
    desktop::ScreenSource source(x);
    desktop::Picture p;
    return source.Grab({200, 150, 1, 1}, p) != desktop::ScreenSource::Grabbed::Failed &&
           p.At(0, 0) == Bars(200, 150);
  }));

  std::vector<std::vector<uint8_t>> sent;
  int finished = 0;
  CCatchScreenDlg::Host host;
  host.send = [&](std::vector<uint8_t> jpeg) { sent.push_back(std::move(jpeg)); };
  host.finished = [&] { ++finished; };
  auto* tool = new CCatchScreenDlg(host);
  QPointer<CCatchScreenDlg> guard = tool;
  tool->setAttribute(Qt::WA_DeleteOnClose);
  // The screen changes behind the open tool.
  testx11::PatternWindow cover(
      0, 0, kWidth, kHeight, [](int, int) { return 0x00FF00u; }, "cover");
  tool->show();
  ASSERT_TRUE(
      Pump([&] { return tool->isVisible() && tool->windowHandle() && tool->windowHandle()->isExposed(); }));
  EXPECT_EQ(tool->Frozen().width, kWidth);
  EXPECT_EQ(tool->Frozen().At(200, 150), Bars(200, 150));

  auto mouse = [&](QEvent::Type type, QPoint at) {
    QMouseEvent e(type, QPointF(at), QPointF(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tool, &e);
  };
  mouse(QEvent::MouseButtonPress, {100, 100});
  mouse(QEvent::MouseMove, {300, 200});
  Pump([] { return false; }, 300ms);
  EXPECT_TRUE(tool->grab().save(QString::fromStdString((Shots() / "region-capture-x11.png").string())));
  mouse(QEvent::MouseButtonRelease, {300, 200});
  mouse(QEvent::MouseButtonPress, {200, 150});
  mouse(QEvent::MouseButtonRelease, {200, 150});
  mouse(QEvent::MouseButtonDblClick, {200, 150});
  mouse(QEvent::MouseButtonRelease, {200, 150});
  ASSERT_TRUE(Pump([&] { return !guard; }));
  EXPECT_EQ(finished, 1);
  ASSERT_EQ(sent.size(), 1u);
  image::Bgr24 picture;
  ASSERT_TRUE(image::DecodeJpeg(sent[0], picture).ok);
  ASSERT_EQ(picture.width, 201);
  ASSERT_EQ(picture.height, 101);
  double sum = 0;
  for (int y = 0; y < picture.height; ++y)
    for (int px = 0; px < picture.width; ++px) {
      const uint32_t want = Bars(100 + px, 100 + y);
      const uint8_t* got = picture.pixels.data() + size_t(y) * picture.stride + px * 3;
      for (int c = 0; c < 3; ++c) {
        const double d = double((want >> (8 * c)) & 0xFF) - got[c];
        sum += d * d;
      }
    }
  const double psnr = 10 * std::log10(255.0 * 255.0 / (sum / (picture.width * picture.height * 3.0) + 1e-9));
  EXPECT_GT(psnr, 30) << "the delivered region is the frozen bars, not the cover";
}

TEST_F(ScreenDialogsSplitX11, TakesTheSplitAreaWhiteWhileHiddenAndReopensOnAResize) {
  QWidget window;
  window.setWindowTitle("split-window");
  auto* tabs = new QTabWidget(&window);
  auto* area = new QWidget;
  area->setAutoFillBackground(true);
  QPalette blue = area->palette();
  blue.setColor(QPalette::Window, QColor(0, 0, 255));
  area->setPalette(blue);
  tabs->addTab(area, "视频");
  tabs->addTab(new QWidget, "屏幕共享");
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tabs);
  window.setGeometry(100, 100, 700, 500);
  window.show();
  ASSERT_TRUE(Pump([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));

  ScreenShareWindowState state;
  SplitCaptureState split(
      window, tabs, [tabs] { return tabs->currentIndex() == 1 ? 9 : 4; }, [area] { return area; }, state);
  CountingHost host;
  CScreenCapture sharer(CScreenCapture::Form::Sharer, host, &state, desktop::XConnection::Open(), 5);
  sharer.SetSending(true);
  ASSERT_TRUE(split.Restart(sharer, true));
  EXPECT_EQ(sharer.FrameRate(), 15);
  const int w = sharer.CaptureWidth(), h = sharer.CaptureHeight();
  EXPECT_EQ(w, (area->width() + 8) / 16 * 16);
  EXPECT_EQ(h, area->height() % 16 ? area->height() / 16 * 16 + 4 : area->height());

  auto pixel = [&](int px, int py) {  // 0x00RRGGBB, (px, py) from the top
    const std::vector<uint8_t> f = sharer.FrameBufferForTesting();
    const size_t at = size_t(h - 1 - py) * desktop::Stride24(w) + size_t(px) * 3;
    return f.size() > at + 2 ? uint32_t(f[at + 2]) << 16 | uint32_t(f[at + 1]) << 8 | f[at] : 0xFFFFFFFFu;
  };
  auto allWhite = [&] {
    const std::vector<uint8_t> f = sharer.FrameBufferForTesting();
    return !f.empty() && std::all_of(f.begin(), f.end(), [](uint8_t b) { return b == 255; });
  };
  EXPECT_TRUE(Pump([&] { return pixel(w / 2, h / 2) == 0x0000FFu; })) << std::hex << pixel(w / 2, h / 2);
  {
    const std::vector<uint8_t> f = sharer.FrameBufferForTesting();
    QImage shot(w, h, QImage::Format_RGB888);
    for (int py = 0; py < h; ++py)
      for (int px = 0; px < w; ++px) {
        const uint8_t* b = f.data() + size_t(h - 1 - py) * desktop::Stride24(w) + size_t(px) * 3;
        shot.setPixel(px, py, qRgb(b[2], b[1], b[0]));
      }
    EXPECT_TRUE(shot.save(QString::fromStdString((Shots() / "split-capture-x11.png").string())));
  }

  tabs->setCurrentIndex(1);
  EXPECT_EQ(state.activeLayout.load(), 9);
  EXPECT_TRUE(Pump(allWhite));
  tabs->setCurrentIndex(0);
  EXPECT_TRUE(Pump([&] { return pixel(w / 2, h / 2) == 0x0000FFu; }));
  window.hide();
  EXPECT_TRUE(Pump(allWhite));
  window.show();
  EXPECT_TRUE(Pump([&] { return pixel(w / 2, h / 2) == 0x0000FFu; }));

  // The area grows by more than a step of the rounding: one re-open asked.
  window.resize(900, 500);
  EXPECT_TRUE(Pump([&] { return host.reopens.load() >= 1; }));
  Pump([] { return false; }, 500ms);
  EXPECT_EQ(host.reopens.load(), 1);
  EXPECT_TRUE(sharer.ResizePending());
  ASSERT_TRUE(sharer.Reopen());
  EXPECT_EQ(sharer.CaptureWidth(), (area->width() + 8) / 16 * 16);

  split.Restart(sharer, false);
  EXPECT_EQ(sharer.FrameRate(), 5);
  EXPECT_EQ(sharer.CaptureWidth(), kWidth);
  sharer.Stop();
}

}  // namespace
