// Video windows under Qt's offscreen platform: pictures drawn by a worker
// thread through the renderer reach the widget upright in both row orders,
// with the caption and the highlight frame; the banner painted on a camera
// picture. The pictures are also written to PNG files under the test's
// folder (TANDORA_TEST_PNG_DIR keeps them) for looking at.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QImage>
#include <cstring>
#include <thread>

#include "VideoTestSupport.h"
#include "client/media/video/BannerSettings.h"
#include "client/media/video/CDirectDraw.h"
#include "client/media/video/CFrameGrabber.h"
#include "render/QtTextPainter.h"
#include "render/VideoWidget.h"
#include "support/TestSupport.h"

using namespace std::chrono_literals;

namespace {

// 64 x 48 BGRX: black with a white top-left quarter, rows in `bottomUp` order.
std::vector<uint8_t> marker(bool bottomUp) {
  const int w = 64, h = 48;
  std::vector<uint8_t> p(size_t(w) * h * 4, 0);
  for (int y = 0; y < h / 2; ++y)
    for (int x = 0; x < w / 2; ++x) std::memset(&p[(size_t(bottomUp ? h - 1 - y : y) * w + x) * 4], 0xFF, 3);
  return p;
}

bool waitPainted(render::VideoWidget& w, int frames) {
  return testsupport::waitUntil(
      [&] {
        QApplication::processEvents();
        return w.PaintedFrames() >= frames;
      },
      5000ms);
}

std::string pngDir() {
  const char* d = std::getenv("TANDORA_TEST_PNG_DIR");
  return d ? d : std::string();
}
void keep(const QImage& image, const char* name) {
  if (!pngDir().empty()) image.save(QString::fromStdString(pngDir() + "/" + name));
}

bool near(QRgb c, int r, int g, int b, int tolerance = 40) {
  return std::abs(qRed(c) - r) <= tolerance && std::abs(qGreen(c) - g) <= tolerance &&
         std::abs(qBlue(c) - b) <= tolerance;
}

}  // namespace

TEST(VideoWidget, PicturesFromAWorkerAreUprightInBothRowOrdersWithCaptionAndHighlight) {
  render::QtTextPainter painter;
  render::VideoWidget widget;
  widget.setWindowTitle("video");
  widget.resize(64 * 4, 48 * 4);
  widget.show();
  CDirectDraw renderer;
  renderer.SetTextPainter(&painter);
  auto surface = widget.Surface();
  ASSERT_TRUE(renderer.InitDirectDraw(surface.get(), 64, 48, 4, false));
  EXPECT_EQ(renderer.GetText(), "video");  // the window's title is the first caption

  int painted = 0;
  for (bool bottomUp : {false, true}) {
    std::thread worker(
        [&] { EXPECT_EQ(renderer.DrawFrame(marker(bottomUp).data(), false, 0, bottomUp), 1); });
    worker.join();
    ASSERT_TRUE(waitPainted(widget, ++painted));
    const QImage shot = widget.grab().toImage();
    keep(shot, bottomUp ? "bottom-up.png" : "top-down.png");
    EXPECT_TRUE(near(shot.pixel(10, 10), 255, 255, 255)) << bottomUp;
    EXPECT_TRUE(near(shot.pixel(10, shot.height() - 10), 0, 0, 0)) << bottomUp;
    EXPECT_TRUE(near(shot.pixel(shot.width() - 10, 10), 0, 0, 0)) << bottomUp;
  }

  // A larger back buffer for the caption and the highlight frame.
  ASSERT_TRUE(renderer.InitDirectDraw(surface.get(), 320, 240, 4, false));
  renderer.SetText("张三 Zhang");
  renderer.SetHighlight(true);
  std::vector<uint8_t> black(size_t(320) * 240 * 4, 0);
  std::thread worker([&] { renderer.DrawFrame(black.data(), true, 0, false); });
  worker.join();
  ASSERT_TRUE(waitPainted(widget, ++painted));
  widget.resize(320, 240);
  QApplication::processEvents();
  const QImage shot = widget.grab().toImage().scaled(320, 240);
  keep(shot, "caption-highlight.png");
  EXPECT_TRUE(near(shot.pixel(4, 100), 0x5D, 0xB8, 0xFF));  // the frame, 3 pixels in
  EXPECT_TRUE(near(shot.pixel(1, 100), 0, 0, 0));           // outside it
  EXPECT_TRUE(near(shot.pixel(160, 120), 0, 0, 0));         // inside it
  // Red caption pixels at the right, from y = 24, none at the left.
  int redRight = 0, redLeft = 0;
  for (int y = 24; y < 24 + 24; ++y)
    for (int x = 0; x < 320; ++x)
      if (qRed(shot.pixel(x, y)) > 150 && qGreen(shot.pixel(x, y)) < 80) (x > 160 ? redRight : redLeft)++;
  EXPECT_GT(redRight, 20);
  EXPECT_EQ(redLeft, 0);

  // The widget gone, the surface says so and takes nothing.
  CDirectDraw other;
  {
    render::VideoWidget shortLived;
    auto s = shortLived.Surface();
    surface = s;
  }
  EXPECT_FALSE(surface->IsAlive());
  EXPECT_FALSE(other.InitDirectDraw(surface.get(), 64, 48, 4, false));
  EXPECT_FALSE(surface->Present(black.data(), 64, 48));
}

TEST(Banner, BandAndTextOnTheCameraPicture) {
  render::QtTextPainter painter;
  videotest::FakeHost host;
  host.painter = &painter;
  CFrameGrabber grabber;
  grabber.SetHost(&host);
  BannerSnapshot banner;
  grabber.SetBanner(&banner);
  grabber.Configure(false);
  grabber.ReadFormat(640, 480, 3);
  std::vector<uint8_t> grey(size_t(640) * 480 * 3, 60);
  grabber.OnSample({grey.data(), grey.size(), capture::PixelKind::Bgr24, 640, 480, false, 0});

  BannerSettings s;
  s.shown = true;
  s.text = "欢迎参加会议 Welcome";
  s.textColour = 0xFFFFFF00;    // yellow
  s.bannerColour = 0xFF0000C0;  // blue
  s.atBottom = true;
  banner.Publish(s);
  std::vector<uint8_t> picture = grey;
  ASSERT_EQ(grabber.DrawOverlay(picture.data()), picture.data());
  const QImage shot(picture.data(), 640, 480, 640 * 3, QImage::Format_BGR888);
  keep(shot, "banner.png");
  EXPECT_TRUE(near(shot.pixel(2, 433), 0, 0, 0xC0, 5));  // the band from 432, 48 high
  EXPECT_TRUE(near(shot.pixel(2, 479), 0, 0, 0xC0, 5));
  EXPECT_TRUE(near(shot.pixel(2, 431), 60, 60, 60, 5));  // above it, the picture
  int yellow = 0;
  for (int y = 432; y < 480; ++y)
    for (int x = 0; x < 640; ++x) yellow += near(shot.pixel(x, y), 255, 255, 0, 60);
  EXPECT_GT(yellow, 200);

  // Transparent and at the top: no band, the text near the top.
  s.transparent = true;
  s.atBottom = false;
  banner.Publish(s);
  picture = grey;
  ASSERT_NE(grabber.DrawOverlay(picture.data()), nullptr);
  const QImage top(picture.data(), 640, 480, 640 * 3, QImage::Format_BGR888);
  keep(top, "banner-top.png");
  EXPECT_TRUE(near(top.pixel(2, 470), 60, 60, 60, 5));
  int yellowTop = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 640; ++x) yellowTop += near(top.pixel(x, y), 255, 255, 0, 60);
  EXPECT_GT(yellowTop, 200);

  // A picture of another size than the grabber's is left alone.
  grabber.ReadFormat(320, 240, 3);
  EXPECT_EQ(grabber.DrawOverlay(picture.data()), nullptr);
}

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
