// The meeting's content: alice annotates the screen she shares and bob and
// carol see her pen in their viewers; she stops sharing; she shares a docx
// and a PDF on the whiteboard and turns their pages, and bob and carol see
// each page; carol, given the documents in alice's member list, erases
// alice's stroke with the eraser, and alice and bob see it gone.
#include <filesystem>

#include "WholeMeeting.h"

namespace wholemeeting {

using namespace contentdrivers;

void WholeMeetingEndToEnd::DocumentsOn() {
  if (documentsOn) return;
  ClickMember(2, 3);
  documentsOn = true;
}

bool WholeMeetingEndToEnd::ShowsPage(Member& m, const std::string& file, const Match& colour,
                                     std::chrono::milliseconds timeout) {
  Box seen;
  const bool ok = waitUntil(
      [&] {
        seen = BoxOf(Shot(m, file), colour, kPageTitle);
        return seen.pixels > kPageTitlePixels;
      },
      timeout, 300ms);
  if (!ok) ADD_FAILURE() << m.name << "'s page title: " << seen.Text();
  return ok;
}

void WholeMeetingEndToEnd::Annotation() {
  Step("annotation", [&] {
    ASSERT_TRUE(sharing && pattern) << "alice does not share her screen";
    // The bars above her main window, which the screenshots raised.
    a.X("xdotool windowraise " + std::to_string(pattern->Id()));
    // "注释工具" on her share bar, which the pointer at the top brings
    // back from its strip.
    auto shareBar = [&] {
      a.X("xdotool mousemove 960 1");
      return waitUntil(
          [&] {
            const auto place = ShareBarPlace(a);
            return place && place->y == 0;
          },
          20s, 100ms);
    };
    ASSERT_TRUE(shareBar()) << "no share bar at alice";
    Click(a, kShareBarAnnotationX, kShareBarButtonY);
    ASSERT_TRUE(waitUntil([&] { return !a.Windows("VadivavUdoToolbar").empty(); }, 20s, 100ms))
        << "no annotation toolbar at alice";
    PressAnnotationButton(a, 1);
    // A band on A's screen below the bars.
    constexpr int kBandX1 = 400, kBandX2 = 800, kBandY = kPatternY + kPatternH + 60;
    DrawAnnotationBand(a, kBandX1, kBandX2, kBandY);
    Grab(a, "annotation-drawn-alice.png");
    // Her red band in bob's viewer and in carol's, where each shows it.
    for (Member* m : {&who.bob, &who.carol}) {
      Activate(*m);
      const Box bar = WaitForBar("annotation-bars-" + m->name + ".png", true);
      ASSERT_GT(bar.pixels, 500) << "the bars are not at " << m->name;
      int x1 = 0, x2 = 0, y = 0;
      Map(bar, kBandX1 + 20, kBandY + 4, x1, y);
      Map(bar, kBandX2 - 20, kBandY + 4, x2, y);
      int red = 0;
      EXPECT_TRUE(waitUntil(
          [&] {
            red = RedAlong(Shot(*m, "annotation-drawn"), y, x1, x2);
            return red > (x2 - x1) * 3 / 4;
          },
          40s, 300ms))
          << "red at " << m->name << ": " << red << " of " << x2 - x1 << " along y " << y;
    }
    // A right click lets the pointer through the canvas; "注释工具" again
    // closes the tool, and the band goes with it.
    a.X("xdotool click 3");
    ASSERT_TRUE(shareBar()) << "no share bar at alice";
    Click(a, kShareBarAnnotationX, kShareBarButtonY);
    EXPECT_TRUE(waitUntil([&] { return a.Windows("VadivavUdoToolbar").empty(); }, 20s, 100ms))
        << "the annotation toolbar stayed";
  });
}

void WholeMeetingEndToEnd::StopScreenShare() {
  // The end of the screen-share step: it runs whenever that step shared.
  if (!sharing) return;
  SCOPED_TRACE("step screen-share (its end)");
  [&] {
    // alice stops with her share bar's last button.
    a.X("xdotool mousemove 960 1");
    std::optional<ScreenPlace> place;
    ASSERT_TRUE(waitUntil([&] { return (place = ShareBarPlace(a)) && place->y == 0; }, 20s, 100ms))
        << "no share bar at alice";
    Click(a, kShareBarStopX, kShareBarButtonY);
    ASSERT_TRUE(AnswerYes(a)) << "alice was not asked to stop";
    pattern.reset();
    sharing = false;
    EXPECT_TRUE(waitUntil([&] { return !ShareBarPlace(a).has_value(); }, 20s, 200ms)) << "the bar stayed";
  }();
  Activate(who.alice);
}

void WholeMeetingEndToEnd::Document() {
  Step("document", [&] {
    const fs::path docs = a.dir / "docs";
    fs::create_directories(docs);
    for (const char* name : {"pages3.docx", "pages10.pdf"})
      fs::copy_file(fs::path(DOCUMENT_FIXTURES) / name, docs / name, fs::copy_options::overwrite_existing);
    DocumentsOn();
    OpenWhiteboard(who.bob);
    OpenWhiteboard(who.carol);
    OpenWhiteboard(who.alice);

    // The docx: page 1 (blue) at alice once LibreOffice has made it, then
    // at bob and carol; "下一页" brings page 2 (green).
    ASSERT_TRUE(OpenDocument(a, docs / "pages3.docx")) << "no file dialog at alice";
    ASSERT_TRUE(ShowsPage(who.alice, "document-docx", kPageBlue, 200s)) << "no docx page at alice";
    for (Member* m : {&who.bob, &who.carol}) EXPECT_TRUE(ShowsPage(*m, "document-docx", kPageBlue));
    Activate(who.alice);
    DocumentMenu(a, "Down Down");
    for (Member* m : {&who.bob, &who.carol}) EXPECT_TRUE(ShowsPage(*m, "document-docx-2", kPageGreen));

    // The PDF in its place: page 1 (blue), then page 3 (orange).
    Activate(who.alice);
    ASSERT_TRUE(OpenDocument(a, docs / "pages10.pdf")) << "no file dialog at alice";
    for (Member* m : Everyone()) EXPECT_TRUE(ShowsPage(*m, "document-pdf", kPageBlue));
    Activate(who.alice);
    DocumentMenu(a, "Down Down");
    ASSERT_TRUE(ShowsPage(who.alice, "document-pdf-2", kPageGreen));
    DocumentMenu(a, "Down Down");
    for (Member* m : Everyone()) EXPECT_TRUE(ShowsPage(*m, "document-pdf-3", kPageOrange));
    page = kPageOrange;
    Activate(who.alice);
  });
}

void WholeMeetingEndToEnd::CarolErases() {
  Step("erase", [&] {
    ASSERT_GT(board.pixels, 0) << "no stroke of alice's to erase";
    // alice adds a short stroke above the start of hers, which stays.
    Activate(who.alice);
    Click(a, kPenButtonX, kToolbarY);
    Drag(a, {{285, 180}, {300, 180}, {315, 180}, {330, 180}});
    const Box both = BoxOf(Shot(who.alice, "erase-both"), kDark, kStrokeArea);
    ASSERT_GT(both.pixels, board.pixels) << "alice's second stroke is not on her board";

    // carol is given the documents (her row is the first) and draws the
    // eraser across the trough of alice's long stroke.
    ClickMember(0, 3);
    Activate(who.carol);
    Click(*who.carol.host, kEraserButtonX, kToolbarY);
    Drag(*who.carol.host, {{525, 185}, {540, 200}, {555, 215}});
    Box left;
    const bool erased = waitUntil(
        [&] {
          left = BoxOf(Shot(who.alice, "erase"), kDark, kStrokeArea);
          return left.pixels > 0 && left.pixels < both.pixels - board.pixels / 2;
        },
        30s, 300ms);
    EXPECT_TRUE(erased) << "alice's stroke is still at alice: " << left.Text() << ", before " << both.Text();
    EXPECT_LT(left.bottom, 200) << "more than the short stroke is left: " << left.Text();
    if (erased) {
      board = left;
      ShowsBoard(who.bob, "erase", board);
      ShowsBoard(who.carol, "erase", board);
    }
    // The documents back to alice, for what follows. Passing them on hid
    // the page at alice (as the previous holder's page is hidden at the
    // chairman); bob and carol keep it, and a newcomer gets it from her.
    ClickMember(2, 3);
    Activate(who.alice);
  });
}

}  // namespace wholemeeting
