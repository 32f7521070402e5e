// The whiteboard library through its exports, loaded by path as the client
// loads it, on Qt's offscreen platform: the frame checks, the records in
// and out, the boxes, the thumbnails, the host messages and the toolbar
// pictures by resolution.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QInputMethodEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QThread>
#include <QToolBar>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "SlateTestKit.h"
#include "slate/Slate.h"
#include "slate/model/CText.h"
#include "slate/model/SlateRecords.h"
#include "support/BuildPath.h"
#include "support/OffscreenApp.h"
#include "support/TestSupport.h"
#include "sys/PluginLibrary.h"

namespace {

using namespace std::chrono_literals;
using slate::Bytes;
using slatetest::Body;
using slatetest::Record;

// The host window: keeps every host message it is sent.
class Host : public QWidget {
 public:
  std::vector<std::pair<int, intptr_t>> messages;
  bool event(QEvent* e) override {
    if (e->type() == SlateHostEvent::kType) {
      auto* m = static_cast<SlateHostEvent*>(e);
      messages.emplace_back(m->message, m->wParam);
      return true;
    }
    return QWidget::event(e);
  }
  int count(int message) const {
    int n = 0;
    for (auto& [m, w] : messages) n += m == message;
    return n;
  }
};

// The records the callback was given, with the thread of each call.
struct Received {
  std::mutex lock;
  std::vector<Bytes> records;
  std::vector<std::thread::id> threads;
  std::atomic<int> count{0};
};

int Callback(intptr_t user, QWidget*, const uint8_t* record, int length) {
  auto* r = reinterpret_cast<Received*>(user);
  std::lock_guard lock(r->lock);
  r->records.emplace_back(record, record + length);
  r->threads.push_back(std::this_thread::get_id());
  ++r->count;
  return 1;
}

#define EXPORT(name) const auto name = library.Get<decltype(&::name)>(#name)

class SlatePlugin : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::App();
    ASSERT_TRUE(library.Load("libSlate.so", {SLATE_EXPORT_NAMES}, {"Slate_SetPageFolder"},
                             sys::PluginLibrary::Unload::Never))
        << library.Error();
    host = std::make_unique<Host>();
    host->resize(1000, 700);
    library.Get<decltype(&::Slate_SetWND)>("Slate_SetWND")(host.get());
    frame = library.Get<decltype(&::Slate_Create)>("Slate_Create")(&Callback,
                                                                   reinterpret_cast<intptr_t>(&received));
    ASSERT_NE(frame, nullptr);
  }
  void TearDown() override {
    delete frame;
    host.reset();
  }

  template <typename P>
  static bool Pump(P done, std::chrono::milliseconds limit = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }
  void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  Bytes slateData(int capacity, bool* whole = nullptr, int start = 0) {
    EXPORT(Slate_GetSlateData);
    Bytes buffer(std::size_t(std::max(capacity, 1)), 0xEE);
    int length = start;
    const int result = Slate_GetSlateData(frame, buffer.data(), &length, capacity);
    if (whole) *whole = result != 0;
    buffer.resize(std::size_t(length));
    return buffer;
  }
  template <typename W>
  W* child(const char* name) {
    return frame->findChild<W*>(name);
  }
  QAction* command(int id) {
    for (QAction* a : frame->findChildren<QAction*>())
      if (a->data().toInt() == id) return a;
    return nullptr;
  }
  // Each id's record is the id, a NUL and the body.
  static slate::ShapeBody BodyOf(const Bytes& record) {
    const auto nul = std::find(record.begin(), record.end(), 0);
    return slate::ShapeBody::Read(&*(nul + 1));
  }
  static std::string IdOf(const Bytes& record) {
    return std::string(record.begin(), std::find(record.begin(), record.end(), 0));
  }
  void showFrame() {
    frame->setParent(host.get(), Qt::Widget);
    frame->setGeometry(0, 0, 1000, 700);
    host->show();
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
  }
  QWidget* canvas() { return library.Get<decltype(&::Slate_GetView)>("Slate_GetView")(frame); }
  QWidget* viewport() { return canvas()->findChild<QWidget*>("qt_scrollarea_viewport"); }
  void stroke(QPoint from, QPoint to) {
    QWidget* v = viewport();
    QTest::mousePress(v, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 4; ++i) QTest::mouseMove(v, from + (to - from) * i / 4);
    QTest::mouseRelease(v, Qt::LeftButton, {}, to);
  }

  sys::PluginLibrary library;
  std::unique_ptr<Host> host;
  QWidget* frame = nullptr;
  Received received;
};

TEST_F(SlatePlugin, AHandleThatIsNoLiveFrameMakesEveryExportDoNothing) {
  EXPORT(Slate_GetView);
  EXPORT(Slate_SetMessage);
  EXPORT(Slate_SetSlateData);
  EXPORT(Slate_GetSlateData);
  EXPORT(Slate_ClearView);
  EXPORT(Slate_SetFileMsg);
  EXPORT(Slate_SetName);
  EXPORT(Slate_SetSizeTypeCombox);
  EXPORT(Slate_SetFilePageNumberCombox);
  EXPORT(Slate_SetFilePageCurCombox);
  EXPORT(Slate_SetThumPIC);
  QWidget stranger;
  const Bytes record = Record("x:1", Body(slate::kTypeLine, {1, 1}, {9, 9}));
  for (QWidget* dead : {static_cast<QWidget*>(nullptr), &stranger}) {
    EXPECT_EQ(Slate_GetView(dead), nullptr);
    Slate_SetMessage(dead, record.data(), int(record.size()));
    Slate_SetSlateData(dead, record.data(), int(record.size()));
    uint8_t buffer[16];
    int length = 3;
    EXPECT_EQ(Slate_GetSlateData(dead, buffer, &length, sizeof buffer), 0);
    EXPECT_EQ(length, 3);
    Slate_ClearView(dead);
    Slate_SetFileMsg(dead, "x");
    Slate_SetName(dead, "x");
    Slate_SetSizeTypeCombox(dead);
    Slate_SetFilePageNumberCombox(dead, 3);
    Slate_SetFilePageCurCombox(dead, 1);
    Slate_SetThumPIC(dead, 1);
  }
  settle();
  EXPECT_TRUE(slateData(1000).empty());
  EXPECT_EQ(child<QComboBox>("slatePageBox")->count(), 0);
}

TEST_F(SlatePlugin, SetMessageReturnsBeforeTheRecordIsApplied) {
  EXPORT(Slate_SetMessage);
  const Bytes record = Record("m:1", Body(slate::kTypeLine, {10, 10}, {90, 50}));
  Slate_SetMessage(frame, record.data(), int(record.size()));
  EXPECT_TRUE(slateData(1000).empty());
  ASSERT_TRUE(Pump([&] { return !slateData(1000).empty(); }));
  const Bytes blob = slateData(1000);
  ASSERT_EQ(blob.size(), 4 + record.size());
  EXPECT_TRUE(std::equal(record.begin(), record.end(), blob.begin() + 4));
}

TEST_F(SlatePlugin, StateBlobsInAndOut) {
  EXPORT(Slate_SetSlateData);
  bool whole = false;
  // An empty board: true, and the length stays where it was.
  EXPECT_EQ(slateData(100, &whole, 7).size(), 7u);
  EXPECT_TRUE(whole);
  // A bad second length: the first record only.
  const Bytes first = Record("b:1", Body(slate::kTypeLine, {1, 1}, {5, 5}));
  const Bytes second = Record("b:2", Body(slate::kTypeRectangle, {2, 2}, {8, 8}));
  const Bytes third = Record("b:3", Body(slate::kTypeEllipse, {3, 3}, {9, 9}));
  auto entry = [](Bytes& blob, const Bytes& r, int32_t n) {
    blob.resize(blob.size() + 4);
    std::memcpy(blob.data() + blob.size() - 4, &n, 4);
    blob.insert(blob.end(), r.begin(), r.end());
  };
  Bytes bad;
  entry(bad, first, int32_t(first.size()));
  entry(bad, second, int32_t(second.size()) + 1);
  Slate_SetSlateData(frame, bad.data(), int(bad.size()));
  ASSERT_TRUE(Pump([&] { return !slateData(1000).empty(); }));
  settle();
  EXPECT_EQ(slateData(1000).size(), 4 + first.size());
  // Three shapes, room for two: exactly two, false.
  Bytes good;
  entry(good, second, int32_t(second.size()));
  entry(good, third, int32_t(third.size()));
  Slate_SetSlateData(frame, good.data(), int(good.size()));
  ASSERT_TRUE(
      Pump([&] { return slateData(1000).size() == 12 + first.size() + second.size() + third.size(); }));
  const int two = int(8 + first.size() + second.size());
  const Bytes part = slateData(two + 3, &whole);
  EXPECT_FALSE(whole);
  ASSERT_EQ(part.size(), std::size_t(two));
  EXPECT_EQ(IdOf(Bytes(part.begin() + 4, part.end())), "b:1");
  // Cleared, the board gives no bytes.
  library.Get<decltype(&::Slate_ClearView)>("Slate_ClearView")(frame);
  EXPECT_TRUE(slateData(1000, &whole).empty());
  EXPECT_TRUE(whole);
}

TEST_F(SlatePlugin, PageBoxCountsPagesAndSelectsNone) {
  library.Get<decltype(&::Slate_SetFilePageNumberCombox)>("Slate_SetFilePageNumberCombox")(frame, 3);
  auto* box = child<QComboBox>("slatePageBox");
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->count(), 3);
  EXPECT_EQ(box->itemText(0), "1/3");
  EXPECT_EQ(box->itemText(1), "2/3");
  EXPECT_EQ(box->itemText(2), "3/3");
  EXPECT_EQ(box->currentIndex(), -1);
  library.Get<decltype(&::Slate_SetFilePageCurCombox)>("Slate_SetFilePageCurCombox")(frame, 2);
  EXPECT_EQ(box->currentIndex(), 1);
  library.Get<decltype(&::Slate_SetFilePageNumberCombox)>("Slate_SetFilePageNumberCombox")(frame, 0);
  EXPECT_EQ(box->count(), 0);
  // Called off the window thread, the box changes there.
  std::thread([&] {
    library.Get<decltype(&::Slate_SetFilePageNumberCombox)>("Slate_SetFilePageNumberCombox")(frame, 2);
  }).join();
  EXPECT_TRUE(Pump([&] { return box->count() == 2; }));
}

TEST_F(SlatePlugin, ThumbnailsKeepTheirPageNumbersAndAMissingFileAddsNothing) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("slate-thumbnails-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "tmp");
  for (int page : {3, 5, 7}) {
    QImage picture(200, 150, QImage::Format_RGB32);
    picture.fill(QColor(page * 30, 80, 160));
    ASSERT_TRUE(
        picture.save(QString::fromStdString((folder / "tmp" / (std::to_string(page) + ".jpg")).string())));
  }
  library.Get<decltype(&::Slate_SetPageFolder)>("Slate_SetPageFolder")(frame, folder.c_str());
  EXPORT(Slate_SetThumPIC);
  for (int page : {3, 5, 4, 7}) Slate_SetThumPIC(frame, page);  // 4.jpg is missing
  auto* list = child<QListWidget>("slateThumbnails");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->item(0)->text(), "第3页");
  EXPECT_EQ(list->item(1)->text(), "第5页");
  EXPECT_EQ(list->item(2)->text(), "第7页");
  EXPECT_EQ(list->iconSize(), QSize(96, 96));
  emit list->itemClicked(list->item(1));
  ASSERT_FALSE(host->messages.empty());
  EXPECT_EQ(host->messages.back(), std::make_pair(int(kSlateThumbnailClicked), intptr_t(5)));
  Slate_SetThumPIC(frame, -1);
  EXPECT_EQ(list->count(), 0);
  std::filesystem::remove_all(folder);
}

TEST_F(SlatePlugin, ThumbnailPaneOnceAndTheSystemCloseOnlyHides) {
  ASSERT_NO_FATAL_FAILURE(showFrame());
  for (int i = 0; i < 2; ++i) {
    SlateHostEvent show(kSlateShowThumbnails, 1, 0);
    QCoreApplication::sendEvent(frame, &show);
    EXPECT_EQ(show.result, 1);
  }
  const auto panes = frame->findChildren<QDockWidget*>();
  ASSERT_EQ(panes.size(), 1);
  EXPECT_EQ(panes[0]->windowTitle(), "缩略图");
  EXPECT_TRUE(panes[0]->isVisible());
  SlateHostEvent hide(kSlateShowThumbnails, 0, 0);
  QCoreApplication::sendEvent(frame, &hide);
  EXPECT_FALSE(panes[0]->isVisible());

  EXPECT_FALSE(frame->close());
  EXPECT_FALSE(frame->isVisible());
  SlateHostEvent reshow(kSlateReshow, 0, 0);
  QCoreApplication::sendEvent(frame, &reshow);
  EXPECT_EQ(reshow.result, 1);
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(frame->windowTitle(), "电子白板");
}

TEST_F(SlatePlugin, ToolbarPicturesFollowTheResolution) {
  struct Row {
    int dpi, drawing, document, pointer, button;
  };
  for (const Row& row : {Row{119, 4000, 4006, 4020, 25}, Row{120, 4001, 4007, 4021, 32},
                         Row{144, 4002, 4009, 4022, 38}, Row{192, 4003, 4011, 4023, 50}}) {
    SCOPED_TRACE(row.dpi);
    frame->setProperty("slateDpi", row.dpi);
    EXPECT_EQ(frame->property("slateDrawingRow").toInt(), row.drawing);
    EXPECT_EQ(frame->property("slateDocumentRow").toInt(), row.document);
    EXPECT_EQ(frame->property("slatePointerRow").toInt(), row.pointer);
    EXPECT_EQ(frame->findChild<QToolBar*>("slateDrawingToolbar")->iconSize().width(), row.button);
  }
}

TEST_F(SlatePlugin, StartsWithThePenBlackWidthOneAndTheBoxesInPlace) {
  ASSERT_NE(command(slate::kToolPen), nullptr);
  EXPECT_TRUE(command(slate::kToolPen)->isChecked());
  EXPECT_FALSE(command(slate::kToolLine)->isChecked());
  EXPECT_EQ(command(slate::kToolPen)->toolTip(), "笔");
  auto* colour = child<QComboBox>("slateColourBox");
  auto* width = child<QComboBox>("slateWidthBox");
  auto* zoom = child<QComboBox>("slateZoomBox");
  ASSERT_TRUE(colour && width && zoom);
  EXPECT_EQ(colour->count(), 28);
  EXPECT_EQ(colour->currentData().toUInt(), 0u);
  EXPECT_EQ(width->count(), 9);
  EXPECT_EQ(width->currentData().toInt(), 1);
  EXPECT_EQ(zoom->count(), 13);
  EXPECT_EQ(zoom->currentText(), "100%");
  for (QComboBox* box : {colour, width, zoom, child<QComboBox>("slatePageBox")}) EXPECT_EQ(box->width(), 80);
  EXPECT_EQ(child<QWidget>("slateStatusEdit")->width(), 350);
}

TEST_F(SlatePlugin, StrokesReachTheCallbackOnTheWorkerInOrderWithTheChosenColour) {
  ASSERT_NO_FATAL_FAILURE(showFrame());
  library.Get<decltype(&::Slate_SetName)>("Slate_SetName")(frame, "alice");
  stroke({40, 40}, {200, 120});
  stroke({60, 200}, {260, 260});
  ASSERT_TRUE(Pump([&] { return received.count.load() == 2; }));
  {
    std::lock_guard lock(received.lock);
    for (auto id : received.threads)
      EXPECT_TRUE(id != std::this_thread::get_id()) << "a callback on the window thread";
    EXPECT_EQ(BodyOf(received.records[0]).type, slate::kTypePen);
    EXPECT_LT(BodyOf(received.records[0]).Box().top, BodyOf(received.records[1]).Box().top);
    EXPECT_EQ(IdOf(received.records[0]).rfind("alice:", 0), 0u);
  }
  // Red at width 5, then the filled ellipse: it stays red.
  auto* colour = child<QComboBox>("slateColourBox");
  auto* width = child<QComboBox>("slateWidthBox");
  colour->setCurrentIndex(5);
  emit colour->activated(5);
  width->setCurrentIndex(4);
  emit width->activated(4);
  command(slate::kToolFilledEllipse)->trigger();
  EXPECT_TRUE(command(slate::kToolFilledEllipse)->isChecked());
  stroke({300, 300}, {400, 380});
  ASSERT_TRUE(Pump([&] { return received.count.load() == 3; }));
  std::lock_guard lock(received.lock);
  const slate::ShapeBody ellipse = BodyOf(received.records[2]);
  EXPECT_EQ(ellipse.type, slate::kTypeEllipse);
  EXPECT_EQ(ellipse.pen.colour, 0x0000FFu);
  EXPECT_EQ(ellipse.brush.colour, 0x0000FFu);
  EXPECT_EQ(ellipse.pen.widthX, 5);
  EXPECT_EQ(ellipse.page, 1);
  // The frame as a member sees it.
  std::filesystem::create_directories(ARTIFACT_DIR);
  const std::string picture = std::string(ARTIFACT_DIR) + "/plugin.png";
  ASSERT_TRUE(frame->grab().save(QString::fromStdString(picture)));
  std::printf("frame: %s\n", picture.c_str());
}

TEST_F(SlatePlugin, SetNameChangesOnlyTheIdsMadeAfterwards) {
  ASSERT_NO_FATAL_FAILURE(showFrame());
  EXPORT(Slate_SetName);
  Slate_SetName(frame, "first");
  stroke({40, 40}, {120, 90});
  Slate_SetName(frame, "second");
  stroke({40, 200}, {120, 260});
  ASSERT_TRUE(Pump([&] { return received.count.load() == 2; }));
  const Bytes blob = slateData(100000);
  std::vector<std::string> ids;
  for (std::size_t at = 0; at + 4 <= blob.size();) {
    int32_t n = 0;
    std::memcpy(&n, blob.data() + at, 4);
    ids.push_back(IdOf(Bytes(blob.begin() + at + 4, blob.begin() + at + 4 + n)));
    at += 4 + std::size_t(n);
  }
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(ids[0].rfind("first:", 0), 0u);
  EXPECT_EQ(ids[1].rfind("second:", 0), 0u);
}

TEST_F(SlatePlugin, PaintAsksTheHostForThePageFirst) {
  ASSERT_NO_FATAL_FAILURE(showFrame());
  host->messages.clear();
  viewport()->repaint();
  EXPECT_GE(host->count(kSlatePaintPage), 1);
}

// Chinese text typed into the text box is kept as code page 936 bytes, goes
// out so, and comes back whole from a saved board; its font falls back to
// one that has the glyphs.
TEST_F(SlatePlugin, ChineseTextRoundTripsThroughASavedBoard) {
  ASSERT_NO_FATAL_FAILURE(showFrame());
  command(slate::kToolText)->trigger();
  QTest::mouseClick(viewport(), Qt::LeftButton, {}, {100, 100});
  auto* box = frame->findChild<QPlainTextEdit*>("slateTextBox");
  ASSERT_TRUE(box && box->isVisible());
  // As an input method hands a finished word over.
  QInputMethodEvent typed;
  typed.setCommitString(QString::fromUtf8("白板测试"));
  QCoreApplication::sendEvent(box, &typed);
  EXPECT_EQ(box->toPlainText(), QString::fromUtf8("白板测试"));
  QTest::mouseClick(viewport(), Qt::LeftButton, {}, {600, 400});
  EXPECT_FALSE(box->isVisible());
  const Bytes gbk = slatetest::Hex("B0D7B0E5B2E2CAD4");
  ASSERT_TRUE(Pump([&] { return received.count.load() >= 1; }));
  {
    std::lock_guard lock(received.lock);
    const Bytes& sent = received.records.back();
    EXPECT_EQ(BodyOf(sent).type, slate::kTypeText);
    const auto body = std::find(sent.begin(), sent.end(), 0) + 1 + slate::ShapeBody::kSize;
    EXPECT_EQ(Bytes(body, sent.end()), [&] {
      Bytes t = gbk;
      t.push_back(0);
      return t;
    }());
  }
  // Saved and loaded again.
  testsupport::TempDir dir;
  const std::string path = (dir.path() / "board.slate").string();
  ASSERT_EQ(slate::SlateFile::Write(path, slateData(4096)), 0);
  slatetest::TestBoard loaded;
  ASSERT_EQ(loaded.board.LoadFile(path), 0);
  ASSERT_EQ(loaded.board.Shapes().size(), 1u);
  const auto& text = static_cast<const slate::CText&>(*loaded.board.Shapes().begin()->second);
  EXPECT_EQ(text.Text(), std::string(gbk.begin(), gbk.end()));
  if (!QFontDatabase::families().contains("WenQuanYi Micro Hei"))
    GTEST_SKIP() << "fonts-wqy-microhei missing";
  EXPECT_EQ(QFontInfo(QFont(QString::fromUtf8("微软雅黑"))).family(), "WenQuanYi Micro Hei");
}

}  // namespace
