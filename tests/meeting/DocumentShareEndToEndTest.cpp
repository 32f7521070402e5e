// Document sharing through the real programs on two hosts (MeetingHosts.h):
// the chairman alice switches her documents on in her member list and
// opens the committed three-page docx by a right click on her whiteboard,
// "打开文件" and the file dialog (xdotool). bob's whiteboard shows page 1
// (the blue title block of the fixture), "下一页" brings page 2 (green),
// alice's thumbnail pane gets its three page files, her pen stroke shows at
// bob over the page, and closing the document clears bob's page and board.
// A locked PDF shows its error at alice and the chat still goes through. The screens go to
// build/artifacts/content.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "ContentDrivers.h"
#include "MeetingScreens.h"
#include "support/BuildPath.h"

using namespace std::chrono_literals;
using namespace meetinghosts;
using namespace meetingscreens;
using namespace contentdrivers;

namespace {

constexpr int kTabX = 600, kTabY = 54;
constexpr int kToolbarY = 84, kPenButtonX = 347;
// An empty stretch of the page below the text (the title block is
// kPageTitle), and the canvas's view.
constexpr Region kBlank{560, 560, 1060, 760}, kCanvas{212, 106, 1590, 800};

const Match kDark = [](int r, int g, int b) { return r < 110 && g < 110 && b < 110; };

class DocumentShareEndToEnd : public TwoHostTest {
 protected:
  void Drag(const Host& host, const std::vector<std::pair<int, int>>& points) {
    std::string command = "xdotool mousemove " + std::to_string(points[0].first) + " " +
                          std::to_string(points[0].second) + " sleep 0.05 mousedown 1";
    for (size_t i = 1; i < points.size(); ++i)
      command +=
          " sleep 0.01 mousemove " + std::to_string(points[i].first) + " " + std::to_string(points[i].second);
    host.X(command + " sleep 0.05 mouseup 1");
  }
  Box Wait(const Host& host, const std::string& file, const Match& match, const Region& region,
           const std::function<bool(const Box&)>& done) {
    return WaitForBox(host, file, match, done, 60s, region);
  }
};

TEST_F(DocumentShareEndToEnd, AliceSharesADocxPageByPageAndBobFollows) {
  const std::string camera = "color=c=gray:s=320x240:r=5";
  // LibreOffice beside two meeting programs may take longer than its 60 s.
  const auto [aliceWindow, bobWindow, failure] =
      StartAliceAndBob(TANDORA_PATH, camera, {{"TANDORA_OFFICE_TIMEOUT_MS", "240000"}});
  ASSERT_TRUE(failure.empty()) << failure;

  const fs::path docs = a.dir / "docs";
  fs::create_directories(docs);
  fs::copy_file(fs::path(DOCUMENT_FIXTURES) / "pages3.docx", docs / "pages3.docx");
  fs::copy_file(fs::path(DOCUMENT_FIXTURES) / "encrypted.pdf", docs / "hostile.pdf");

  // alice's documents on (the third cell of her row, the second of two),
  // both on the whiteboard tab.
  a.X("xdotool windowactivate --sync " + aliceWindow->id);
  Click(a, 128 + 2 * 18, 391 + 1 * 20);
  bob.X("xdotool windowactivate --sync " + bobWindow->id);
  Click(bob, kTabX, kTabY);
  a.X("xdotool windowactivate --sync " + aliceWindow->id);
  Click(a, kTabX, kTabY);

  // Page 1 at alice, then at bob.
  ASSERT_TRUE(OpenDocument(a, docs / "pages3.docx"));
  // LibreOffice's first start on a loaded machine takes its time.
  Box seen = WaitForBox(
      a, "alice-page1.png", kPageBlue, [](const Box& b) { return b.pixels > kPageTitlePixels; }, 200s,
      kPageTitle);
  ASSERT_GT(seen.pixels, kPageTitlePixels) << "no page at alice: " << seen.Text();
  seen = Wait(bob, "bob-page1.png", kPageBlue, kPageTitle,
              [](const Box& b) { return b.pixels > kPageTitlePixels; });
  ASSERT_GT(seen.pixels, kPageTitlePixels) << "no page at bob: " << seen.Text();

  // Her thumbnails: the three page files, one after another.
  const fs::path tmp = a.ClientHome() / "tmp";
  EXPECT_TRUE(waitUntil(
      [&] { return fs::exists(tmp / "1.jpg") && fs::exists(tmp / "2.jpg") && fs::exists(tmp / "3.jpg"); },
      30s, 200ms));
  Grab(a, "alice-thumbnails.png");

  // "下一页": page 2 at bob.
  DocumentMenu(a, "Down Down");
  seen = Wait(bob, "bob-page2.png", kPageGreen, kPageTitle,
              [](const Box& b) { return b.pixels > kPageTitlePixels; });
  ASSERT_GT(seen.pixels, kPageTitlePixels) << "page 2 not at bob: " << seen.Text();
  EXPECT_EQ(BoxOf(Grab(bob, "bob-page2.png"), kPageBlue, kPageTitle).pixels, 0);

  // A pen stroke over the page's empty stretch.
  Click(a, kPenButtonX, kToolbarY);
  std::vector<std::pair<int, int>> stroke;
  for (int i = 0; i <= 40; ++i) stroke.emplace_back(600 + i * 10, 620 + (i % 10) * 8);
  Drag(a, stroke);
  seen = Wait(a, "alice-stroke.png", kDark, kBlank, [](const Box& b) { return b.pixels > 200; });
  ASSERT_GT(seen.pixels, 200) << "no stroke at alice";
  seen = Wait(bob, "bob-stroke.png", kDark, kBlank, [](const Box& b) { return b.pixels > 200; });
  EXPECT_GT(seen.pixels, 200) << "the stroke is not over bob's page";
  EXPECT_GT(BoxOf(Grab(bob, "bob-stroke.png"), kPageGreen, kPageTitle).pixels, kPageTitlePixels);

  // "关闭文档" (the chairman's last entry): bob's page and board are clear.
  DocumentMenu(a, "Up");
  seen = Wait(bob, "bob-closed.png", kPageGreen, kCanvas, [](const Box& b) { return b.pixels == 0; });
  EXPECT_EQ(seen.pixels, 0) << "the page is still at bob";
  EXPECT_EQ(BoxOf(Grab(bob, "bob-closed.png"), kDark, kBlank).pixels, 0) << "the stroke is still at bob";

  // A locked PDF: its error at alice, and the chat goes on.
  ASSERT_TRUE(OpenDocument(a, docs / "hostile.pdf"));
  const auto error = WaitForWindow(a, "提示", 30s);
  ASSERT_TRUE(error) << "no error box at alice";
  Grab(a, "alice-hostile.png");
  a.X("xdotool windowactivate --sync " + error->id + " key Return");
  EXPECT_TRUE(SayUntilHeard(a, *aliceWindow, bob, "alice", "文档之后"));
}

}  // namespace
