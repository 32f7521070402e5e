// The region capture tool on Qt's offscreen platform over a frozen picture
// of our own: drags either way, the tracker's handles, the arrow keys with
// and without Shift, ESC, Enter, the right button, the coordinate box at
// the screen's edges, the colour under the pointer, the information box
// that moves away, and the region it delivers as JPEG.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <cmath>
#include <vector>

#include "client/screen/ui/CCatchScreenDlg.h"
#include "client/screen/ui/RegionCaptureTarget.h"
#include "image/ImageCodec.h"
#include "support/BuildPath.h"
#include "support/OffscreenApp.h"

namespace {

using namespace regioncapture;

constexpr int kWidth = 1280, kHeight = 720;

// Smooth colours (JPEG keeps them close) with a pure blue square at
// (600, 300)..(640, 340).
desktop::Picture Pattern() {
  desktop::Picture p;
  p.Reset(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* px = p.Row(y) + x * 4;
      const bool blue = x >= 600 && x < 640 && y >= 300 && y < 340;
      px[0] = blue ? 255 : uint8_t(x * 255 / kWidth);
      px[1] = blue ? 0 : uint8_t(y * 255 / kHeight);
      px[2] = blue ? 0 : uint8_t(128 + (x + y) % 64);
    }
  return p;
}

struct RecordingTarget : RegionCaptureTarget {
  void ShowWhiteboard() override { ++shown; }
  void SetPageImage(const desktop::Picture& region) override { pages.push_back(region); }
  int shown = 0;
  std::vector<desktop::Picture> pages;
};

class ScreenDialogsRegion : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::App();
    CCatchScreenDlg::Host host;
    host.target = &target;
    host.send = [this](std::vector<uint8_t> jpeg) { sent.push_back(std::move(jpeg)); };
    host.finished = [this] { ++finished; };
    dialog = new CCatchScreenDlg(host, Pattern());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    guard = dialog;
    dialog->show();
  }
  void TearDown() override { delete guard.data(); }

  void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton, QWidget* to = nullptr) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton
                                  : type == QEvent::MouseMove        ? heldButtons
                                                                     : Qt::MouseButtons(button);
    QWidget* receiver = to ? to : dialog;
    QMouseEvent event(type, QPointF(at), QPointF(receiver->mapToGlobal(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QApplication::sendEvent(receiver, &event);
    if (type == QEvent::MouseButtonPress) heldButtons = button;
    if (type == QEvent::MouseButtonRelease) heldButtons = Qt::NoButton;
  }
  void Drag(QPoint from, QPoint to) {
    Mouse(QEvent::MouseButtonPress, from);
    Mouse(QEvent::MouseMove, (from + to) / 2);
    Mouse(QEvent::MouseMove, to);
    Mouse(QEvent::MouseButtonRelease, to);
  }
  // A double click as the window system gives it: press, release, then the
  // second press as a double click, and its release.
  void DoubleClick(QPoint at) {
    Mouse(QEvent::MouseButtonPress, at);
    Mouse(QEvent::MouseButtonRelease, at);
    Mouse(QEvent::MouseButtonDblClick, at);
    Mouse(QEvent::MouseButtonRelease, at);
  }
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(dialog, &press);
  }
  bool Open() const { return guard && !dialog->Ended(); }
  // Closed and deleted (a closed window goes at the next turn of the loop).
  bool Gone() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return !guard;
  }

  RecordingTarget target;
  std::vector<std::vector<uint8_t>> sent;
  int finished = 0;
  CCatchScreenDlg* dialog = nullptr;
  QPointer<CCatchScreenDlg> guard;
  Qt::MouseButtons heldButtons;
};

double Psnr(const desktop::Picture& a, const image::Bgr24& b) {
  if (a.width != b.width || a.height != b.height) return 0;
  double sum = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      for (int c = 0; c < 3; ++c) {
        const double d = double(a.Row(y)[x * 4 + c]) - b.pixels[size_t(y) * b.stride + x * 3 + c];
        sum += d * d;
      }
  const double mse = sum / (double(a.width) * a.height * 3);
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

TEST_F(ScreenDialogsRegion, DragsEitherWayDeliverTheSameFrozenRegion) {
  EXPECT_EQ(target.shown, 1);
  EXPECT_EQ(dialog->geometry(), QRect(0, 0, kWidth, kHeight));
  Drag({300, 200}, {100, 100});
  EXPECT_EQ(dialog->Selection(), (Edges{100, 100, 301, 201}));
  Mouse(QEvent::MouseButtonPress, {50, 50}, Qt::RightButton);  // dropped, the tool stays
  EXPECT_FALSE(dialog->HasSelection());
  ASSERT_TRUE(Open());
  Drag({100, 100}, {300, 200});
  EXPECT_EQ(dialog->Selection(), (Edges{100, 100, 301, 201}));

  DoubleClick({200, 150});
  EXPECT_TRUE(Gone());
  EXPECT_EQ(finished, 1);
  ASSERT_EQ(target.pages.size(), 1u);
  EXPECT_EQ(target.pages[0].width, 201);
  EXPECT_EQ(target.pages[0].height, 101);
  EXPECT_EQ(target.pages[0].pixels, Cut(Pattern(), {100, 100, 301, 201}).pixels);
  ASSERT_EQ(sent.size(), 1u);
  image::Bgr24 decoded;
  ASSERT_TRUE(image::DecodeJpeg(sent[0], decoded).ok);
  EXPECT_GT(Psnr(target.pages[0], decoded), 35);
}

TEST_F(ScreenDialogsRegion, CutIsClippedToTheScreen) {
  const desktop::Picture frozen = Pattern();
  struct Case {
    Edges rect;
    int width, height;
  } cases[] = {
      {{-20, -10, 30, 40}, 30, 40},
      {{kWidth - 10, kHeight - 5, kWidth + 50, kHeight + 50}, 10, 5},
      {{40, 40, 10, 10}, 30, 30},  // inverted
      {{kWidth + 1, 0, kWidth + 9, 9}, 0, 0},
      {{5, 5, 5, 50}, 0, 0},
  };
  for (const Case& c : cases) {
    const desktop::Picture cut = Cut(frozen, c.rect);
    EXPECT_EQ(cut.width, c.width) << c.rect.left;
    EXPECT_EQ(cut.height, c.height) << c.rect.left;
  }
}

TEST_F(ScreenDialogsRegion, HandlesResizeAndADoubleClickOnOneDeliversNothing) {
  Drag({100, 100}, {299, 199});  // 200 x 100
  ASSERT_EQ(dialog->Selection(), (Edges{100, 100, 300, 200}));
  // The bottom-right handle pulls that corner; the middle moves it all.
  Drag({296, 196}, {316, 206});
  EXPECT_EQ(dialog->Selection(), (Edges{100, 100, 320, 210}));
  Drag({200, 150}, {190, 160});
  EXPECT_EQ(dialog->Selection(), (Edges{90, 110, 310, 220}));
  // A new drag outside an existing selection changes nothing.
  Drag({600, 500}, {700, 600});
  EXPECT_EQ(dialog->Selection(), (Edges{90, 110, 310, 220}));

  DoubleClick({92, 112});  // the top-left handle
  EXPECT_TRUE(Open());
  EXPECT_TRUE(dialog->HasSelection());
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(target.pages.empty());
  EXPECT_EQ(finished, 0);
}

TEST_F(ScreenDialogsRegion, ArrowKeysMoveOrShrinkTheSelection) {
  Key(Qt::Key_Left);  // nothing to move yet
  EXPECT_FALSE(dialog->HasSelection());
  Drag({50, 60}, {149, 99});
  ASSERT_EQ(dialog->Selection(), (Edges{50, 60, 150, 100}));
  for (int i = 0; i < 4; ++i) Key(Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(dialog->Selection(), (Edges{50, 60, 146, 100}));
  EXPECT_EQ(dialog->Selection().Width(), 96);
  // The key reaches the tool through the application whichever widget has it.
  QKeyEvent toInfoBox(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
  QApplication::sendEvent(dialog->InfoBox(), &toInfoBox);
  EXPECT_EQ(dialog->Selection(), (Edges{49, 60, 145, 100}));

  const Edges r{10, 20, 110, 70};
  struct Case {
    int key;
    bool shift;
    Edges expected;
  } cases[] = {
      {Qt::Key_Left, false, {9, 20, 109, 70}},   {Qt::Key_Left, true, {10, 20, 109, 70}},
      {Qt::Key_Up, false, {10, 19, 110, 69}},    {Qt::Key_Up, true, {10, 20, 110, 69}},
      {Qt::Key_Right, false, {11, 20, 111, 70}}, {Qt::Key_Right, true, {11, 20, 110, 70}},
      {Qt::Key_Down, false, {10, 21, 110, 71}},  {Qt::Key_Down, true, {10, 21, 110, 70}},
  };
  for (const Case& c : cases) EXPECT_EQ(Nudged(r, c.key, c.shift), c.expected) << c.key << " " << c.shift;
}

TEST_F(ScreenDialogsRegion, EnterDoesNothingEscapeDropsThenEnds) {
  Drag({100, 100}, {200, 200});
  Key(Qt::Key_Return);
  Key(Qt::Key_Enter);
  dialog->Command(CCatchScreenDlg::kCommandOk);
  EXPECT_TRUE(dialog->HasSelection());
  ASSERT_TRUE(Open());
  Key(Qt::Key_Escape);
  EXPECT_FALSE(dialog->HasSelection());
  ASSERT_TRUE(Open());
  EXPECT_EQ(finished, 0);
  Key(Qt::Key_Escape);
  EXPECT_TRUE(Gone());
  EXPECT_EQ(finished, 1);
  EXPECT_TRUE(sent.empty());
}

TEST_F(ScreenDialogsRegion, CommandAndRightClickEndWithoutSelection) {
  Drag({100, 100}, {200, 200});
  dialog->Command(CCatchScreenDlg::kCommandCancel);  // drops
  ASSERT_TRUE(Open());
  Mouse(QEvent::MouseButtonPress, {10, 500}, Qt::RightButton);
  EXPECT_TRUE(Gone());
  EXPECT_EQ(finished, 1);
}

TEST_F(ScreenDialogsRegion, CoordinateBoxKeepsOnTheScreen) {
  const int w = 80, h = 14;
  struct Case {
    QPoint pointer;
    QRect box;
  } cases[] = {
      {{400, 300}, QRect(QPoint(403, 300 - 84 - 3), QPoint(403 + w - 1, 296))},
      {{kWidth - 20, 300}, QRect(QPoint(kWidth - 23 - w, 213), QPoint(kWidth - 24, 296))},
      {{400, 50}, QRect(QPoint(403, 53), QPoint(402 + w, 50 + 84 + 2))},
      {{kWidth - 20, 20}, QRect(QPoint(kWidth - 23 - w, 23), QPoint(kWidth - 24, 20 + 84 + 2))},
  };
  for (const Case& c : cases) EXPECT_EQ(CoordinateBox(c.pointer, w, h, kWidth), c.box) << c.pointer.x();

  // Drawn while the button is held, near the top-right corner: below and
  // to the left of the pointer.
  Mouse(QEvent::MouseButtonPress, {kWidth - 200, 120});
  Mouse(QEvent::MouseMove, {kWidth - 5, 8});
  const QImage shot = dialog->grab().toImage();
  const QRect box = dialog->LastCoordinateBox();
  ASSERT_FALSE(box.isEmpty());
  EXPECT_LT(box.right(), kWidth - 5);
  EXPECT_GT(box.top(), 8);
  QDir().mkpath(ARTIFACT_DIR);
  EXPECT_TRUE(shot.save(QString(ARTIFACT_DIR) + "/region-capture-corner.png"));
  Mouse(QEvent::MouseButtonRelease, {kWidth - 5, 8});
}

TEST_F(ScreenDialogsRegion, PixelLineHintsAndTheInfoBoxThatMovesAway) {
  Mouse(QEvent::MouseMove, {620, 320});
  EXPECT_TRUE(dialog->InfoText().contains("当前像素RGB (0,0,255)")) << dialog->InfoText().toStdString();
  EXPECT_TRUE(dialog->InfoText().contains("按下鼠标左键不放选择截取范围"));
  Mouse(QEvent::MouseButtonPress, {400, 200});
  Mouse(QEvent::MouseMove, {500, 260});
  EXPECT_TRUE(dialog->InfoText().contains("松开鼠标左键确定截取范围"));
  QDir().mkpath(ARTIFACT_DIR);
  EXPECT_TRUE(dialog->grab().save(QString(ARTIFACT_DIR) + "/region-capture-drag.png"));
  Mouse(QEvent::MouseButtonRelease, {500, 260});
  EXPECT_TRUE(dialog->InfoText().contains("截取范围内双击鼠标左键保存图像"));

  QWidget* box = dialog->InfoBox();
  EXPECT_EQ(box->pos(), QPoint(10, 10));
  Mouse(QEvent::MouseMove, {20, 20}, Qt::NoButton, box);
  EXPECT_EQ(box->pos(), QPoint(10, 10));  // the first visit keeps it at the left
  Mouse(QEvent::MouseMove, {20, 20}, Qt::NoButton, box);
  EXPECT_EQ(box->pos(), QPoint(kWidth - 180 * dialog->logicalDpiX() / 96, 10));
  Mouse(QEvent::MouseMove, {20, 20}, Qt::NoButton, box);
  EXPECT_EQ(box->pos(), QPoint(10, 10));
}

}  // namespace
