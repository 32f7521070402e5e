// The converter thread with a fake host that records what it is asked:
// the edge cases of its pages and page files as one table, on the real
// renderer with the committed ten-page PDF and on pictures made here.
#include <gtest/gtest.h>

#include <QImage>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "client/content/DocumentConverterThread.h"
#include "client/content/DocumentHost.h"
#include "client/content/PageImages.h"
#include "image/ImageCodec.h"
#include "support/BuildPath.h"
#include "support/OffscreenApp.h"
#include "support/TestSupport.h"
#include "sys/Mutex.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using C = DocumentConverterThread;

struct Sent {
  std::vector<uint8_t> image;
  bool jpeg;
};

class RecordingHost : public DocumentHost {
 public:
  bool SendSharedImage(std::span<const uint8_t> image, bool jpeg) override {
    sys::MutexLock guard(lock);
    sent.push_back({{image.begin(), image.end()}, jpeg});
    return true;
  }
  void ClearSharedImage() override { add("clear shared"); }
  void InvalidateCanvas() override {}
  void SetFileMsg(const std::string& text) override { add("status " + text); }
  void SetPageCombos(int count, int current) override {
    add("combos " + std::to_string(count) + " " + std::to_string(current));
  }
  void ShowThumbnails(bool show) override { add(show ? "thumbnails shown" : "thumbnails hidden"); }
  void AddThumbnail(int page) override {
    sys::MutexLock guard(lock);
    thumbnails.push_back(page);
  }
  void ClearWhiteboard() override { add("board cleared"); }
  void Progress(int step) override { add("progress " + std::to_string(step)); }
  void ShowMessage(const std::string& caption, const std::string& text) override {
    add("message " + caption + " " + text);
  }
  void DocumentOpened() override { opened = true; }
  void Log(const std::string&) override {}

  void add(const std::string& line) {
    sys::MutexLock guard(lock);
    lines.push_back(line);
  }
  size_t SentCount() {
    sys::MutexLock guard(lock);
    return sent.size();
  }
  Sent Last() {
    sys::MutexLock guard(lock);
    return sent.back();
  }
  bool Has(const std::string& line) {
    sys::MutexLock guard(lock);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  std::vector<int> Thumbnails() {
    sys::MutexLock guard(lock);
    return thumbnails;
  }

  sys::Mutex lock;
  std::vector<Sent> sent GUARDED_BY(lock);
  std::vector<std::string> lines GUARDED_BY(lock);
  std::vector<int> thumbnails GUARDED_BY(lock);
  std::atomic<bool> opened{false};
};

struct Bench {
  testsupport::TempDir root;
  PageImages images;
  RecordingHost host;
  std::unique_ptr<C> thread;

  explicit Bench(std::chrono::milliseconds poll = 5ms) {
    C::Options o;
    o.pageFolder = root.path().string();
    o.converter.office.parentFolder = root.path().string();
    o.converter.renderer.program = PAGES_PATH;
    o.thumbnailPoll = poll;
    thread = std::make_unique<C>(std::move(o), images, host);
    EXPECT_TRUE(thread->Start());
  }
  fs::path Pdf() {
    const fs::path to = root / "pages10.pdf";
    if (!fs::exists(to)) fs::copy_file(fs::path(DOCUMENT_FIXTURES) / "pages10.pdf", to);
    return to;
  }
  bool WaitSent(size_t count) {
    return testsupport::waitUntil([&] { return host.SentCount() >= count; }, 30s * testsupport::kSlowdown);
  }
  // Every request before this one has been handled.
  void Settle() {
    const size_t before = host.SentCount();
    thread->PostSendImage({}, false);
    ASSERT_TRUE(WaitSent(before + 1));
    sys::MutexLock guard(host.lock);
    host.sent.pop_back();
  }
  void OpenPdf() {
    thread->PostOpen(Pdf().string());
    ASSERT_TRUE(WaitSent(1));
    ASSERT_TRUE(testsupport::waitUntil([&] { return host.opened.load(); }, 30s));
  }
};

image::Bgr24 Decoded(const Sent& s) {
  image::Bgr24 picture;
  EXPECT_TRUE(s.jpeg);
  EXPECT_TRUE(image::DecodeJpeg(s.image, picture).ok);
  return picture;
}

struct Case {
  const char* name;
  std::function<void(Bench&)> run;
  std::chrono::milliseconds poll = 5ms;  // the thumbnail worker's
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class DocumentConverterThreadCases : public ::testing::TestWithParam<Case> {};

TEST_P(DocumentConverterThreadCases, Run) {
  testsupport::App();
  Bench bench(GetParam().poll);
  GetParam().run(bench);
}

INSTANTIATE_TEST_SUITE_P(
    , DocumentConverterThreadCases,
    ::testing::Values(
        Case{"TenPagePdfSendsItsFirstPageAndWritesPageFilesOneToTen",
             [](Bench& b) {
               b.OpenPdf();
               EXPECT_EQ(b.thread->PageCount(), 10);
               EXPECT_EQ(b.thread->CurrentPage(), 1);
               const image::Bgr24 first = Decoded(b.host.Last());
               EXPECT_EQ(first.width, 935);
               EXPECT_EQ(first.height, 1210);
               EXPECT_TRUE(b.host.Has("status 总共 10页, 现在第1页 文件名: pages10.pdf"));
               EXPECT_TRUE(b.host.Has("progress 3"));
               b.thread->Post(C::kStartThumbnails);
               ASSERT_TRUE(testsupport::waitUntil([&] { return b.host.Thumbnails().size() == 11; }, 60s));
               std::vector<int> want = {-1};
               for (int i = 1; i <= 10; ++i) {
                 want.push_back(i);
                 const fs::path file = fs::path(b.thread->TmpFolder()) / (std::to_string(i) + ".jpg");
                 const std::string bytes = testsupport::readFile(file);
                 const auto size =
                     image::JpegSize({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
                 ASSERT_TRUE(size) << file;
                 EXPECT_EQ((*size)[0], 935);
               }
               EXPECT_EQ(b.host.Thumbnails(), want);
               EXPECT_FALSE(fs::exists(fs::path(b.thread->TmpFolder()) / "0011.jpg"));
             }},
        Case{"ASecondOpenEndsTheRunningWorkerAndEmptiesThePageFiles",
             [](Bench& b) {
               // A slow poll keeps the first worker running (the case's poll).
               b.OpenPdf();
               b.thread->Post(C::kStartThumbnails);
               ASSERT_TRUE(testsupport::waitUntil([&] { return b.host.Thumbnails().size() >= 2; }, 30s));
               ASSERT_TRUE(b.thread->ThumbnailsRunning() || b.host.Thumbnails().size() == 11);
               const fs::path gif = b.root / "second.jpg";
               QImage red(64, 48, QImage::Format_RGB32);
               red.fill(Qt::red);
               ASSERT_TRUE(red.save(QString::fromStdString(gif.string()), "JPG"));
               const size_t before = b.host.SentCount();
               b.thread->PostOpen(gif.string());
               ASSERT_TRUE(b.WaitSent(before + 1));
               EXPECT_FALSE(b.thread->ThumbnailsRunning());
               EXPECT_FALSE(fs::exists(b.thread->TmpFolder()));
               EXPECT_TRUE(b.host.Has("thumbnails hidden"));
               EXPECT_EQ(b.thread->PageCount(), 0);
             },
             300ms},
        Case{"NavigationPastEitherEndOrOutsideThePagesSendsNothing",
             [](Bench& b) {
               b.OpenPdf();
               b.thread->Post(C::kPrevPage);
               b.thread->Post(C::kGotoPage, 0);
               b.thread->Post(C::kGotoPage, 11);
               b.thread->Post(C::kShowPageFile, 11);
               b.Settle();
               EXPECT_EQ(b.host.SentCount(), 1u);
               EXPECT_EQ(b.thread->CurrentPage(), 1);
               b.thread->Post(C::kGotoPage, 10);
               ASSERT_TRUE(b.WaitSent(2));
               EXPECT_EQ(b.thread->CurrentPage(), 10);
               b.thread->Post(C::kNextPage);
               b.Settle();
               EXPECT_EQ(b.host.SentCount(), 2u);
               b.thread->Post(C::kPrevPage);
               ASSERT_TRUE(b.WaitSent(3));
               EXPECT_EQ(b.thread->CurrentPage(), 9);
               // The status line follows the page it tells of.
               EXPECT_TRUE(testsupport::waitUntil(
                   [&] { return b.host.Has("status 总共 10页, 现在第9页 文件名: pages10.pdf"); }, 10s));
             }},
        Case{"AGifTravelsAsKindTwelveAndABmpAsJpeg",
             [](Bench& b) {
               image::Indexed8 gif;
               gif.width = 40;
               gif.height = 30;
               gif.colours = 2;
               gif.palette[0] = 0x0000FF;
               gif.palette[1] = 0xFF0000;
               gif.pixels.assign(40 * 30, 1);
               std::vector<uint8_t> bytes;
               ASSERT_TRUE(image::EncodeGif(gif, bytes).ok);
               testsupport::writeFile(b.root / "p.gif", std::string(bytes.begin(), bytes.end()));
               b.thread->PostOpen((b.root / "p.gif").string());
               ASSERT_TRUE(b.WaitSent(1));
               Sent s = b.host.Last();
               EXPECT_FALSE(s.jpeg);
               image::Indexed8 back;
               ASSERT_TRUE(image::DecodeGif(s.image, back).ok);
               EXPECT_EQ(back.width, 40);
               EXPECT_TRUE(b.host.Has("status 文件名：p.gif"));
               QImage bmp(50, 20, QImage::Format_RGB32);
               bmp.fill(Qt::blue);
               ASSERT_TRUE(bmp.save(QString::fromStdString((b.root / "p.bmp").string()), "BMP"));
               b.thread->PostOpen((b.root / "p.bmp").string());
               ASSERT_TRUE(b.WaitSent(2));
               EXPECT_EQ(Decoded(b.host.Last()).width, 50);
             }},
        Case{"ClosingSendsOneEmptyImageAndClearsTheBoard",
             [](Bench& b) {
               b.OpenPdf();
               b.thread->Post(C::kClose);
               ASSERT_TRUE(b.WaitSent(2));
               b.Settle();
               EXPECT_EQ(b.host.SentCount(), 2u);
               EXPECT_TRUE(b.host.Last().image.empty());
               EXPECT_TRUE(b.host.Has("clear shared"));
               EXPECT_TRUE(b.host.Has("board cleared"));
               EXPECT_TRUE(b.host.Has("status 请按右键菜单进行选择文档选择"));
               EXPECT_TRUE(b.host.Has("combos 0 0"));
               {
                 sys::MutexLock guard(b.images.lock);
                 EXPECT_FALSE(b.images.page.Enabled());
               }
               // With no document, navigation does nothing.
               b.thread->Post(C::kNextPage);
               b.Settle();
               EXPECT_EQ(b.host.SentCount(), 2u);
             }},
        Case{"AFileThatIsNoPdfSaysSoAndClosesAsAFailedStart",
             [](Bench& b) {
               testsupport::writeFile(b.root / "broken.pdf", "%PDF-1.4 not really");
               b.thread->PostOpen((b.root / "broken.pdf").string());
               ASSERT_TRUE(b.WaitSent(1));
               EXPECT_TRUE(b.host.Last().image.empty());
               EXPECT_TRUE(b.host.Has("message 提示 PDF文件打不开"));
               EXPECT_TRUE(b.host.Has("progress -1"));
             }},
        Case{"WithoutLibreOfficeTheTypesOwnWarning",
             [](Bench& b) {
               // The converter looks for soffice in a PATH that has none.
               const char* path = getenv("PATH");
               const std::string kept = path ? path : "";
               setenv("PATH", b.root.path().c_str(), 1);
               fs::copy_file(fs::path(DOCUMENT_FIXTURES) / "slides3.pptx", b.root / "s.pptx");
               b.thread->PostOpen((b.root / "s.pptx").string());
               const bool sent = b.WaitSent(1);
               setenv("PATH", kept.c_str(), 1);
               ASSERT_TRUE(sent);
               EXPECT_TRUE(b.host.Has("message 警告 PowerPoint打开错误，请安装office或WPS"));
               EXPECT_TRUE(b.host.Last().image.empty());
             }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
