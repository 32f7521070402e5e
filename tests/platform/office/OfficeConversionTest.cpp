// The office layer with the real LibreOffice and poppler: every fixture
// converts to its number of pages, pages are valid JPEGs of the size their
// paper gives at 110 dpi, the Chinese text leaves ink where it stands, and
// nothing is written outside the converter's private folder. Hostile inputs
// end in a clear error or a bounded page within the time-out, and leave no
// soffice or tandora-pages behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "image/ImageCodec.h"
#include "office/ChildProcess.h"
#include "office/DocumentConverter.h"
#include "support/BuildPath.h"
#include "support/TestSupport.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using office::DocumentConverter;
using office::DocumentKind;
using Status = DocumentConverter::Status;

fs::path Fixture(const std::string& name) { return fs::path(DOCUMENT_FIXTURES) / name; }

// LibreOffice starts in about 10 s of processor time; a loaded machine
// stretches that a lot.
DocumentConverter::Options Options(const fs::path& home, std::chrono::milliseconds officeTimeout = 180s,
                                   std::chrono::milliseconds pageTimeout = 30s,
                                   const std::string& renderer = PAGES_PATH) {
  DocumentConverter::Options o;
  o.office.parentFolder = home.string();
  o.office.timeout = officeTimeout * testsupport::kSlowdown;
  o.renderer.program = renderer;
  o.renderer.timeout = pageTimeout * testsupport::kSlowdown;
  return o;
}

// Dark pixels (any channel below 128) within a box of a decoded page.
int Ink(const image::Bgr24& page, int left, int top, int right, int bottom) {
  int n = 0;
  for (int y = std::max(top, 0); y < std::min(bottom, page.height); ++y)
    for (int x = std::max(left, 0); x < std::min(right, page.width); ++x) {
      const uint8_t* p = &page.pixels[size_t(y) * page.stride + size_t(x) * 3];
      if (p[0] < 128 && p[1] < 128 && p[2] < 128) ++n;
    }
  return n;
}

struct Document {
  const char* file;
  DocumentKind kind;
  int pages;
  int width, height;              // of a page at 110 dpi
  int chineseTop, chineseBottom;  // the line "文档共享测试，中文内容第N页" (0: anywhere)
};

void PrintTo(const Document& d, std::ostream* out) { *out << d.file; }

// Killed processes take a moment to be gone.
bool Gone(pid_t group) {
  return group == 0 || testsupport::waitUntil([&] { return office::GroupGone(group); }, 10s, 20ms);
}

class DocumentConversion : public ::testing::TestWithParam<Document> {};

TEST_P(DocumentConversion, GivesItsPagesAtTheirPaperSizeWithTheChineseInked) {
  const Document& d = GetParam();
  testsupport::TempDir root;
  const fs::path home = root / "home";
  fs::create_directories(home);
  // What LibreOffice would keep in a home or a temporary folder of its own.
  setenv("HOME", (root / "user").c_str(), 1);
  setenv("TMPDIR", (root / "tmp").c_str(), 1);
  fs::create_directories(root / "user");
  fs::create_directories(root / "tmp");
  pid_t conversion = 0, renderer = 0;
  {
    DocumentConverter converter(Options(home));
    const std::string ext = fs::path(d.file).extension().string().substr(1);
    ASSERT_EQ(converter.Open(Fixture(d.file).string(), ext, d.kind), Status::Ok) << converter.Error();
    ASSERT_EQ(converter.PageCount(), d.pages);
    conversion = converter.ConversionGroup();
    renderer = converter.RendererGroup();
    for (int page = 1; page <= d.pages; ++page) {
      SCOPED_TRACE(page);
      std::vector<uint8_t> jpeg;
      ASSERT_TRUE(converter.RenderPage(page, 110, jpeg)) << converter.Error();
      image::Bgr24 picture;
      ASSERT_TRUE(image::DecodeJpeg(jpeg, picture).ok);
      if (d.width) {
        EXPECT_EQ(picture.width, d.width);
        EXPECT_EQ(picture.height, d.height);
      }
      if (d.chineseTop) {
        // The Chinese characters of the line under the title block.
        EXPECT_GT(Ink(picture, 55, d.chineseTop, 380, d.chineseBottom), 500)
            << "no ink where the Chinese text stands";
      } else {
        EXPECT_GT(Ink(picture, 0, 0, picture.width, picture.height), 100);
      }
    }
    std::vector<uint8_t> none;
    EXPECT_FALSE(converter.RenderPage(d.pages + 1, 110, none));
    EXPECT_FALSE(converter.RenderPage(0, 110, none));
    // Everything the conversion wrote lies in the private folder.
    for (const auto& e : fs::recursive_directory_iterator(root.path())) {
      if (!e.is_regular_file()) continue;
      const std::string path = e.path().string();
      EXPECT_EQ(path.rfind(converter.Folder(), 0), 0u) << path << " is outside " << converter.Folder();
    }
  }
  // The converter's folder goes with it, and so do its programs.
  EXPECT_TRUE(fs::is_empty(home));
  EXPECT_TRUE(Gone(conversion));
  EXPECT_TRUE(Gone(renderer));
}

INSTANTIATE_TEST_SUITE_P(
    , DocumentConversion,
    ::testing::Values(Document{"pages3.docx", DocumentKind::Word, 3, 935, 1210, 122, 152},
                      Document{"sheets2.xlsx", DocumentKind::Excel, 2, 0, 0, 0, 0},
                      Document{"slides3.pptx", DocumentKind::PowerPoint, 3, 0, 0, 0, 0},
                      Document{"pages10.pdf", DocumentKind::Pdf, 10, 935, 1210, 188, 218}),
    [](const auto& info) {
      std::string name = info.param.file;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

// --- Hostile inputs ---------------------------------------------------------------

struct Hostile {
  const char* name;
  // The file as the user chose it, made in `folder` (from a fixture or here).
  std::function<fs::path(const fs::path& folder)> make;
  DocumentKind kind;
  std::vector<Status> allowed;  // what the open may end in
  int pages = 0;                // when it opens: its page count (0: any)
  std::string renderer = PAGES_PATH;
  std::chrono::milliseconds pageTimeout = 30s;
  // LibreOffice's time: a file it may hang on gets a short one.
  std::chrono::milliseconds officeTimeout = 180s;
};

void PrintTo(const Hostile& h, std::ostream* out) { *out << h.name; }

fs::path CopyAs(const std::string& fixture, const fs::path& folder, const std::string& name) {
  const fs::path to = folder / name;
  fs::copy_file(Fixture(fixture), to);
  return to;
}

fs::path Script(const fs::path& folder, const std::string& body) {
  const fs::path script = folder / "renderer.sh";
  testsupport::writeFile(script, "#!/bin/sh\n" + body + "\n");
  fs::permissions(script, fs::perms::owner_all);
  return script;
}

class DocumentHostileInputs : public ::testing::TestWithParam<Hostile> {};

TEST_P(DocumentHostileInputs, EndInAClearErrorOrABoundedPageAndLeaveNothingRunning) {
  const Hostile& h = GetParam();
  testsupport::TempDir root;
  const fs::path home = root / "home", files = root / "files";
  fs::create_directories(home);
  fs::create_directories(files);
  const fs::path input = h.make(files);
  std::string renderer = h.renderer;
  if (renderer.rfind("sh:", 0) == 0) renderer = Script(files, renderer.substr(3)).string();
  DocumentConverter converter(Options(home, h.officeTimeout, h.pageTimeout, renderer));
  const auto started = std::chrono::steady_clock::now();
  const std::string ext = input.extension().string().substr(1);
  const Status s = converter.Open(input.string(), ext, h.kind);
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_NE(std::find(h.allowed.begin(), h.allowed.end(), s), h.allowed.end())
      << "status " << int(s) << ": " << converter.Error();
  EXPECT_LT(took, (h.officeTimeout + h.pageTimeout + 10s) * testsupport::kSlowdown);
  if (s == Status::Ok) {
    if (h.pages) {
      EXPECT_EQ(converter.PageCount(), h.pages);
    }
    std::vector<uint8_t> jpeg;
    ASSERT_TRUE(converter.RenderPage(1, 110, jpeg)) << converter.Error();
    const auto size = image::JpegSize(jpeg);
    ASSERT_TRUE(size);
    EXPECT_LE(std::max((*size)[0], (*size)[1]), 4096);
    EXPECT_GT(std::min((*size)[0], (*size)[1]), 0);
  }
  const pid_t conversion = converter.ConversionGroup(), rendering = converter.RendererGroup();
  converter.Close();
  EXPECT_TRUE(Gone(conversion)) << "soffice left behind";
  EXPECT_TRUE(Gone(rendering)) << "tandora-pages left behind";
}

const Status kOk = Status::Ok, kUnconvertible = Status::Unconvertible, kBad = Status::BadPdf,
             kLate = Status::TimedOut;

INSTANTIATE_TEST_SUITE_P(
    , DocumentHostileInputs,
    ::testing::Values(Hostile{"EmptyFile",
                              [](const fs::path& f) {
                                testsupport::writeFile(f / "empty.docx", "");
                                return f / "empty.docx";
                              },
                              DocumentKind::Word,
                              {kUnconvertible, kBad, kOk}},
                      Hostile{"TruncatedDocx",
                              [](const fs::path& f) { return CopyAs("truncated.docx", f, "t.docx"); },
                              DocumentKind::Word,
                              {kUnconvertible, kBad, kOk}},
                      Hostile{"RandomBytesNamedDocx",
                              [](const fs::path& f) { return CopyAs("random.docx", f, "r.docx"); },
                              DocumentKind::Word,
                              {kUnconvertible, kBad, kLate, kOk},
                              0,
                              PAGES_PATH,
                              30s,
                              20s},
                      Hostile{"ZipBomb",
                              [](const fs::path& f) { return CopyAs("bomb.docx", f, "bomb.docx"); },
                              DocumentKind::Word,
                              {kUnconvertible, kBad, kLate, kOk},
                              0,
                              PAGES_PATH,
                              30s,
                              20s},
                      Hostile{"EncryptedPdf",
                              [](const fs::path& f) { return CopyAs("encrypted.pdf", f, "e.pdf"); },
                              DocumentKind::Pdf,
                              {kBad}},
                      Hostile{"PageOf200By200Inches",
                              [](const fs::path& f) { return CopyAs("huge-page.pdf", f, "h.pdf"); },
                              DocumentKind::Pdf,
                              {kOk},
                              1},
                      Hostile{"RendererThatNeverAnswers",
                              [](const fs::path& f) { return CopyAs("pages10.pdf", f, "p.pdf"); },
                              DocumentKind::Pdf,
                              {kLate},
                              0,
                              "sh:exec sleep 600",
                              1s},
                      Hostile{"RendererThatDies",
                              [](const fs::path& f) { return CopyAs("pages10.pdf", f, "p.pdf"); },
                              DocumentKind::Pdf,
                              {kBad},
                              0,
                              "sh:exit 3"},
                      Hostile{"NameThatLooksLikeAnOption",
                              [](const fs::path& f) { return CopyAs("pages3.docx", f, "-h.docx"); },
                              DocumentKind::Word,
                              {kOk},
                              3},
                      Hostile{
                          "NameWithSpacesAndChinese",
                          [](const fs::path& f) { return CopyAs("pages3.docx", f, "会议 文档 (最终).docx"); },
                          DocumentKind::Word,
                          {kOk},
                          3}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
