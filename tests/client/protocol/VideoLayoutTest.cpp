// The video view's layouts, the split and code tables, the models and the
// layout synchronisation, as tables.
#include <gtest/gtest.h>

#include <set>

#include "client/protocol/LayoutSync.h"
#include "client/protocol/VideoLayout.h"

using namespace videolayout;

namespace {

struct Spot {
  int panes, width, height;
  size_t slot;
  Rect rect;
};

}  // namespace

TEST(VideoLayoutTest, PanesLandWhereTheirLayoutPutsThem) {
  const Spot spots[] = {
      {1, 1920, 1080, 0, {0, 0, 1920, 1080}},      {2, 1920, 1080, 0, {0, 216, 960, 648}},
      {2, 1920, 1080, 1, {960, 216, 960, 648}},    {2, 1001, 601, 0, {0, 120, 500, 360}},
      {2, 1001, 601, 1, {500, 120, 500, 360}},     {4, 1920, 1080, 3, {960, 540, 960, 540}},
      {4, 1001, 601, 3, {500, 300, 500, 300}},     {6, 1920, 1080, 0, {0, 0, 1280, 720}},
      {6, 1920, 1080, 1, {1280, 0, 640, 360}},     {6, 1920, 1080, 2, {1280, 360, 640, 360}},
      {6, 1920, 1080, 3, {0, 720, 640, 360}},      {6, 1920, 1080, 5, {1280, 720, 640, 360}},
      {6, 1001, 601, 0, {0, 0, 667, 400}},         {6, 1001, 601, 5, {667, 400, 333, 200}},
      {8, 1920, 1080, 0, {0, 0, 1440, 810}},       {8, 1920, 1080, 1, {1440, 0, 480, 270}},
      {8, 1920, 1080, 3, {1440, 540, 480, 270}},   {8, 1920, 1080, 4, {0, 810, 480, 270}},
      {8, 1001, 601, 0, {0, 0, 750, 450}},         {8, 1001, 601, 7, {750, 450, 250, 150}},
      {9, 1920, 1080, 4, {640, 360, 640, 360}},    {9, 1001, 601, 8, {667, 400, 333, 200}},
      {12, 1920, 1080, 11, {1440, 720, 480, 360}}, {12, 1001, 601, 11, {750, 400, 250, 200}},
      {16, 1920, 1080, 15, {1440, 810, 480, 270}}, {16, 1001, 601, 5, {250, 150, 250, 150}},
      {25, 1920, 1080, 24, {1536, 864, 384, 216}}, {25, 1001, 601, 24, {800, 480, 200, 120}},
  };
  for (const Spot& s : spots) {
    const auto rects = LayoutPanes(s.panes, s.width, s.height);
    ASSERT_GT(rects.size(), s.slot) << s.panes;
    EXPECT_EQ(rects[s.slot], s.rect) << s.panes << " panes, slot " << s.slot << " at " << s.width;
  }
}

TEST(VideoLayoutTest, EveryLayoutHasItsPanesInsideTheAreaAndApart) {
  for (auto [w, h] : {std::pair{1920, 1080}, std::pair{1001, 601}}) {
    for (int panes : kPaneCounts) {
      const auto rects = LayoutPanes(panes, w, h);
      ASSERT_EQ(rects.size(), static_cast<size_t>(panes)) << panes;
      for (size_t i = 0; i < rects.size(); ++i) {
        const Rect& a = rects[i];
        EXPECT_TRUE(a.x >= 0 && a.y >= 0 && a.width > 0 && a.height > 0 && a.x + a.width <= w &&
                    a.y + a.height <= h)
            << panes << " slot " << i;
        for (size_t j = i + 1; j < rects.size(); ++j) {
          const Rect& b = rects[j];
          const bool apart =
              a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;
          EXPECT_TRUE(apart) << panes << " slots " << i << " and " << j;
        }
      }
    }
    // Two panes leave the top and bottom fifths empty.
    for (const Rect& r : LayoutPanes(2, w, h)) {
      EXPECT_GE(r.y, h / 5);
      EXPECT_LE(r.y + r.height, h - h / 5);
    }
  }
  // No layout for other counts (and none divides by a zero count).
  for (int panes : {-1, 3, 5, 10, 26}) EXPECT_TRUE(LayoutPanes(panes, 1920, 1080).empty()) << panes;
  EXPECT_TRUE(LayoutPanes(9, 0, 0).size() == 9);
}

TEST(VideoLayoutTest, ALayoutRequestKeepsTheCountUnlessItIsALayout) {
  struct Case {
    int current, requested;
    LayoutRequest expected;
  } cases[] = {
      {9, 9, {9, false}}, {9, 3, {9, true}},   {9, 5, {9, true}},     {9, 10, {9, true}},
      {4, 0, {0, true}},  {0, 25, {25, true}}, {12, 12, {12, false}}, {12, 16, {16, true}},
  };
  for (const Case& c : cases) {
    const LayoutRequest r = RequestPanes(c.current, c.requested);
    EXPECT_EQ(r.panes, c.expected.panes) << c.current << "->" << c.requested;
    EXPECT_EQ(r.apply, c.expected.apply) << c.current << "->" << c.requested;
  }
  // The slots in their fixed order: two places out of ascending order.
  EXPECT_EQ(kSlotControlIds[3], 1005);
  EXPECT_EQ(kSlotControlIds[4], 1004);
  EXPECT_EQ(kSlotControlIds[11], 1138);
  EXPECT_EQ(kSlotControlIds[12], 1137);
  EXPECT_EQ(kSlotControlIds[24], 1230);
}

TEST(VideoLayoutTest, SplitsCodesAndCommandsMatchBothWays) {
  struct Row {
    int panes, command, code, fullScreen;
    const char* title;
  } rows[] = {
      {1, 32812, 4, 32963, "视频一分屏     "},       {2, 33029, 7, 33031, "视频二分屏     "},
      {4, 32808, 3, 32964, "视频四分屏     "},       {6, 32967, 6, 32969, "视频六分屏     "},
      {8, 33043, 11, 33045, "视频八分屏     "},      {9, 32811, 2, 32965, "视频九分屏     "},
      {12, 33092, 12, 33193, "视频十二分屏     "},   {16, 32957, 5, 32959, "视频十六分屏     "},
      {25, 33039, 10, 33041, "视频二十五分屏     "},
  };
  for (const Row& r : rows) {
    const SplitCommand* s = SplitByPanes(r.panes);
    ASSERT_NE(s, nullptr) << r.panes;
    EXPECT_EQ(s->command, r.command);
    EXPECT_EQ(s->code, r.code);
    EXPECT_STREQ(s->title, r.title);
    EXPECT_EQ(SplitByCommand(r.command), s);
    EXPECT_EQ(SplitByFullScreenCommand(r.fullScreen), s);
    EXPECT_EQ(ViewCode(r.panes), r.code);  // twelve panes report 12 on activation too
    EXPECT_EQ(CommandOfCode(r.code), r.command);
  }
  EXPECT_EQ(ViewCode(0), std::nullopt);
  EXPECT_EQ(CommandOfCode(0), 32899);
  EXPECT_EQ(CommandOfCode(1), 32901);
  EXPECT_EQ(CommandOfCode(9), 32951);
  for (int code : {8, 13, 101, 115, 124, 125, -1}) EXPECT_EQ(CommandOfCode(code), 0) << code;

  // The pane state byte of 124 both ways; other bytes name no state.
  for (auto [video, text, byte] :
       {std::tuple{false, false, 0}, {false, true, 1}, {true, false, 10}, {true, true, 11}}) {
    EXPECT_EQ(PaneStateByte(video, text), byte);
    EXPECT_EQ(PaneStateOf(static_cast<uint8_t>(byte)), (PaneState{video, text}));
  }
  for (uint8_t byte : {2, 9, 12, 255}) EXPECT_EQ(PaneStateOf(byte), std::nullopt) << int(byte);
}

TEST(VideoLayoutTest, ChosenVideosGetTheSplitThatFitsThem) {
  const std::pair<int, int> cases[] = {{0, 1},   {1, 1},   {2, 2},   {3, 4},   {4, 4},
                                       {5, 6},   {6, 6},   {7, 8},   {8, 8},   {9, 9},
                                       {10, 16}, {16, 16}, {17, 25}, {25, 25}, {40, 25}};
  for (auto [count, panes] : cases) EXPECT_EQ(PanesForCount(count), panes) << count;
}

TEST(VideoLayoutTest, ModelsAreTheirCommandSequences) {
  const std::vector<int> expected[] = {
      {32899, 32820, 32814, 32816},
      {32899, 32814, 32816, 32820, 32819},
      {32899, 32814, 32816, 32820, 32819, 32814},
      {32814, 32816, 32819, 32814, 32812},
      {32814, 32816, 32819, 32814, 32808},
      {32814, 32816, 32819, 32814, 32967},
      {32814, 32816, 32819, 32814, 32811},
      {32814, 32816, 32819, 32814, 32957},
      {32814, 32816, kHideSidePanes, 32899},
      {kHideSidePanes, kHideRemotePanes, 32899},
      {32951, 32814, 32816, 32820},
      {32951, 32814, 32816, 32820, 32819},
      {32951, 32814, 32816, 32820, 32819, 32814},
      {32814, 32816, kHideSidePanes, kResetScreenView, 32951},
      {kHideSidePanes, kHideRemotePanes, kResetScreenView, 32951},
  };
  for (int model = 101; model <= 115; ++model) {
    const auto steps = LayoutModelSteps(model);
    EXPECT_EQ(std::vector<int>(steps.begin(), steps.end()), expected[model - 101]) << model;
  }
  for (int model : {0, 100, 116, 124}) EXPECT_TRUE(LayoutModelSteps(model).empty()) << model;
}

TEST(VideoLayoutTest, RecreatedDocksFollowTheScreen) {
  // 864 rows: the control pane would be 52, so it is 65 and the local video 100.
  EXPECT_EQ(RecreatedDockSizes(1536, 864), (DockSizes{200, 100, 240, 65, 250, 120}));
  EXPECT_EQ(RecreatedDockSizes(1920, 1080), (DockSizes{200, 100, 300, 65, 300, 120}));
  EXPECT_EQ(RecreatedDockSizes(3840, 2160), (DockSizes{400, 200, 600, 130, 600, 120}));
  EXPECT_EQ(RecreatedDockSizes(1024, 768), (DockSizes{200, 100, 213, 65, 250, 120}));
}

TEST(VideoLayoutTest, TheSecondMonitorIsTheFirstThatIsNotPrimary) {
  EXPECT_EQ(FirstSecondaryScreen(1, 0), std::nullopt);
  EXPECT_EQ(FirstSecondaryScreen(0, 0), std::nullopt);
  EXPECT_EQ(FirstSecondaryScreen(2, 0), 1u);  // primary listed first
  EXPECT_EQ(FirstSecondaryScreen(2, 1), 0u);  // or last
  EXPECT_EQ(FirstSecondaryScreen(3, 0), 1u);
  // The same answer on every use.
  EXPECT_EQ(FirstSecondaryScreen(2, 1), FirstSecondaryScreen(2, 1));
}

TEST(LayoutSyncTest, TheChairmanSendsEachNewCodeInChairmanControlOnly) {
  LayoutSync sync;
  const LayoutSync::Facts free{.chairman = true, .conferenceMode = 0};
  const LayoutSync::Facts control{.chairman = true, .conferenceMode = 1};
  const LayoutSync::Facts member{.chairman = false, .conferenceMode = 1};
  EXPECT_FALSE(sync.SyncActiveLayout(3, free));  // remembered, not sent
  EXPECT_EQ(sync.ActiveLayout(), 3);
  EXPECT_FALSE(sync.SyncActiveLayout(3, control));  // the same as before
  EXPECT_TRUE(sync.SyncActiveLayout(2, control));
  EXPECT_FALSE(sync.SyncActiveLayout(2, control));  // the same split twice: once
  EXPECT_FALSE(sync.SyncActiveLayout(4, member));
  EXPECT_EQ(sync.ActiveLayout(), 4);

  // The first command sends whatever its code: nothing is remembered yet.
  LayoutSync fresh;
  EXPECT_TRUE(fresh.SyncActiveLayout(0, control));
  LayoutSync models;
  EXPECT_TRUE(models.SyncLayoutModel(101, control));
  EXPECT_FALSE(models.SyncLayoutModel(101, control));
  EXPECT_TRUE(models.SyncLayoutModelNow(105));
  EXPECT_FALSE(models.SyncLayoutModelNow(105));  // apply and sync twice: once
  EXPECT_EQ(models.LayoutModel(), 105);
}

TEST(LayoutSyncTest, PollingAndSplitScreenSyncKeepTheCodeUnsentAndUnremembered) {
  LayoutSync sync;
  LayoutSync::Facts f{.chairman = true, .conferenceMode = 1};
  ASSERT_TRUE(sync.SyncActiveLayout(2, f));
  f.pollingRunning = true;
  EXPECT_FALSE(sync.SyncActiveLayout(3, f));
  EXPECT_EQ(sync.ActiveLayout(), 2);
  // The polling rule is the chairman's: a member's code is remembered.
  EXPECT_FALSE(sync.SyncActiveLayout(3, {.chairman = false, .conferenceMode = 1, .pollingRunning = true}));
  EXPECT_EQ(sync.ActiveLayout(), 3);
  EXPECT_FALSE(sync.SyncActiveLayout(5, {.chairman = true, .conferenceMode = 1, .splitScreenSync = true}));
  EXPECT_EQ(sync.ActiveLayout(), 3);
  // Models are synchronised while polling.
  EXPECT_TRUE(sync.SyncLayoutModel(107, f));
  f.pollingRunning = false;
  EXPECT_TRUE(sync.SyncActiveLayout(2, f));
}
