#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <thread>

#include "client/content/ProgramContent.h"
#include "support/OffscreenApp.h"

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

}  // namespace
