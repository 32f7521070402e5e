// The annotation tool's windows on Qt's offscreen platform: the toolbar's
// hit, drag and snap rules and the tip's place as tables, the entry points'
// open and closed states, clicks and drags on the toolbar, the pen colour
// kept in Client.ini, the screenshot's buttons and its pictures' names, and
// pictures of the toolbar and the tip.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>

#include "client/screen/annotation/AnnotationTool.h"
#include "client/screen/annotation/ShotRules.h"
#include "client/screen/annotation/ToolbarRules.h"
#include "client/settings/CClientSettings.h"
#include "image/ImageCodec.h"
#include "support/BuildPath.h"
#include "support/OffscreenApp.h"
#include "support/TestSupport.h"

namespace {

TEST(ScreenAnnotationToolbarRules, HitAndDrag) {
  const auto buttons = toolbar::LayoutButtons(544, 34);
  ASSERT_EQ(buttons.size(), 16u);
  EXPECT_EQ(buttons[15], (DrawRect{510, 0, 544, 34}));
  struct Case {
    int x, y, button;
  } hits[] = {{0, 0, 0}, {33, 33, 0}, {34, 0, 1}, {543, 17, 15}, {544, 17, -1}, {10, 34, -1}, {-1, 5, -1}};
  for (const Case& c : hits) EXPECT_EQ(toolbar::HitButton(buttons, c.x, c.y), c.button) << c.x << "," << c.y;
  struct Move {
    int dx, dy;
    bool drag;
  } moves[] = {{5, 0, false}, {0, -5, false}, {3, 4, false}, {6, 0, true}, {4, 4, true}, {-4, -4, true}};
  for (const Move& m : moves) EXPECT_EQ(toolbar::BeyondClick(100, 100, 100 + m.dx, 100 + m.dy), m.drag);
}

TEST(ScreenAnnotationToolbarRules, SnapToEdges) {
  const DrawRect monitor{0, 0, 1920, 1080};
  const auto at = [](int x, int y) { return DrawRect{x, y, x + 544, y + 34}; };
  struct Case {
    const char* what;
    DrawRect window;
    std::optional<DrawRect> hidden;
  } cases[] = {
      {"21 from every edge stays", at(21, 21), std::nullopt},
      {"20 from the left hides left", at(20, 500), at(6 - 544, 500)},
      {"left and top: left wins", at(5, 3), at(6 - 544, 3)},
      {"where it was made: the right edge", at(1376, 896), at(1914, 896)},
      {"20 from the top", at(600, 20), at(600, 6 - 34)},
      {"past the bottom", at(600, 1060), at(600, 1074)},
      {"21 above the bottom", at(600, 1080 - 34 - 21), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(toolbar::HiddenRect(c.window, monitor), c.hidden) << c.what;
  // On a second monitor to the right the same distances count from its edges.
  EXPECT_EQ(toolbar::HiddenRect(at(1930, 400), {1920, 0, 3840, 1080}), at(1920 + 6 - 544, 400));
}

TEST(ScreenAnnotationToolbarRules, TipPlacement) {
  const DrawRect monitor{0, 0, 1920, 1080};
  struct Case {
    const char* what;
    DrawRect button;
    int width;
    toolbar::Point at;
  } cases[] = {
      {"above, centred", {1000, 500, 1034, 534}, 50, {992, 468}},
      {"at the top: 4 below", {1000, 0, 1034, 34}, 50, {992, 38}},
      {"near the right edge: pulled left", {1900, 500, 1934, 534}, 60, {1860, 468}},
      {"near the left edge", {-20, 500, 14, 534}, 60, {0, 468}},
      {"bottom edge", {1000, 1080 + 5, 1034, 1119}, 50, {992, 1052}},
  };
  for (const Case& c : cases) EXPECT_EQ(toolbar::TipPosition(c.button, c.width, monitor), c.at) << c.what;
  EXPECT_EQ(toolbar::WidthText(4), "细线 4px");
}

TEST(ScreenAnnotationToolbarRules, ColourConversions) {
  EXPECT_EQ(toolbar::ArgbFromColorref(255), 0xFFFF0000u);
  EXPECT_EQ(toolbar::ColorrefFromArgb(0xFF0000FF), 16711680u) << "blue";
  EXPECT_EQ(toolbar::ArgbFromColorref(16711680), 0xFF0000FFu);
  EXPECT_EQ(toolbar::ColorrefFromArgb(toolbar::ArgbFromColorref(0x123456)), 0x123456u);
}

TEST(ScreenAnnotationShots, ButtonLayout) {
  struct Case {
    const char* what;
    DrawRect selection;
    int okW, okH, cancelW, cancelH;
    shots::Buttons at;
  } cases[] = {
      {"no pictures: 48 x 34 under",
       {100, 100, 400, 300},
       0,
       0,
       0,
       0,
       {{352, 302, 400, 336}, {300, 302, 348, 336}}},
      {"bottom 33 from the screen's: above",
       {100, 100, 400, 1047},
       0,
       0,
       0,
       0,
       {{352, 64, 400, 98}, {300, 64, 348, 98}}},
      {"wider cancel, taller ok",
       {100, 100, 400, 300},
       40,
       40,
       60,
       20,
       {{340, 302, 400, 342}, {276, 302, 336, 342}}},
  };
  for (const Case& c : cases) {
    const shots::Buttons b = shots::LayoutButtons(c.selection, c.okW, c.okH, c.cancelW, c.cancelH, 1080);
    EXPECT_EQ(b.ok, c.at.ok) << c.what;
    EXPECT_EQ(b.cancel, c.at.cancel) << c.what;
  }
  EXPECT_FALSE(shots::Selected({0, 0, 3, 100}));
  EXPECT_TRUE(shots::Selected({0, 0, 4, 4}));
}

TEST(ScreenAnnotationShots, SecondShotInTheSameSecondKeepsTheFirst) {
  testsupport::App();
  testsupport::TempDir dir;
  const std::string folder = (dir / "画笔消息提示").string();
  std::tm t{};
  t.tm_year = 126, t.tm_mon = 11, t.tm_mday = 16, t.tm_hour = 9, t.tm_min = 5, t.tm_sec = 7;
  QImage red(40, 30, QImage::Format_RGB32), blue(40, 30, QImage::Format_RGB32);
  red.fill(Qt::red);
  blue.fill(Qt::blue);
  const std::string first = CScreenShots::SavePicture(red, folder, t);
  const std::string second = CScreenShots::SavePicture(blue, folder, t);
  EXPECT_EQ(first, folder + "/2026-12-16_090507.jpg");
  EXPECT_EQ(second, folder + "/2026-12-16_090507_2.jpg");
  QImage a(QString::fromStdString(first)), b(QString::fromStdString(second));
  ASSERT_FALSE(a.isNull());
  ASSERT_FALSE(b.isNull());
  EXPECT_GT(qRed(a.pixel(20, 15)), 200);
  EXPECT_GT(qBlue(b.pixel(20, 15)), 200);
  // Nothing but the two pictures is left in the folder.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder)) files += e.is_regular_file();
  EXPECT_EQ(files, 2);
  EXPECT_EQ(CScreenShots::SavePicture(red, "/proc/no-such-folder", t), "");
}

TEST(ScreenAnnotationTool, FindsImagesUpToFourLevelsAbove) {
  testsupport::TempDir dir;
  const auto bin = dir / "a" / "b" / "c" / "d" / "bin";
  std::filesystem::create_directories(bin);
  std::filesystem::create_directories(dir / "a" / "b" / "images");
  std::filesystem::create_directories(dir / "a" / "b" / "c" / "drawScreenMFC" / "images");
  testsupport::writeFile(dir / "a" / "b" / "images" / "pen.png", "x");
  testsupport::writeFile(dir / "a" / "b" / "c" / "drawScreenMFC" / "images" / "ok.png", "x");
  testsupport::writeFile(dir / "a" / "b" / "c" / "images" / "ok.png", "x");
  testsupport::writeFile(dir / "a" / "images" / "far.png", "x");
  EXPECT_EQ(FindAnnotationImageFrom(bin.string(), "pen.png"),
            (dir / "a" / "b" / "images" / "pen.png").string());
  EXPECT_EQ(FindAnnotationImageFrom(bin.string(), "ok.png"),
            (dir / "a" / "b" / "c" / "drawScreenMFC" / "images" / "ok.png").string())
      << "drawScreenMFC first, nearest folder first";
  EXPECT_EQ(FindAnnotationImageFrom(bin.string(), "far.png"), "") << "five folders at most";
  EXPECT_EQ(FindAnnotationImageFrom(bin.string(), "none.png"), "");
  // The build's own pictures are found beside the executable.
  EXPECT_FALSE(FindAnnotationImage("pen.png").empty());
}

// --- The windows, offscreen

struct ToolFixture {
  testsupport::TempDir dir;
  std::unique_ptr<CClientSettings> settings;
  std::optional<uint32_t> colourAnswer;
  std::optional<int> widthAnswer;
  explicit ToolFixture(const std::string& ini = "[Client]\r\n") {
    testsupport::App();
    testsupport::writeFile(dir / "Client.ini", ini);
    settings = std::make_unique<CClientSettings>(
        (dir / "Client.ini").string(),
        std::make_unique<secret::DataProtection>("TandoraTest", (dir / "key").string(), false));
    Reset();
  }
  void Reset() {
    CToolbarWnd::Services s;
    s.settings = settings.get();
    s.grab = [](int, int, int w, int h) {
      QImage i(w, h, QImage::Format_RGB32);
      i.fill(Qt::gray);
      return i;
    };
    s.chooseColour = [this](uint32_t) { return colourAnswer; };
    s.chooseWidth = [this](int, QPoint) { return widthAnswer; };
    SetAnnotationServices(std::move(s));
  }
  ~ToolFixture() { CloseAnnotationToolbar(); }
};

QPoint Centre(CToolbarWnd& t, int button) {
  const DrawRect r = t.Buttons()[static_cast<size_t>(button)];
  return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

TEST(ScreenAnnotationTool, OpenTwiceMakesNothingNewAndBothClosesEndClosed) {
  ToolFixture f;
  ASSERT_FALSE(IsAnnotationToolbarOpen());
  ASSERT_TRUE(OpenAnnotationToolbar());
  CToolbarWnd* first = AnnotationToolbar();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(OpenAnnotationToolbar());
  EXPECT_EQ(AnnotationToolbar(), first);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(first->geometry(), QRect(screen.width() - 544, screen.height() - 184, 544, 34));
  EXPECT_EQ(first->Canvas()->geometry(), screen);
  EXPECT_TRUE(first->Canvas()->PassThrough());
  CloseAnnotationToolbar();
  EXPECT_FALSE(IsAnnotationToolbarOpen());

  // The close button: closed once the event loop has run.
  ASSERT_TRUE(OpenAnnotationToolbar());
  CToolbarWnd* second = AnnotationToolbar();
  QTest::mouseClick(second, Qt::LeftButton, {}, Centre(*second, toolbar::kCloseButton));
  EXPECT_TRUE(QTest::qWaitFor([] { return !IsAnnotationToolbarOpen(); }, 10000));
  EXPECT_TRUE(OpenAnnotationToolbar());
}

TEST(ScreenAnnotationTool, ClickRunsDragMovesAndSnaps) {
  ToolFixture f;
  ASSERT_TRUE(OpenAnnotationToolbar());
  CToolbarWnd& t = *AnnotationToolbar();
  const QPoint pen = Centre(t, toolbar::kPenButton);
  // Press, 5 pixels, release on the same button: the pen is chosen.
  QTest::mousePress(&t, Qt::LeftButton, {}, pen);
  QTest::mouseMove(&t, pen + QPoint(5, 0));
  QTest::mouseRelease(&t, Qt::LeftButton, {}, pen + QPoint(5, 0));
  EXPECT_FALSE(t.Canvas()->PassThrough());
  // Press on the rectangle, release on the line: neither.
  QTest::mousePress(&t, Qt::LeftButton, {}, Centre(t, toolbar::kRectButton));
  QTest::mouseRelease(&t, Qt::LeftButton, {}, Centre(t, toolbar::kLineButton));
  EXPECT_EQ(t.Canvas()->Board().GetTool(), AnnotationBoard::kPen);
  // Six pixels: a drag, which runs nothing.
  const QPoint pass = Centre(t, toolbar::kPassThrough);
  const QPoint start = t.pos();
  QTest::mousePress(&t, Qt::LeftButton, {}, pass);
  QTest::mouseMove(&t, pass + QPoint(-6, 0));
  EXPECT_EQ(t.pos(), start + QPoint(-6, 0));
  QTest::mouseRelease(&t, Qt::LeftButton, {}, pass);
  EXPECT_FALSE(t.Canvas()->PassThrough()) << "a drag runs no button";
  // Dropped 10 pixels from the right edge it hides, 6 pixels still showing.
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  t.move(screen.right() + 1 - 544 - 10, 200);
  t.SnapToEdge();
  EXPECT_TRUE(t.Docked());
  EXPECT_TRUE(t.Hidden());
  EXPECT_EQ(t.pos(), QPoint(screen.right() + 1 - 6, 200));
  // The pointer on the strip brings it back.
  QTest::mouseMove(&t, QPoint(2, 10));
  EXPECT_FALSE(t.Hidden());
  EXPECT_EQ(t.pos(), QPoint(screen.right() + 1 - 544 - 10, 200));
}

TEST(ScreenAnnotationTool, PenColourIsKeptInClientIni) {
  {
    ToolFixture f;
    ASSERT_TRUE(OpenAnnotationToolbar());
    CToolbarWnd& t = *AnnotationToolbar();
    EXPECT_EQ(t.Colour(), 0xFFFF0000u) << "red without a key";
    f.colourAnswer.reset();
    t.RunButton(toolbar::kColourButton);
    EXPECT_EQ(f.settings->GetPenColor(), 255u);
    f.colourAnswer = 0xFF0000FF;
    t.RunButton(toolbar::kColourButton);
    EXPECT_FALSE(t.Canvas()->PassThrough()) << "drawing after the dialog";
    EXPECT_EQ(f.settings->GetPenColor(), 16711680u);
    EXPECT_NE(testsupport::readFile(f.dir / "Client.ini").find("penColor=16711680"), std::string::npos);
    CloseAnnotationToolbar();
    ASSERT_TRUE(OpenAnnotationToolbar());
    EXPECT_EQ(AnnotationToolbar()->Colour(), 0xFF0000FFu) << "the next opening starts blue";
    EXPECT_EQ(AnnotationToolbar()->Canvas()->Board().GetColor(), 0xFF0000FFu);
  }
  ToolFixture green("[Client]\r\npenColor=65280\r\n");
  ASSERT_TRUE(OpenAnnotationToolbar());
  EXPECT_EQ(AnnotationToolbar()->Colour(), 0xFF00FF00u);
}

TEST(ScreenAnnotationTool, WidthMenuSetsNewItemsOnly) {
  ToolFixture f;
  ASSERT_TRUE(OpenAnnotationToolbar());
  CToolbarWnd& t = *AnnotationToolbar();
  f.widthAnswer = 6;
  t.RunButton(toolbar::kWidthButton);
  EXPECT_EQ(t.PenWidth(), 6);
  EXPECT_EQ(t.Canvas()->Board().GetWidth(), 6);
  f.widthAnswer.reset();
  t.RunButton(toolbar::kWidthButton);
  EXPECT_EQ(t.PenWidth(), 6) << "a dismissed menu changes nothing";
}

TEST(ScreenAnnotationTool, PicturesOfTheToolbarAndTip) {
  ToolFixture f;
  ASSERT_TRUE(OpenAnnotationToolbar());
  CToolbarWnd& t = *AnnotationToolbar();
  QTest::mouseMove(&t, Centre(t, toolbar::kArrowButton));
  ASSERT_EQ(t.Hovered(), toolbar::kArrowButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return t.Tip()->isVisible(); }, 10000));
  EXPECT_EQ(t.Tip()->Text(), "箭头");
  const QRect b(t.mapToGlobal(QPoint(t.Buttons()[5].left, 0)), QSize(34, 34));
  EXPECT_EQ(t.Tip()->geometry().bottom(), b.top() - 32 + 27);
  QDir().mkpath(ARTIFACT_DIR);
  EXPECT_TRUE(t.grab().save(QString(ARTIFACT_DIR) + "/annotation-toolbar.png"));
  EXPECT_TRUE(t.Tip()->grab().save(QString(ARTIFACT_DIR) + "/annotation-tip.png"));
}

}  // namespace
