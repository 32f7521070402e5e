// The annotation tool on a private X display of 1920 x 1080 with openbox and
// a compositing manager, driven by xdotool as a user would and read back from
// the root window: the toolbar's place, pass-through, pen strokes, undo and
// redo, the eraser, the mosaic, text, the toolbar sliding away and back, the
// tip, and the screenshot's picture and clipboard.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "client/screen/annotation/AnnotationTool.h"
#include "support/BuildPath.h"
#include "support/PatternWindow.h"
#include "support/RootScreen.h"
#include "support/TestSupport.h"
#include "support/X11Windows.h"

namespace {

// Puts a window at the bottom of the stack: the pattern is the desktop the
// tool draws over.
void Lower(uint32_t window) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  const uint32_t below = XCB_STACK_MODE_BELOW;
  xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &below);
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // a round trip
  xcb_disconnect(c);
}

constexpr int kToolbarX = 1920 - 544, kToolbarY = 1080 - 184;

// A grey-green background whose 12-pixel blocks have a centre pixel of
// their own colour, so that a mosaic shows which pixel it sampled.
uint32_t Pattern(int x, int y) {
  if (x % 12 == 6 && y % 12 == 6) return 0x000000FFu | static_cast<uint32_t>((x * 7) & 0xFF) << 16;
  return 0x00308030;
}

class ScreenAnnotationX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_display = new testx11::PrivateDisplay({"1920x1080"}, false, true);
    static int argc = 1;
    static char arg0[] = "annotation-x11";
    static char* argv[] = {arg0, nullptr};
    qputenv("QT_QPA_PLATFORM", "xcb");
    s_app = new QApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    CloseAnnotationToolbar();
    delete s_app;
    delete s_display;
  }

  void SetUp() override {
    ASSERT_TRUE(s_display->Ready());
    ASSERT_TRUE(AnnotationCompositing()) << "xcompmgr runs";
    m_pattern = std::make_unique<testx11::PatternWindow>(0, 0, 1920, 1080, Pattern);
    ASSERT_TRUE(m_pattern->Ready());
    Lower(m_pattern->Id());
    m_screen = std::make_unique<testsupport::RootScreen>(std::getenv("DISPLAY"));
    CToolbarWnd::Services services;
    services.chooseWidth = [](int, QPoint) { return std::optional<int>(); };
    services.chooseColour = [](uint32_t) { return std::optional<uint32_t>(); };
    SetAnnotationServices(services);
    ASSERT_TRUE(OpenAnnotationToolbar());
    m_tool = AnnotationToolbar();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_tool, 20000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_tool->Canvas(), 20000));
    Settle();
  }
  void TearDown() override { CloseAnnotationToolbar(); }

  // Lets the compositor and the toolbar catch up.
  static void Settle(int ms = 300) { QTest::qWait(ms); }

  static void Xdo(const std::string& args) {
    QProcess p;
    p.start("xdotool", QProcess::splitCommand(QString::fromStdString(args)));
    ASSERT_TRUE(p.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 20000));
    Settle(150);
  }
  static void Click(int x, int y, int button = 1) {
    Xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click " + std::to_string(button));
  }
  static void Drag(int x1, int y1, int x2, int y2) {
    std::string a = "mousemove " + std::to_string(x1) + " " + std::to_string(y1) + " mousedown 1";
    for (int i = 1; i <= 8; ++i)
      a += " mousemove " + std::to_string(x1 + (x2 - x1) * i / 8) + " " +
           std::to_string(y1 + (y2 - y1) * i / 8);
    a += " mouseup 1";
    Xdo(a);
  }
  void Button(int index) { Click(kToolbarX + 34 * index + 17, kToolbarY + 17); }

  // The screen's pixel (0x00RRGGBB).
  uint32_t Pixel(int x, int y) {
    std::vector<uint8_t> px;
    if (!m_screen->Read(x, y, 1, 1, px)) return 0xFFFFFFFF;
    return static_cast<uint32_t>(px[2]) << 16 | static_cast<uint32_t>(px[1]) << 8 | px[0];
  }
  static bool Reddish(uint32_t c) {
    return (c >> 16 & 0xFF) > 180 && (c >> 8 & 0xFF) < 90 && (c & 0xFF) < 90;
  }
  int RedAlong(int y, int x1, int x2) {
    int red = 0;
    for (int x = x1; x <= x2; x += 10) red += Reddish(Pixel(x, y));
    return red;
  }
  bool WaitScreen(const std::function<bool()>& done) { return QTest::qWaitFor(done, 20000); }
  void SaveRoot(const char* name) {
    QDir().mkpath(ARTIFACT_DIR);
    std::vector<uint8_t> px;
    ASSERT_TRUE(m_screen->Read(0, 0, 1920, 1080, px));
    QImage img(px.data(), 1920, 1080, QImage::Format_RGB32);
    EXPECT_TRUE(img.copy().save(QString(ARTIFACT_DIR) + "/" + name));
  }
  size_t Clicks() {
    size_t n = 0;
    for (const auto& e : m_pattern->WaitEvents(0, std::chrono::milliseconds(200)))
      n += e.kind == testx11::PatternWindow::Event::Kind::ButtonDown;
    return n;
  }

  static testx11::PrivateDisplay* s_display;
  static QApplication* s_app;
  std::unique_ptr<testx11::PatternWindow> m_pattern;
  std::unique_ptr<testsupport::RootScreen> m_screen;
  CToolbarWnd* m_tool = nullptr;
};

testx11::PrivateDisplay* ScreenAnnotationX11::s_display = nullptr;
QApplication* ScreenAnnotationX11::s_app = nullptr;

TEST_F(ScreenAnnotationX11, ToolbarPlacePassThroughPenUndoRedo) {
  EXPECT_EQ(m_tool->geometry(), QRect(kToolbarX, kToolbarY, 544, 34));
  // The toolbar is on the screen; the canvas lets the pattern show.
  EXPECT_TRUE(WaitScreen([&] { return Pixel(kToolbarX + 2, kToolbarY + 2) == 0; }));
  EXPECT_EQ(Pixel(500, 501), 0x308030u);
  // Right after opening a click reaches the window beneath.
  Click(500, 500);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Clicks() >= 1; }, 10000));
  const size_t before = Clicks();

  Button(1);  // pen
  Drag(100, 100, 300, 100);
  EXPECT_TRUE(WaitScreen([&] { return RedAlong(100, 100, 300) >= 19; })) << RedAlong(100, 100, 300);
  EXPECT_EQ(Clicks(), before) << "the canvas took the drag";
  SaveRoot("annotation-x11-pen.png");
  // The right button hands the mouse back.
  Click(700, 700, 3);
  Click(700, 650);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Clicks() > before; }, 10000));
  EXPECT_EQ(m_tool->Canvas()->Board().Items().size(), 1u);

  Button(11);  // undo
  EXPECT_TRUE(WaitScreen([&] { return RedAlong(100, 100, 300) == 0; }));
  EXPECT_EQ(Pixel(200, 100), 0x308030u);
  Button(12);  // redo
  EXPECT_TRUE(WaitScreen([&] { return RedAlong(100, 100, 300) >= 19; }));
}

TEST_F(ScreenAnnotationX11, EraserTakesThreeInOneStep) {
  Button(3);  // line
  Drag(100, 200, 400, 200);
  Drag(100, 250, 400, 250);
  Drag(100, 300, 400, 300);
  ASSERT_TRUE(WaitScreen([&] { return RedAlong(300, 100, 400) >= 25; }));
  Button(8);  // eraser
  Drag(240, 180, 260, 320);
  EXPECT_TRUE(WaitScreen(
      [&] { return RedAlong(200, 100, 400) + RedAlong(250, 100, 400) + RedAlong(300, 100, 400) == 0; }));
  EXPECT_TRUE(m_tool->Canvas()->Board().Items().empty());
  EXPECT_EQ(m_tool->Canvas()->Board().History().StepCount(), 4u);
  Button(11);
  EXPECT_TRUE(WaitScreen([&] { return RedAlong(250, 100, 400) >= 25; }));
  EXPECT_EQ(m_tool->Canvas()->Board().Items().size(), 3u);
}

TEST_F(ScreenAnnotationX11, MosaicTakesTheBlockCentres) {
  Button(7);  // mosaic
  Click(606, 606);
  // The 3 x 3 blocks around (606, 606): each block is its centre's colour.
  EXPECT_TRUE(WaitScreen([&] { return Pixel(600, 600) == Pattern(606, 606); }));
  for (int bx : {588, 600, 612})
    for (int by : {588, 600, 612})
      EXPECT_EQ(Pixel(bx + 1, by + 2), Pattern(bx + 6, by + 6)) << bx << "," << by;
  EXPECT_EQ(Pixel(625, 601), 0x308030u) << "the next block is untouched";
  SaveRoot("annotation-x11-mosaic.png");
}

TEST_F(ScreenAnnotationX11, TextAtTheClickPoint) {
  Button(6);  // text
  Click(600, 300);
  ASSERT_TRUE(QTest::qWaitFor([&] { return m_tool->Canvas()->TextBox().isVisible(); }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return m_tool->Canvas()->TextBox().hasFocus(); }, 10000));
  Xdo("type --delay 50 abc");
  ASSERT_TRUE(QTest::qWaitFor([&] { return m_tool->Canvas()->TextBox().toPlainText() == "abc"; }, 10000));
  Click(900, 900, 3);
  ASSERT_EQ(m_tool->Canvas()->Board().Items().size(), 1u);
  const DrawRect b = m_tool->Canvas()->Board().Items()[0]->GetBounds();
  EXPECT_EQ(b.left, 600);
  EXPECT_EQ(b.top, 300);
  int red = 0;
  EXPECT_TRUE(WaitScreen([&] {
    red = 0;
    for (int y = 300; y < 330; ++y)
      for (int x = 600; x < 640; ++x) red += Reddish(Pixel(x, y));
    return red > 10;
  }));
  SaveRoot("annotation-x11-text.png");
}

TEST_F(ScreenAnnotationX11, SlidesToTheEdgeAndBackAndShowsTips) {
  Xdo("mousemove 100 100");
  // Ten seconds after opening it slides to the right edge leaving 6 pixels.
  ASSERT_TRUE(QTest::qWaitFor([&] { return m_tool->geometry().x() == 1914; }, 30000));
  EXPECT_TRUE(WaitScreen([&] { return Pixel(1917, kToolbarY + 2) == 0 && Pixel(1900, kToolbarY + 2) != 0; }));
  // Touching the strip brings it back; leaving it hides it after 2 s.
  Xdo("mousemove 1916 " + std::to_string(kToolbarY + 17));
  Xdo("mousemove 1917 " + std::to_string(kToolbarY + 18));
  ASSERT_TRUE(QTest::qWaitFor([&] { return m_tool->geometry().x() == kToolbarX; }, 10000));
  // The tip after 400 ms of rest on a button.
  Xdo("mousemove " + std::to_string(kToolbarX + 34 * 5 + 17) + " " + std::to_string(kToolbarY + 17));
  // (The pointer came back over the close button, whose tip may show first.)
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return m_tool->Tip()->isVisible() && m_tool->Tip()->Text() == "箭头"; }, 10000));
  EXPECT_EQ(m_tool->Tip()->geometry().y(), kToolbarY - 32);
  SaveRoot("annotation-x11-tip.png");
  Xdo("mousemove 100 100");
  EXPECT_TRUE(QTest::qWaitFor([&] { return m_tool->geometry().x() == 1914; }, 10000));
}

TEST_F(ScreenAnnotationX11, ScreenshotKeepsTheStrokeNotTheDimming) {
  testsupport::TempDir home;
  std::filesystem::create_directories(home / "pictures");
  testsupport::writeFile(home / "user-dirs.dirs",
                         "XDG_PICTURES_DIR=\"" + (home / "pictures").string() + "\"\n");
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(home.path().string()));
  ASSERT_EQ(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation).toStdString(),
            (home / "pictures").string());

  Button(1);
  Drag(300, 400, 500, 400);
  ASSERT_TRUE(WaitScreen([&] { return RedAlong(400, 300, 500) >= 19; }));
  Button(14);  // screenshot
  ASSERT_TRUE(QTest::qWaitFor([&] { return m_tool->Shots().isVisible(); }, 10000));
  EXPECT_TRUE(WaitScreen([&] { return Pixel(800, 800) != 0x308030u; })) << "the screen is dimmed";
  // A drag of 3 x 100 gives no buttons.
  Drag(1000, 100, 1003, 200);
  EXPECT_TRUE(m_tool->Shots().ButtonRects().ok.Empty());
  Drag(250, 350, 550, 450);
  const DrawRect ok = m_tool->Shots().ButtonRects().ok;
  ASSERT_FALSE(ok.Empty());
  EXPECT_EQ(ok.right, 550);
  EXPECT_EQ(ok.top, 452);
  EXPECT_TRUE(WaitScreen([&] { return Pixel(400, 430) == 0x308030u; })) << "the hole shows the screen";
  SaveRoot("annotation-x11-screenshot.png");
  std::string saved;
  m_tool->Shots().OnSaved([&](const std::string& path) { saved = path; });
  Click((ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !saved.empty(); }, 20000));
  EXPECT_EQ(std::filesystem::path(saved).parent_path(), home / "pictures" / "画笔消息提示");
  QImage shot(QString::fromStdString(saved));
  ASSERT_EQ(shot.size(), QSize(300, 100));
  int red = 0;
  // JPEG's halved colour planes blur a 2-pixel line: red leads, no more.
  for (int x = 50; x < 250; x += 10) red += qRed(shot.pixel(x, 50)) > qGreen(shot.pixel(x, 50)) + 40;
  EXPECT_GE(red, 19) << "the stroke is in the picture";
  const QRgb bg = shot.pixel(150, 90);
  EXPECT_NEAR(qGreen(bg), 0x80, 12) << "not dimmed";
  EXPECT_NEAR(qRed(bg), 0x30, 12);
  QDir().mkpath(ARTIFACT_DIR);
  shot.save(QString(ARTIFACT_DIR) + "/annotation-x11-shot.png");

  // The clipboard holds the same picture.
  QProcess xclip;
  xclip.start("xclip", {"-selection", "clipboard", "-t", "image/png", "-o"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return xclip.state() == QProcess::NotRunning; }, 20000));
  QImage clip;
  ASSERT_TRUE(clip.loadFromData(xclip.readAllStandardOutput(), "PNG"));
  ASSERT_EQ(clip.size(), QSize(300, 100));
  EXPECT_TRUE(Reddish(clip.pixel(150, 50) & 0xFFFFFF));
  EXPECT_EQ(clip.pixel(150, 90) & 0xFFFFFF, 0x308030u);
}

}  // namespace
