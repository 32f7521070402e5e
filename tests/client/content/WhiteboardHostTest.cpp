#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <thread>

#include <QAbstractScrollArea>
#include <QImage>
#include <QListWidget>
#include <QScrollBar>
#include <cstring>
#include <mutex>

#include "client/content/CVideoConferenceOfficeView.h"
#include "client/content/CWhiteboardHost.h"
#include "client/content/ProgramContent.h"
#include "common/records/ProtocolRecords.h"
#include "slate/model/ShapeBody.h"
#include "support/OffscreenApp.h"
#include "support/TestSupport.h"

namespace {

using namespace std::chrono_literals;

// Records on which thread each whiteboard call ran.
class ThreadRecorder : public WhiteboardPart {
 public:
  void Message(std::span<const uint8_t>) override { messageThread = QThread::currentThread(); }
  std::vector<uint8_t> Content() override { return {1, 2, 3}; }
  void SetContent(std::span<const uint8_t>) override {}
  void SetScroll(int32_t h, int32_t v) override {
    scrollThread = QThread::currentThread();
    horizontal = h;
    vertical = v;
  }
  void SendScrollPosition() override { sendThread = QThread::currentThread(); }

  std::atomic<QThread*> messageThread{nullptr}, scrollThread{nullptr}, sendThread{nullptr};
  int32_t horizontal = 0, vertical = 0;
};

template <typename P>
bool PumpUntil(P done) {
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

TEST(WhiteboardHostProgramContent, PostsWidgetCallsFromAnotherThreadToTheWindowThread) {
  testsupport::App();
  ProgramContent content(nullptr);
  ThreadRecorder whiteboard;
  content.SetWhiteboard(&whiteboard);
  std::vector<uint8_t> taken;
  std::thread fileHandler([&] {
    const uint8_t record[] = {9};
    content.WhiteboardMessage(record);
    taken = content.WhiteboardContent();
    content.SetWhiteboardScroll(120, 340);
    content.SendScrollPosition();
  });
  ASSERT_TRUE(PumpUntil([&] { return whiteboard.sendThread.load() != nullptr; }));
  fileHandler.join();
  EXPECT_EQ(whiteboard.scrollThread.load(), QThread::currentThread());
  EXPECT_EQ(whiteboard.sendThread.load(), QThread::currentThread());
  EXPECT_EQ(whiteboard.horizontal, 120);
  EXPECT_EQ(whiteboard.vertical, 340);
  // The library copies and posts records itself: they are not held back.
  EXPECT_NE(whiteboard.messageThread.load(), QThread::currentThread());
  EXPECT_EQ(taken, (std::vector<uint8_t>{1, 2, 3}));
}

TEST(WhiteboardHostProgramContent, WithoutAWhiteboardEveryCallDoesNothing) {
  testsupport::App();
  ProgramContent content(nullptr);
  const uint8_t record[] = {9};
  content.WhiteboardMessage(record);
  content.SetWhiteboardContent(record);
  content.SetWhiteboardScroll(1, 2);
  content.SendScrollPosition();
  content.RemoteSettingsRequested(false, "chair");
  EXPECT_TRUE(content.WhiteboardContent().empty());
  QCoreApplication::processEvents();
}

// The meeting as the whiteboard sees it: the rights and the records sent.
class FakeLink : public WhiteboardLink {
 public:
  bool SendScreenRecord(std::span<const uint8_t> record) override {
    std::lock_guard lock(m);
    if (!connected) return false;
    sent.emplace_back(record.begin(), record.end());
    return true;
  }
  bool DocumentsAllowed() const override { return documents; }
  bool AnnotationOn() const override { return annotation; }
  std::string OwnName() const override { return "alice"; }
  std::vector<std::vector<uint8_t>> taken() {
    std::lock_guard lock(m);
    return sent;
  }
  std::atomic<bool> documents{true}, annotation{false}, connected{true};
  std::mutex m;
  std::vector<std::vector<uint8_t>> sent;
};

struct Notices {
  std::vector<std::string> warnings, logs;
  std::atomic<QThread*> warnThread{nullptr};
};

class WhiteboardHost : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::App();
    host = std::make_unique<CWhiteboardHost>(
        link,
        [this](const std::string& text) {
          notices.warnThread = QThread::currentThread();
          notices.warnings.push_back(text);
        },
        [this](const std::string& text) { notices.logs.push_back(text); });
  }
  // A record of `size` bytes from the library's worker thread.
  bool sendFromWorker(std::size_t size) {
    std::vector<uint8_t> record(size, 0x41);
    bool sent = false;
    std::thread worker([&] {
      sent = CWhiteboardHost::SendSlateRecord(intptr_t(host.get()), nullptr, record.data(), int(size)) != 0;
    });
    worker.join();
    return sent;
  }
  static std::vector<uint8_t> LineRecord(int n) {
    slate::ShapeBody body;
    body.kind = slate::kKindShape;
    body.type = slate::kTypePen;
    body.start = {10 + n, 10};
    body.end = {400 + n, 300};
    body.pen.widthX = body.pen.widthY = 3;
    body.page = 1;
    const std::string id = "bob:" + std::to_string(10000000 + n);
    std::vector<uint8_t> out(id.begin(), id.end());
    out.push_back(0);
    out.resize(out.size() + slate::ShapeBody::kSize);
    body.Write(out.data() + out.size() - slate::ShapeBody::kSize);
    // A long stroke: 120 points.
    for (int i = 0; i < 120; ++i) {
      uint8_t point[8];
      slate::PutInt32(point, 10 + n + i * 3);
      slate::PutInt32(point + 4, 10 + (i * 7) % 290);
      out.insert(out.end(), point, point + 8);
    }
    return out;
  }

  FakeLink link;
  Notices notices;
  std::unique_ptr<CWhiteboardHost> host;
};

TEST_F(WhiteboardHost, WithoutTheLibraryTheProgramRunsWithoutAWhiteboard) {
  QWidget view;
  EXPECT_FALSE(host->Load(&view, "libNoSuchSlate.so"));
  EXPECT_FALSE(host->Loaded());
  ASSERT_EQ(notices.logs.size(), 1u);
  EXPECT_NE(notices.logs[0].find("没有电子白板"), std::string::npos);
  const uint8_t record[] = {1, 2, 3};
  host->Message(record);
  host->SetContent(record);
  host->SetScroll(5, 5);
  host->SendScrollPosition();
  EXPECT_TRUE(host->Content().empty());
}

TEST_F(WhiteboardHost, RecordsGoOutBelowTheLimitAndALargerOneShowsTheBox) {
  EXPECT_TRUE(sendFromWorker(99'923));
  EXPECT_FALSE(sendFromWorker(99'924));
  auto sent = link.taken();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].size(), 99'999u);
  EXPECT_EQ(sent[0][1], uint8_t(MediaKind::Whiteboard));
  EXPECT_EQ(GetName(reinterpret_cast<const ControlPacket*>(sent[0].data())->nameA), "alice");
  int32_t value = -1;
  std::memcpy(&value, sent[0].data() + 4, 4);
  EXPECT_EQ(value, 0);
  ASSERT_TRUE(PumpUntil([&] { return !notices.warnings.empty(); }));
  EXPECT_EQ(notices.warnings[0], "发送的白板数据太大");
  EXPECT_EQ(notices.warnThread.load(), QThread::currentThread());
}

TEST_F(WhiteboardHost, OnlyWithTheRightOrUnderAnnotation) {
  link.documents = false;
  link.annotation = true;
  EXPECT_TRUE(sendFromWorker(80));
  link.annotation = false;
  EXPECT_FALSE(sendFromWorker(80));
  link.documents = true;
  link.connected = false;  // no screen connection
  EXPECT_FALSE(sendFromWorker(80));
  auto sent = link.taken();
  ASSERT_EQ(sent.size(), 1u);
  int32_t value = 0;
  std::memcpy(&value, sent[0].data() + 4, 4);
  EXPECT_EQ(value, 1) << "an annotation record";
}

TEST_F(WhiteboardHost, ABoardOver20000BytesGoesOutWholeAndTheScrollFollowsTheRoom) {
  CVideoConferenceOfficeView view(*host);
  view.resize(900, 600);
  view.show();
  ASSERT_TRUE(host->Loaded());
  ASSERT_NE(host->Canvas(), nullptr);
  EXPECT_EQ(host->Frame()->geometry(), view.rect());
  view.resize(1000, 650);
  EXPECT_EQ(host->Frame()->size(), QSize(1000, 650));
  // 30 long strokes of another member, as a whole board.
  std::vector<uint8_t> blob;
  for (int n = 0; n < 30; ++n) {
    const auto r = LineRecord(n);
    const int32_t length = int32_t(r.size());
    const auto* l = reinterpret_cast<const uint8_t*>(&length);
    blob.insert(blob.end(), l, l + 4);
    blob.insert(blob.end(), r.begin(), r.end());
  }
  ASSERT_GT(blob.size(), 20'000u);
  host->SetContent(blob);
  ASSERT_TRUE(PumpUntil([&] { return host->Content().size() == blob.size(); }));
  EXPECT_EQ(host->Content(), blob);
  // Another member's scroll position moves the canvas; ours goes out as 69.
  host->SetScroll(120, 340);
  auto* area = qobject_cast<QAbstractScrollArea*>(host->Canvas());
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->horizontalScrollBar()->value(), 120);
  EXPECT_EQ(area->verticalScrollBar()->value(), 340);
  host->SendScrollPosition();
  auto sent = link.taken();
  ASSERT_FALSE(sent.empty());
  ScrollRecord scroll;
  ASSERT_TRUE(Parse(sent.back().data(), sent.back().size(), scroll));
  EXPECT_EQ(scroll.horizontal, 120);
  EXPECT_EQ(scroll.vertical, 340);
  // The canvas's own report (15010) goes out the same way, but not without the right.
  link.documents = false;
  SlateHostEvent scrolled(kSlateScrolled, 10, 20);
  QCoreApplication::sendEvent(&view, &scrolled);
  EXPECT_EQ(link.taken().size(), sent.size());
}

// The page folder given before the frame exists reaches it: its pictures
// come from that folder's tmp.
TEST_F(WhiteboardHost, ThePageFolderGivenBeforeTheLoadNamesTheThumbnails) {
  testsupport::TempDir home;
  std::filesystem::create_directories(home.path() / "tmp");
  QImage page(40, 30, QImage::Format_RGB32);
  page.fill(Qt::blue);
  ASSERT_TRUE(page.save(QString::fromStdString((home.path() / "tmp" / "4.jpg").string()), "JPG"));
  host->SetPageFolder(home.path().string());
  QWidget view;
  ASSERT_TRUE(host->Load(&view));
  sys::PluginLibrary library;
  ASSERT_TRUE(library.Load(CWhiteboardHost::kLibraryName, {"Slate_SetThumPIC"}, {},
                           sys::PluginLibrary::Unload::Never))
      << library.Error();
  library.Get<decltype(&Slate_SetThumPIC)>("Slate_SetThumPIC")(host->Frame(), 4);
  QListWidget* thumbnails = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    thumbnails = host->Frame()->findChild<QListWidget*>("slateThumbnails");
    return thumbnails && thumbnails->count() == 1;
  }));
  EXPECT_EQ(thumbnails->item(0)->text(), "第4页");
}

}  // namespace
