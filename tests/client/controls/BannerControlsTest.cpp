// The multi-colour line and the scrolling banner on Qt's offscreen
// platform: the pieces and their limits, the style word, the drawn colours;
// the banner's speeds and periods, its ticks driven by the test (the timer
// only says when the next one is due), wrap-around at both edges, the strip
// a tick repaints, hit tests at the pieces' edges, clicks and the mouse
// messages its parent gets. The look is grabbed to PNG.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QTest>
#include <vector>

#include "client/controls/CBannerStatic.h"
#include "client/controls/CMultiColorStatic.h"
#include "client/controls/CTextPiece.h"
#include "support/BuildPath.h"
#include "support/OffscreenApp.h"
#include "support/TestSupport.h"

namespace {

using testsupport::App;

constexpr uint32_t kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00FF00;

// Records the rectangles its target paints and the presses its target
// (a parent) receives.
struct Recorder : QObject {
  std::vector<QRect> paints;
  std::vector<QPoint> presses;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) paints.push_back(static_cast<QPaintEvent*>(e)->rect());
    if (e->type() == QEvent::MouseButtonPress)
      presses.push_back(static_cast<QMouseEvent*>(e)->position().toPoint());
    return false;
  }
};

void Save(const QImage& image, const char* name) {
  QDir().mkpath(ARTIFACT_DIR);
  EXPECT_TRUE(image.save(QString(ARTIFACT_DIR) + "/" + name));
}

bool Pump(const std::function<bool()>& done) {
  return testsupport::waitUntil(
      [&] {
        QApplication::processEvents();
        return done();
      },
      std::chrono::seconds(5));
}

TEST(MultiColorStatic, PieceWordsKeepTheirBits) {
  App();
  CTextPiece p("会议", kRed | CTextPiece::kBold);
  EXPECT_EQ(p.TextColor(), kRed);
  EXPECT_TRUE(p.Bold());
  EXPECT_FALSE(p.Italic());
  EXPECT_EQ(p.BkColor(), CTextPiece::ButtonFace()) << "-1 is the button colour";
  p.SetTextColor(kGreen);
  EXPECT_EQ(p.Style(), kGreen | CTextPiece::kBold) << "the colour leaves the style bits";
  p.SetItalic(true);
  p.SetUnderline(true);
  p.SetBold(false);
  p.SetBold(false);
  EXPECT_EQ(p.Style(), kGreen | CTextPiece::kItalic | CTextPiece::kUnderline);
  p.SetBkColor(kBlue);
  EXPECT_EQ(p.BkColor(), kBlue);
  const CTextPiece none;
  EXPECT_TRUE(none.Text().isEmpty());
  EXPECT_EQ(none.Style(), 0u);
  EXPECT_EQ(none.BkColor(), CTextPiece::ButtonFace());
}

TEST(MultiColorStatic, PiecesAreSetOnlyWhereTheyMayGo) {
  App();
  CMultiColorStatic line;
  ASSERT_TRUE(line.AddText("一", kRed));
  ASSERT_TRUE(line.AddText("二", kGreen));
  struct Case {
    const char* name;
    int index;
    QString text;
    bool ok;
    QString joined;
  } cases[] = {
      {"before the first", -1, "x", false, "一二"}, {"past the end", 3, "x", false, "一二"},
      {"empty text", 0, "", false, "一二"},         {"at the end appends", 2, "三", true, "一二三"},
      {"inside replaces", 1, "贰", true, "一贰三"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(line.SetPiece(c.index, CTextPiece(c.text, kBlue)), c.ok);
    EXPECT_EQ(line.GetText(), c.joined);
  }
  EXPECT_EQ(line.GetPiece(1).TextColor(), kBlue);
  EXPECT_EQ(line.GetPiece(7), CTextPiece()) << "out of range: an empty piece";
  EXPECT_FALSE(line.RemovePiece(3));
  EXPECT_TRUE(line.RemovePiece(0));
  EXPECT_EQ(line.GetText(), "贰三");

  char16_t buffer[3] = {u'x', u'x', u'x'};
  line.SetText("会议开始");
  EXPECT_EQ(line.GetPieceCount(), 1);
  EXPECT_EQ(line.GetPiece(0).Style(), 0u) << "black";
  EXPECT_EQ(line.GetText(buffer, 2), 4) << "the whole length";
  EXPECT_EQ(std::u16string(buffer), u"会议") << "two units and the terminator";
  line.RemoveAll();
  EXPECT_EQ(line.GetPieceCount(), 0);
  EXPECT_EQ(line.GetText(), "");
}

TEST(MultiColorStatic, EachPieceIsDrawnOnItsOwnBackground) {
  App();
  CMultiColorStatic line;
  line.resize(240, 24);
  line.SetBkColor(kGreen);
  line.AddText("红色", kRed, kBlue);  // on its own blue
  line.AddText("黑色", 0);            // on the line's green
  const QImage image = line.grab().toImage();
  Save(image, "multi-colour-line.png");
  // The first piece's box is blue up to its end; the second piece and the
  // rest are the line's green.
  int blueEnd = 0;
  for (int x = 0; x < image.width(); ++x)
    for (int y = 0; y < image.height(); ++y)
      if (image.pixelColor(x, y) == QColor(0, 0, 255)) blueEnd = x + 1;
  ASSERT_GT(blueEnd, 10);
  int green = 0;
  for (int y = 0; y < image.height(); ++y) green += image.pixelColor(blueEnd, y) == QColor(0, 255, 0);
  EXPECT_GT(green, 0) << "the second piece on the line's colour";
  EXPECT_EQ(image.pixelColor(image.width() - 1, 12), QColor(0, 255, 0)) << "after the text";
  int red = 0;
  for (int x = 0; x < blueEnd; ++x)
    for (int y = 0; y < image.height(); ++y) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() > 200 && c.green() < 60 && c.blue() < 60) ++red;
    }
  EXPECT_GT(red, 20) << "the first piece's text is red";
}

TEST(BannerStatic, SpeedsGiveTheirPeriodsAndDirections) {
  App();
  struct Case {
    int speed;
    int expectSpeed, period, direction;
    bool pending;
  } cases[] = {
      {1001, 0, 100, 1, false},     // ignored: nothing changes
      {-1001, 0, 100, 1, false},    // ignored
      {-1000, -1000, 10, 1, true},  // to the right every 10 ms
      {1000, 1000, 10, -1, true},  {300, 300, 33, -1, true},
      {100, 100, 100, -1, true},   {7, 7, 1428, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    CBannerStatic banner;
    banner.SetSpeed(c.speed);
    EXPECT_EQ(banner.GetSpeed(), c.expectSpeed);
    EXPECT_EQ(banner.GetPeriod(), c.period);
    EXPECT_EQ(banner.GetDirection(), c.direction);
    EXPECT_EQ(banner.TickPending(), c.pending);
    if (c.pending) {
      EXPECT_EQ(banner.PendingDelayMs(), c.period);
    }
  }
  CBannerStatic banner;
  banner.SetSpeed(300);
  banner.SetSpeed(0);
  EXPECT_FALSE(banner.TickPending()) << "0 cancels the pending tick";
  EXPECT_EQ(banner.GetSpeed(), 300) << "and keeps the speed";
  banner.SetSpeed(1001);
  EXPECT_FALSE(banner.TickPending());
  EXPECT_EQ(banner.GetPeriod(), 33);
}

TEST(BannerStatic, TextsWrapAroundAtBothEdges) {
  App();
  for (int speed : {300, -300}) {
    SCOPED_TRACE(speed);
    CBannerStatic banner;
    banner.resize(120, 20);
    banner.AddText("即时公告", kRed);
    banner.SetSpeed(speed);
    (void)banner.grab();  // a paint measures the text
    const int width = banner.TextWidth();
    ASSERT_GT(width, 20);
    banner.Tick();
    EXPECT_EQ(banner.Offset(), speed > 0 ? -1 : 1) << "one pixel per tick";
    EXPECT_TRUE(banner.TickPending());
    EXPECT_EQ(banner.PendingDelayMs(), 33);
    if (speed > 0) {
      // Gone on the left only once the last pixel has left.
      for (int i = 1; i < width; ++i) banner.Tick();
      EXPECT_EQ(banner.Offset(), -width);
      banner.Tick();
      EXPECT_EQ(banner.Offset(), 120) << "re-enters from the right";
    } else {
      for (int i = 1; i < 120; ++i) banner.Tick();
      EXPECT_EQ(banner.Offset(), 120);
      banner.Tick();
      EXPECT_EQ(banner.Offset(), -width) << "re-enters from the left";
    }
  }
  CBannerStatic still;
  still.resize(120, 20);
  still.AddText("停", kRed);
  still.SetSpeed(100);
  still.SetScrollEnabled(false);
  still.Tick();
  EXPECT_EQ(still.Offset(), 0) << "scrolling off: the text stands";
  EXPECT_TRUE(still.TickPending()) << "the ticks go on";
}

TEST(BannerStatic, ATickRepaintsOnlyTheUncoveredStrip) {
  App();
  QWidget parent;
  parent.resize(300, 40);
  auto* banner = new CBannerStatic(&parent);
  banner->setGeometry(10, 10, 200, 20);
  banner->AddText("滚动的即时公告", kRed, kBlue);
  banner->SetBkColor(kGreen);
  Recorder recorder;
  banner->installEventFilter(&recorder);
  parent.show();
  ASSERT_TRUE(Pump([&] { return !recorder.paints.empty(); }));
  recorder.paints.clear();
  banner->SetSpeed(500);
  banner->Tick();
  ASSERT_TRUE(Pump([&] { return !recorder.paints.empty(); }));
  EXPECT_EQ(recorder.paints.front(), QRect(199, 0, 1, 20)) << "a leftward tick uncovers the right column";
  recorder.paints.clear();
  banner->SetSpeed(-500);
  banner->Tick();
  ASSERT_TRUE(Pump([&] { return !recorder.paints.empty(); }));
  EXPECT_EQ(recorder.paints.front(), QRect(0, 0, 1, 20)) << "a rightward tick the left column";
  Save(banner->grab().toImage(), "banner.png");
}

TEST(BannerStatic, HitsFallOnThePieceStartsOfTheLastPaint) {
  App();
  CBannerStatic banner;
  banner.resize(300, 20);
  EXPECT_EQ(banner.HitTest(5), -1) << "nothing painted yet";
  banner.AddText("甲", kRed);
  banner.AddText("乙乙", kGreen);
  (void)banner.grab();
  const std::vector<int> starts = banner.PieceStarts();
  ASSERT_EQ(starts.size(), 2u);
  const int end = banner.Offset() + banner.TextWidth();
  struct Case {
    int x, piece;
  } cases[] = {{starts[0], 0}, {starts[1] - 1, 0}, {starts[1], 1}, {end - 1, 1}, {end, -1}, {end + 40, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(banner.HitTest(c.x), c.piece);
  }
  // Moved right by ticks, the space before the first start hits nothing.
  banner.SetSpeed(-100);
  for (int i = 0; i < 5; ++i) banner.Tick();
  (void)banner.grab();
  EXPECT_EQ(banner.PieceStarts()[0], 5);
  EXPECT_EQ(banner.HitTest(4), -1);
  EXPECT_EQ(banner.HitTest(5), 0);
}

TEST(BannerStatic, ClicksGoToTheCallbackOrOnToTheParent) {
  App();
  QWidget parent;
  parent.resize(300, 60);
  auto* banner = new CBannerStatic(&parent);
  banner->setGeometry(20, 30, 200, 20);
  banner->AddText("点我", kRed);
  banner->SetHandCursor(QCursor(Qt::PointingHandCursor));
  Recorder recorder;
  parent.installEventFilter(&recorder);
  parent.show();
  (void)banner->grab();
  const int width = banner->TextWidth();
  ASSERT_GT(width, 4);

  // Without a callback even a hit goes to the parent, in its coordinates.
  QTest::mouseClick(banner, Qt::LeftButton, {}, QPoint(2, 5));
  ASSERT_EQ(recorder.presses.size(), 1u);
  EXPECT_EQ(recorder.presses[0], QPoint(22, 35));

  std::vector<int> clicked;
  QWidget* seenParent = nullptr;
  banner->SetClickCallback([&](QWidget* p, int piece, CBannerStatic* b) {
    seenParent = p;
    clicked.push_back(piece);
    EXPECT_EQ(b, banner);
  });
  QTest::mouseClick(banner, Qt::LeftButton, {}, QPoint(2, 5));
  EXPECT_EQ(clicked, std::vector<int>{0});
  EXPECT_EQ(seenParent, &parent);
  EXPECT_EQ(recorder.presses.size(), 1u) << "a handled click stays with the banner";
  QTest::mouseClick(banner, Qt::LeftButton, {}, QPoint(width + 10, 5));
  QTest::mouseClick(banner, Qt::RightButton, {}, QPoint(2, 5));
  EXPECT_EQ(clicked.size(), 1u);
  ASSERT_EQ(recorder.presses.size(), 3u) << "a miss and the right button go on";
  EXPECT_EQ(recorder.presses[1], QPoint(20 + width + 10, 35));

  QTest::mouseMove(banner, QPoint(2, 5));
  EXPECT_EQ(banner->cursor().shape(), Qt::PointingHandCursor);
  QTest::mouseMove(banner, QPoint(width + 20, 5));
  EXPECT_EQ(banner->cursor().shape(), Qt::ArrowCursor);
}

}  // namespace
