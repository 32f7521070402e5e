// The floating share bar: its start, docking and slide rules as tables on a
// 1920-pixel display, and the bar itself on Qt's offscreen platform with a
// fake main window (its timer, slides and buttons).
#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QTimer>
#include <string>
#include <vector>

#include "client/screen/ShareBarDocking.h"
#include "client/screen/ui/CScreenLittleDlg.h"
#include "support/BuildPath.h"
#include "support/OffscreenApp.h"

using namespace sharebar;

namespace {

constexpr int S = 1920;

Box At(int x, int y, int w = 420, int h = 28) { return {x, y, x + w, y + h}; }

class FakeBarHost : public ShareBarHost {
 public:
  bool answer = true, sourceOk = true, annotationOpen = false;
  uint32_t target = 0;
  std::vector<std::string> log;
  void Ask(const std::string& question, std::function<void(bool)> reply) override {
    log.push_back("ask " + question);
    reply(answer);
  }
  void StopOwnSharing() override { log.push_back("stop"); }
  void RunScreenSource(QWidget* parent, std::function<void(bool)> done) override {
    log.push_back(parent ? "source over the bar" : "source");
    done(sourceOk);
  }
  uint32_t TargetWindow() override { return target; }
  void MinimiseMainWindow() override { log.push_back("minimise"); }
  void ActivateWindow(uint32_t w) override { log.push_back("activate " + std::to_string(w)); }
  bool AnnotationToolOpen() override { return annotationOpen; }
  void OpenAnnotationTool() override { log.push_back("open tool"); }
  void CloseAnnotationTool() override { log.push_back("close tool"); }
};

}  // namespace

TEST(ScreenDialogsBar, StartsAtTheTopCentreDockedToTheTop) {
  Box b = StartBox(S, 420, 28);
  EXPECT_EQ(b, At(750, 0));
  EXPECT_EQ(DockAtStart(b, S), kTop);
  EXPECT_EQ(b, At(750, 0));

  const struct {
    Box in;
    Side side;
    Box out;
  } cases[] = {
      {At(10, 300), kLeft, At(0, 300)},      {At(1490, 300), kRight, At(1500, 300)},
      {At(10, 20), kTop, At(0, 0)},          {At(500, 300), kUndocked, At(500, 300)},
      {At(-417, 300), kLeft, At(-417, 300)},  // hidden at the left: right is 3, not moved
  };
  for (const auto& c : cases) {
    Box box = c.in;
    EXPECT_EQ(DockAtStart(box, S), c.side) << c.in.left << "," << c.in.top;
    EXPECT_EQ(box, c.out) << c.in.left << "," << c.in.top;
  }
}

TEST(ScreenDialogsBar, DocksWhileDragged) {
  const struct {
    const char* name;
    Side side;
    Box proposed;
    Point pointer;
    Side after;
    Box placed;
  } cases[] = {
      {"near the top", kUndocked, At(600, 20), {700, 30}, kTop, At(600, 0)},
      {"near the left, even near the top", kUndocked, At(34, 20), {100, 30}, kLeft, At(0, 0)},
      {"35 from the left does not dock", kUndocked, At(35, 300), {100, 310}, kUndocked, At(35, 300)},
      {"near the right", kUndocked, At(1480, 300), {1600, 310}, kRight, At(1500, 300)},
      {"free", kUndocked, At(600, 300), {700, 310}, kUndocked, At(600, 300)},
      {"top, pointer below 35 undocks", kTop, At(600, 40), {700, 50}, kUndocked, At(600, 35)},
      {"top stays and snaps left", kTop, At(20, 10), {100, 20}, kTop, At(0, 0)},
      {"top stays and snaps right", kTop, At(1490, 10), {1600, 20}, kTop, At(1500, 0)},
      {"left, pointer past the right edge", kLeft, At(5, 300), {430, 310}, kUndocked, At(35, 300)},
      {"left stays at 0, top snaps", kLeft, At(5, 20), {100, 30}, kLeft, At(0, 0)},
      {"right, pointer left of the bar", kRight, At(1490, 300), {1480, 310}, kUndocked, At(1455, 300)},
      {"right stays at the edge", kRight, At(1490, 300), {1600, 310}, kRight, At(1500, 300)},
  };
  for (const auto& c : cases) {
    Box box = c.proposed;
    EXPECT_EQ(DockWhileMoving(c.side, box, c.pointer, S), c.after) << c.name;
    EXPECT_EQ(box, c.placed) << c.name;
  }
}

TEST(ScreenDialogsBar, SlidesToAStripAndBack) {
  const struct {
    Side side;
    Box shown, hidden;
    Point outStep, inStep;
  } cases[] = {
      {kTop, At(750, 0), At(750, -25), {0, -14}, {0, 12}},
      {kLeft, At(0, 300), At(-417, 300), {-210, 0}, {208, 0}},
      {kRight, At(1500, 300), At(1917, 300), {210, 0}, {-208, 0}},
  };
  for (const auto& c : cases) {
    const auto out = SlideOut(c.side, c.shown, S);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->step, c.outStep) << c.side;
    EXPECT_EQ(out->final, (Point{c.hidden.left, c.hidden.top})) << c.side;
    const auto in = SlideIn(c.side, c.hidden, S);
    ASSERT_TRUE(in);
    EXPECT_EQ(in->step, c.inStep) << c.side;
    EXPECT_EQ(in->final, (Point{c.shown.left, c.shown.top})) << c.side;
  }
  EXPECT_FALSE(SlideOut(kUndocked, At(600, 300), S));
  EXPECT_FALSE(SlideIn(kUndocked, At(600, 300), S));
}

TEST(ScreenDialogsBar, TheBarHidesAfterItsTimerAndComesBack) {
  testsupport::App();
  FakeBarHost host;
  Side dock = kUndocked;
  CScreenLittleDlg bar(host, dock);
  bar.SetStatusText("状态：正在共享本机的屏幕");
  bar.show();
  bar.Start();
  const int w = bar.DisplayWidth();
  EXPECT_EQ(bar.pos(), QPoint(w / 2 - 210, 0));
  EXPECT_EQ(dock, kTop);
  EXPECT_EQ(bar.SlideTimer()->interval(), 5000);
  EXPECT_TRUE(bar.SlideTimer()->isActive());
  QDir().mkpath(ARTIFACT_DIR);
  EXPECT_TRUE(bar.grab().save(QString(ARTIFACT_DIR) + "/screen-share-bar.png"));

  bar.OnSlideTimer(bar.pos() + QPoint(5, 5));  // the pointer over it: stays
  EXPECT_EQ(bar.pos().y(), 0);
  bar.OnSlideTimer(QPoint(5, 500));
  EXPECT_FALSE(bar.SlideTimer()->isActive());
  EXPECT_EQ(bar.frameGeometry().bottom() + 1, 3);  // a 3-pixel strip
  bar.SlideIn();
  EXPECT_EQ(bar.pos(), QPoint(w / 2 - 210, 0));
  EXPECT_EQ(bar.SlideTimer()->interval(), 50);

  bar.MoveBy(QPoint(300, 200), QPoint(400, 210));  // dragged down: undocked at 35
  EXPECT_EQ(dock, kUndocked);
  EXPECT_EQ(bar.pos(), QPoint(300, 35));
  bar.MoveBy(QPoint(20, 300), QPoint(100, 310));
  EXPECT_EQ(dock, kLeft);
  EXPECT_EQ(bar.pos(), QPoint(0, 300));
}

TEST(ScreenDialogsBar, TheButtons) {
  testsupport::App();
  FakeBarHost host;
  Side dock = kUndocked;
  CScreenLittleDlg bar(host, dock);
  bar.show();
  bar.OnAnnotationTool();
  host.annotationOpen = true;
  bar.OnAnnotationTool();
  bar.OnScreenSettings();  // OK without a target window: nothing more
  host.target = 77;
  bar.OnScreenSettings();
  host.sourceOk = false;
  bar.OnScreenSettings();
  host.answer = false;
  bar.OnStopSharing();
  EXPECT_TRUE(bar.isVisible());
  host.answer = true;
  bar.OnStopSharing();
  EXPECT_FALSE(bar.isVisible());
  EXPECT_EQ(host.log, (std::vector<std::string>{"open tool", "close tool", "source over the bar",
                                                "source over the bar", "minimise", "activate 77",
                                                "source over the bar", "ask 是否确定取消自己的屏幕共享？",
                                                "ask 是否确定取消自己的屏幕共享？", "stop"}));
}
