// The client's co-browsing tab: the real library loaded beside the test as
// the client loads it, the real core sending on a scripted DIZ's screen
// port, a page server of the test on loopback.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTabBar>
#include <QTest>
#include <QThread>
#include <mutex>
#include <thread>

#include "client/content/CVideoConferenceCobroView.h"
#include "client/content/ProgramContent.h"
#include "client/core/CoreHarness.h"
#include "cobro/sync/CobroSyncRecord.h"
#include "support/HttpTestServer.h"
#include "support/OffscreenApp.h"

namespace {

using namespace coretest;

void App() {
  if (!QCoreApplication::instance()) QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  testsupport::App();
}

class CoreLink : public CobroLink {
 public:
  explicit CoreLink(ConferenceCore& core) : m_core(core) {}
  bool SendDataRelay(std::span<const uint8_t> record) override { return m_core.SendDataRelay(record); }
  int SkinNumber() const override { return 2; }

 private:
  ConferenceCore& m_core;
};

struct Logged {
  std::mutex lock;
  std::vector<std::string> lines;
  CVideoConferenceCobroView::Notice Notice() {
    return [this](const std::string& text) {
      std::lock_guard guard(lock);
      lines.push_back(text);
    };
  }
  bool Has(const std::string& prefix) {
    std::lock_guard guard(lock);
    for (auto& l : lines)
      if (l.rfind(prefix, 0) == 0) return true;
    return false;
  }
};

class CobroHost : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    ASSERT_TRUE(diz.Bound());
    h.Connect(diz.Settings("张三"));
    ASSERT_TRUE(h.effects.lines.Wait("system 屏幕信道已经连接"));
    ASSERT_TRUE(diz.file.WaitReceived([](auto& r) { return IsMedia(r, MediaOp::Hello, MediaKind::Screen); }));
    diz.file.Drain();
  }
  ScriptedPorts diz;
  CoreHarness h;
};

TEST_F(CobroHost, SendsWithinTheRelayBoundAndFollowsRecordsWithTheRightOff) {
  httptest::HttpTestServer site([](httptest::Connection& c) {
    const std::string body = "<title>page</title><body>page</body>";
    c.Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body);
  });
  CoreLink link(h.core());
  Logged log;
  CVideoConferenceCobroView view(link, log.Notice());
  view.resize(640, 480);
  view.show();
  ASSERT_TRUE(view.LoadCobroLibrary());
  QWidget* frame = view.Frame();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->parentWidget(), &view);
  EXPECT_EQ(frame->geometry(), view.rect());
  view.resize(700, 500);
  EXPECT_EQ(frame->geometry(), view.rect());

  // The record and its head total at most 499,999 bytes.
  std::vector<uint8_t> record(499'999 - 76, 7);
  EXPECT_EQ(CVideoConferenceCobroView::SendCobroRecord(reinterpret_cast<intptr_t>(&view), frame,
                                                       record.data(), int(record.size())),
            1);
  auto sent = diz.file.WaitReceived([](auto&) { return true; });
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->size(), 499'999u);
  EXPECT_EQ(At(*sent, 1), 10);
  EXPECT_EQ(At(*sent, 76), 7);
  record.push_back(7);
  EXPECT_EQ(CVideoConferenceCobroView::SendCobroRecord(reinterpret_cast<intptr_t>(&view), frame,
                                                       record.data(), int(record.size())),
            0);
  EXPECT_EQ(CVideoConferenceCobroView::SendCobroRecord(reinterpret_cast<intptr_t>(&view), frame, nullptr, 5),
            0);

  // Without the right nothing is sent; what others send is still followed,
  // posted from the thread the dispatcher hands it on.
  h.core().State().SetDocumentSharingAllowed(false);
  const auto small = CobroSyncRecord{77, "ZIV", site.Url("/page.html")}.Build();
  EXPECT_EQ(CVideoConferenceCobroView::SendCobroRecord(reinterpret_cast<intptr_t>(&view), frame, small.data(),
                                                       int(small.size())),
            0);
  ProgramContent content(nullptr);
  content.SetCoBrowsing(&view);
  std::thread fileHandler([&] { content.CoBrowsingMessage(small); });
  fileHandler.join();
  auto* strip = frame->findChild<QTabBar*>();
  ASSERT_TRUE(strip);
  ASSERT_TRUE(QTest::qWaitFor([&] { return strip->count() == 1; }, 20000));
  QWidget* page = nullptr;
  for (QWidget* w : frame->findChildren<QWidget*>())
    if (w->inherits("QWebEngineView")) page = w;
  ASSERT_TRUE(page);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return page->property("url").toUrl().toString().toStdString() == site.Url("/page.html"); },
      20000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return site.Accepted() >= 1; }, 20000));
  // Skin 2: the strip is white.
  const QImage picture = strip->grab().toImage();
  EXPECT_EQ(picture.pixelColor(picture.width() - 2, picture.height() / 2), QColor(Qt::white));
  // The page's own navigation would have gone out now: nothing did.
  EXPECT_FALSE(diz.file.WaitReceived([](auto&) { return true; }, std::chrono::milliseconds(0)));
  content.SetCoBrowsing(nullptr);
}

TEST_F(CobroHost, WithoutTheLibraryTheTabIsEmpty) {
  CoreLink link(h.core());
  for (const char* library : {"/nonexistent/libCobro.so", "libSlate.so"}) {
    Logged log;
    CVideoConferenceCobroView view(link, log.Notice());
    EXPECT_FALSE(view.LoadCobroLibrary(library)) << library;
    EXPECT_EQ(view.Frame(), nullptr);
    EXPECT_TRUE(view.findChildren<QWidget*>().isEmpty());
    EXPECT_TRUE(log.Has("没有协同浏览")) << library;
    const auto record = CobroSyncRecord{1, "ZIV", "http://127.0.0.1/"}.Build();
    view.Message(record);
    EXPECT_TRUE(log.Has("协同浏览记录丢弃"));
  }
}

}  // namespace
