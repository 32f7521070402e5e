// The main window's keys on an X display of this test's own (a key grab
// holds for one display): Xvfb with openbox and a tray host, the window on
// Qt's xcb platform, the keys pressed through the X server with xdotool.
// CTRL+ALT+W hides the window behind its tray icon and starts the region
// capture (a stand-in dialog here, the capture tool comes later); ESC
// leaves full screen while the window has the focus, and is not taken from
// another program's window that has it. The screen after CTRL+ALT+W is
// grabbed to build/artifacts/client/hotkey-tray.png.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QScreen>
#include <QStatusBar>
#include <filesystem>
#include <memory>

#include "client/shell/FrameDialogs.h"
#include "client/shell/FrameFixture.h"
#include "support/BuildPath.h"
#include "support/X11App.h"
#include "support/X11Windows.h"

namespace {

using testx11::Shell;
using testx11::Windows;

constexpr char kCaptureTitle[] = "区域截屏";

bool Have(const char* tool) { return !Shell(std::string("command -v ") + tool).empty(); }

// A window of another program: its own connection to the X server, the key
// presses it is sent counted.
class OtherProgram {
 public:
  OtherProgram() {
    m_c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_c)) return;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
    m_window = xcb_generate_id(m_c);
    const uint32_t events = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_EXPOSURE;
    xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, screen->root, 100, 100, 400, 300, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &events);
    const std::string title = "other-program";
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(title.size()), title.data());
    xcb_map_window(m_c, m_window);
    xcb_flush(m_c);
  }
  ~OtherProgram() { xcb_disconnect(m_c); }
  bool Ready() const { return m_window != 0; }
  std::string Id() const { return std::to_string(m_window); }
  // Reads what arrived; the key presses are counted.
  int KeyPresses() {
    while (xcb_generic_event_t* e = xcb_poll_for_event(m_c)) {
      if ((e->response_type & 0x7F) == XCB_KEY_PRESS) ++m_presses;
      std::free(e);
    }
    return m_presses;
  }

 private:
  xcb_connection_t* m_c = nullptr;
  xcb_window_t m_window = 0;
  int m_presses = 0;
};

class HotKeysTest : public FrameFixture {
 protected:
  static void SetUpTestSuite() {
    if (!Have("Xvfb") || !Have("openbox") || !Have("trayer") || !Have("xdotool")) return;
    s_x = new testx11::X11App({"1280x800"}, true);
  }
  static void TearDownTestSuite() {
    delete s_x;
    s_x = nullptr;
  }
  void SetUp() override {
    if (!Ready()) GTEST_SKIP() << "no Xvfb, openbox, trayer or xdotool";
    FrameFixture::SetUp();
    frame = Frame();
    frame->Dialogs().SetMaker(FrameDialog::RegionCapture, [this](QWidget* owner) {
      ++captures;
      auto* d = new QDialog(owner);
      d->setWindowTitle(kCaptureTitle);
      d->resize(300, 200);
      return d;
    });
    frame->show();
    ASSERT_TRUE(Pump([&] { return !Windows(title()).empty(); }, 10s));
  }
  void TearDown() override {
    frame.reset();
    if (Ready()) FrameFixture::TearDown();
  }
  std::string title() const { return frame->windowTitle().toStdString(); }
  // The frame's top-level window has the keyboard focus.
  bool Focused() {
    Shell("xdotool windowactivate --sync " + std::to_string(frame->winId()));
    return Pump([&] { return frame->isActiveWindow(); }, 2s);
  }

  static bool Ready() { return s_x && s_x->Ready(); }

  static inline testx11::X11App* s_x = nullptr;
  std::unique_ptr<CVideoConferenceMainFrame> frame;
  int captures = 0;
};

TEST_F(HotKeysTest, CtrlAltWHidesIntoTheTrayAndStartsTheCapture) {
  // The key is grabbed for the whole display: pressed anywhere, it reaches
  // the window (pressed again until the grab is in place).
  ASSERT_TRUE(Pump(
      [&] {
        if (captures == 0) Shell("xdotool key ctrl+alt+w");
        return captures > 0 && Windows(title()).empty() && !Windows(kCaptureTitle).empty();
      },
      10s));
  EXPECT_FALSE(frame->isVisible());
  EXPECT_EQ(captures, 1);
  // The tray host at the screen's bottom right shows the program's icon
  // (its blue) once it has taken it in.
  QImage screen;
  EXPECT_TRUE(Pump(
      [&] {
        screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        for (int y = screen.height() - 40; y < screen.height(); ++y)
          for (int x = screen.width() - 100; x < screen.width(); ++x) {
            const QColor c = screen.pixelColor(x, y);
            if (c.blue() > 0x90 && c.red() < 0x40 && c.green() < 0x80) return true;
          }
        return false;
      },
      5s));
  std::filesystem::create_directories(ARTIFACT_DIR);
  EXPECT_TRUE(screen.save(QString::fromStdString(std::string(ARTIFACT_DIR) + "/hotkey-tray.png")));
  // The frame stays in the tray until it is brought back.
  if (QWidget* capture = frame->Dialogs().Find(FrameDialog::RegionCapture)) capture->close();
  EXPECT_TRUE(Pump([&] { return Windows(kCaptureTitle).empty(); }, 5s));
  EXPECT_FALSE(frame->isVisible());
  ASSERT_TRUE(frame->OnRestoreFromTray());
  EXPECT_TRUE(Pump([&] { return !Windows(title()).empty(); }, 5s));
}

TEST_F(HotKeysTest, EscapeLeavesFullScreenAndIsNotTakenFromOtherWindows) {
  frame->OnFullScreenLayout();
  ASSERT_TRUE(frame->IsFullScreenLayout());
  ASSERT_TRUE(Focused());
  Shell("xdotool key Escape");
  EXPECT_TRUE(Pump([&] { return !frame->IsFullScreenLayout(); }, 5s));

  // Another program's window has the focus: ESC is its own.
  frame->OnFullScreenLayout();
  ASSERT_TRUE(frame->IsFullScreenLayout());
  OtherProgram other;
  ASSERT_TRUE(other.Ready());
  ASSERT_TRUE(Pump([&] { return !Windows("other-program").empty(); }, 5s));
  Shell("xdotool windowactivate --sync " + other.Id());
  ASSERT_TRUE(Pump([&] { return !frame->isActiveWindow(); }, 5s));
  Shell("xdotool key Escape");
  EXPECT_TRUE(Pump([&] { return other.KeyPresses() == 1; }, 5s));
  // What the window was sent meanwhile is all handled: it stays full screen.
  QApplication::processEvents();
  EXPECT_TRUE(frame->IsFullScreenLayout());
}

// Brought back maximised (the end of an own screen share, the region
// capture) while it is maximised already: the window, its title bar with
// it, stays within the screen's free area, and so does its status bar.
TEST_F(HotKeysTest, ShowMaximizedAgainKeepsTheWholeWindowOnTheScreen) {
  const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
  auto onScreen = [&] {
    return frame->isMaximized() && free.contains(frame->frameGeometry()) &&
           frame->frameGeometry().height() > frame->height();
  };
  frame->OnShowMaximized();
  ASSERT_TRUE(Pump(onScreen, 5s)) << "first";
  for (int i = 0; i < 2; ++i) {
    const QRect inside = frame->geometry();
    frame->OnShowMaximized();
    // Not asked to take the free area as its inside: the title bar would
    // push the rest off the screen.
    EXPECT_EQ(frame->geometry(), inside) << "again " << i;
    EXPECT_TRUE(Pump(onScreen, 5s)) << "again " << i << ": frame " << frame->frameGeometry().height()
                                    << " high at " << frame->frameGeometry().y() << " on " << free.height();
    QStatusBar* bar = frame->statusBar();
    EXPECT_TRUE(free.contains(QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size()))) << "again " << i;
  }
}

}  // namespace
