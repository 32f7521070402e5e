// The office view's document side on Qt's offscreen platform, with a fake
// window: where DrawPage puts the frame and the page, zooming from the
// unscaled page, the exact extensions, the context menu's items by role,
// and that nothing is sent without the right to share documents.
#include <gtest/gtest.h>

#include <QImage>
#include <QMenu>
#include <QPainter>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "client/content/CVideoConferenceOfficeView.h"
#include "client/content/CWhiteboardHost.h"
#include "client/content/DocumentFrame.h"
#include "client/content/DocumentRules.h"
#include "slate/Slate.h"
#include "support/BuildPath.h"
#include "support/OffscreenApp.h"
#include "support/TestSupport.h"

namespace {

using namespace std::chrono_literals;

class NoLink : public WhiteboardLink {
 public:
  bool SendScreenRecord(std::span<const uint8_t>) override { return false; }
  bool DocumentsAllowed() const override { return false; }
  bool AnnotationOn() const override { return false; }
  std::string OwnName() const override { return "alice"; }
};

class FakeFrame : public DocumentFrame {
 public:
  void OpenRegionCapture() override {}
  void ChooseFile(const std::string&, std::function<void(std::string)> answer) override { answer(chosen); }
  void AskPage(std::function<void(int)>) override {}
  void AppendChatText(const std::string& text) override { chat.push_back(text); }
  void LeaveFullScreen() override {}
  int LayoutModel() const override { return 101; }
  void ApplyLayoutModel(int model) override { models.push_back(model); }
  bool IsChairman() const override { return chairman; }
  bool AnnotationOn() const override { return false; }
  void ToggleAnnotation() override {}
  int ScreenWidth() const override { return 1920; }
  bool DocumentsAllowed() const override { return allowed; }
  bool SendSharedImage(std::span<const uint8_t>, bool) override {
    ++sent;
    return true;
  }
  void ClearSharedImage() override {}
  void ShowMessage(const std::string&, const std::string&) override {}
  void Progress(int) override {}
  void Log(const std::string&) override {}

  std::string chosen;
  std::vector<std::string> chat;
  std::vector<int> models;
  bool chairman = false, allowed = true;
  std::atomic<int> sent{0};
};

struct ViewBench {
  QApplication& app = testsupport::App();  // before any widget
  testsupport::TempDir root;
  NoLink link;
  CWhiteboardHost host{link, {}, {}};
  CVideoConferenceOfficeView view{host};
  FakeFrame frame;

  ViewBench() {
    DocumentConverterThread::Options o;
    o.pageFolder = root.path().string();
    o.converter.office.parentFolder = root.path().string();
    o.converter.renderer.program = PAGES_PATH;
    EXPECT_TRUE(view.EnableDocuments(frame, std::move(o)));
  }
  void SetPage(int w, int h, QColor colour) {
    QImage page(w, h, QImage::Format_RGB32);
    page.fill(colour);
    view.SetPagePicture(page);
  }
  QSize PageSize() {
    sys::MutexLock guard(view.Images().lock);
    return {view.Images().page.Width(), view.Images().page.Height()};
  }
};

TEST(DocumentView, DrawPageFramesAnEightHundredPixelPageAtTheScreensMargin) {
  ViewBench b;
  b.SetPage(800, 600, Qt::red);
  QImage canvas(1920, 1080, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  {
    QPainter p(&canvas);
    b.view.DrawPage(p, SlateRect{0, 0, 1920, 1080});
  }
  std::filesystem::create_directories(ARTIFACT_DIR);
  canvas.save(QString(ARTIFACT_DIR) + "/draw-page.png");
  const QRgb grey = qRgb(0xB0, 0xB0, 0xB0), red = qRgb(255, 0, 0), white = qRgb(255, 255, 255);
  // The frame: a 12-pixel line on x 200 and 1124, y 0 and 724.
  for (int y : {100, 400, 700}) {
    EXPECT_EQ(canvas.pixel(200, y), grey) << y;
    EXPECT_EQ(canvas.pixel(1124, y), grey) << y;
    EXPECT_EQ(canvas.pixel(195, y), grey);
    EXPECT_EQ(canvas.pixel(190, y), white);
  }
  EXPECT_EQ(canvas.pixel(600, 724), grey);
  EXPECT_EQ(canvas.pixel(600, 3), grey);
  // The page's top left corner at (262, 62), its bottom right at (1061, 661).
  EXPECT_EQ(canvas.pixel(262, 62), red);
  EXPECT_EQ(canvas.pixel(261, 62), white);
  EXPECT_EQ(canvas.pixel(262, 61), white);
  EXPECT_EQ(canvas.pixel(1061, 661), red);
  EXPECT_EQ(canvas.pixel(1062, 661), white);
  // A disabled page draws nothing.
  b.view.HidePage();
  QImage blank(1920, 1080, QImage::Format_RGB32);
  blank.fill(Qt::white);
  {
    QPainter p(&blank);
    b.view.DrawPage(p, SlateRect{0, 0, 1920, 1080});
  }
  EXPECT_EQ(blank.pixel(200, 100), white);
}

TEST(DocumentView, ZoomResamplesFromTheUnscaledPageAndSendsOnlyWithTheRight) {
  ViewBench b;
  b.SetPage(400, 300, Qt::blue);
  EXPECT_EQ(b.view.OnZoom(0), 1);  // 200%
  EXPECT_EQ(b.PageSize(), QSize(800, 600));
  EXPECT_EQ(b.view.OnZoom(8), 1);  // 50% of the unscaled page, not of the zoomed one
  EXPECT_EQ(b.PageSize(), QSize(200, 150));
  EXPECT_EQ(b.view.OnZoom(3), 1);
  EXPECT_EQ(b.PageSize(), QSize(400, 300));
  EXPECT_EQ(b.view.OnZoom(13), 1);  // beyond the box's entries: 100%
  EXPECT_EQ(b.PageSize(), QSize(400, 300));
  ASSERT_TRUE(testsupport::waitUntil([&] { return b.frame.sent.load() == 4; }, 10s));
  // Without the right the zoom works here and sends nothing.
  b.frame.allowed = false;
  EXPECT_EQ(b.view.OnZoom(2), 0);
  EXPECT_EQ(b.PageSize(), QSize(500, 375));
  b.view.Converter()->PostSendImage({1}, true);  // a marker after anything queued
  ASSERT_TRUE(testsupport::waitUntil([&] { return b.frame.sent.load() == 5; }, 10s));
}

TEST(DocumentView, TypesGoByTheExactExtensionAndAnUnknownOneIsToldInTheChat) {
  using documents::DocType;
  using documents::TypeOf;
  EXPECT_EQ(TypeOf("docx"), DocType::Word);
  EXPECT_EQ(TypeOf("DOCX"), DocType::Word);
  EXPECT_EQ(TypeOf("Docx"), DocType::None);
  EXPECT_EQ(TypeOf("Pdf"), DocType::None);
  EXPECT_EQ(TypeOf("PPTX"), DocType::PowerPoint);
  EXPECT_EQ(TypeOf("GIF"), DocType::Gif);
  EXPECT_EQ(documents::ExtensionOf("/a.b/c"), "");
  EXPECT_EQ(documents::ExtensionOf("/a/文档 1.Docx"), "Docx");
  EXPECT_EQ(documents::QtFilter(documents::kTwoWordFilter), "Word 文件(*.doc);;Word 文件(*.docx)");
  ViewBench b;
  b.frame.chosen = (b.root / "report.Docx").string();
  b.view.DoMenuCommand("打开文件");
  ASSERT_EQ(b.frame.chat.size(), 1u);
  EXPECT_EQ(b.frame.chat[0], documents::kUnsupported);
  EXPECT_EQ(b.view.Converter()->Type(), DocType::None);
}

TEST(DocumentView, TheContextMenuHasInteractiveAnnotationOnlyForTheChairman) {
  ViewBench b;
  QMenu* menu = b.view.ShowContextMenu({100, 100});
  ASSERT_TRUE(menu);
  std::vector<std::string> member = b.view.MenuTexts();
  menu->hide();
  ASSERT_EQ(member.size(), 8u);
  EXPECT_EQ(member[7], "关闭文档");  // 19019
  b.frame.chairman = true;
  b.view.ShowContextMenu({100, 100})->hide();
  const std::vector<std::string>& chairman = b.view.MenuTexts();
  ASSERT_EQ(chairman.size(), 9u);
  EXPECT_EQ(chairman[0], "打开文件");
  EXPECT_EQ(chairman[7], "互动注释");  // 19019
  EXPECT_EQ(chairman[8], "关闭文档");  // 19020
  // The layout entries apply their model unless it is shown already.
  b.view.DoMenuCommand("文档全屏");
  b.view.DoMenuCommand("默认模式");
  EXPECT_EQ(b.frame.models, std::vector<int>{110});
}

}  // namespace
