// The co-browsing tab in a main window on an X display of the test's own
// (Xvfb with openbox, Qt's xcb platform), the real libCobro.so loaded as
// the client loads it, a page server of the test on loopback, the user's
// address, click and keys through the X server with xdotool. After the
// first page and a click into it the window is still the one the window
// manager knew (its id unchanged), it comes up again when activated and
// its own line takes the keys. The screen goes to build/artifacts/cobro.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <filesystem>
#include <string>

#include "client/content/CVideoConferenceCobroView.h"
#include "support/BuildPath.h"
#include "support/HttpTestServer.h"
#include "support/QtPump.h"
#include "support/X11App.h"
#include "support/X11Windows.h"

namespace {

using namespace std::chrono_literals;
using testsupport::Pump;
using testx11::Shell;

// Records go nowhere: the tab alone is under test.
class QuietLink : public CobroLink {
 public:
  bool SendDataRelay(std::span<const uint8_t>) override { return true; }
  int SkinNumber() const override { return 0; }
};

bool Have(const char* tool) { return !Shell(std::string("command -v ") + tool).empty(); }

std::string At(const QWidget* widget) {
  const QPoint centre = widget->mapToGlobal(widget->rect().center());
  return std::to_string(centre.x()) + " " + std::to_string(centre.y());
}

class CobroWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!Have("Xvfb") || !Have("openbox") || !Have("xdotool")) return;
    // As the client sets it, before the application: the engine in a
    // library needs the shared contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    s_x = new testx11::X11App({"1280x800"});
  }
  static void TearDownTestSuite() {
    delete s_x;
    s_x = nullptr;
  }
  void SetUp() override {
    if (!s_x || !s_x->Ready()) GTEST_SKIP() << "no Xvfb, openbox or xdotool";
  }

  // The window's id is the active window's.
  static bool Active(const QWidget& window) {
    const std::string active = Shell("xdotool getactivewindow");
    return !active.empty() && std::stoul(active) == window.winId();
  }

  static inline testx11::X11App* s_x = nullptr;
};

TEST_F(CobroWindow, AfterAClickIntoThePageTheWindowComesUpAndTakesKeys) {
  httptest::HttpTestServer site([](httptest::Connection& c) {
    const std::string body =
        "<html><head><title>page</title></head><body style='margin:0'>"
        "<div style='width:100%;height:100vh;background:#00ff00'></div></body></html>";
    c.Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body);
  });
  ASSERT_TRUE(site.Ok());

  // As the client's main window: a line of its own above the tabs, the
  // co-browsing tab made (and its library loaded) before the window shows.
  QuietLink link;
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("cobro-window-test"));
  auto* centre = new QWidget(&window);
  auto* layout = new QVBoxLayout(centre);
  auto* line = new QLineEdit(centre);
  layout->addWidget(line);
  auto* tabs = new QTabWidget(centre);
  tabs->addTab(new QWidget, QStringLiteral("video"));
  auto* view = new CVideoConferenceCobroView(link, {});
  ASSERT_TRUE(view->LoadCobroLibrary());
  tabs->addTab(view, QStringLiteral("cobro"));
  layout->addWidget(tabs);
  window.setCentralWidget(centre);
  window.setGeometry(40, 40, 1100, 700);
  window.show();
  ASSERT_TRUE(Pump([&] { return !testx11::Windows("cobro-window-test").empty(); }, 10s));
  const WId id = window.winId();
  Shell("xdotool windowactivate --sync " + std::to_string(id));
  ASSERT_TRUE(Pump([&] { return Active(window) && window.isActiveWindow(); }, 5s));

  // The user's tab, address and Return; then a click into the page.
  tabs->setCurrentWidget(view);
  auto* address = view->Frame()->findChild<QComboBox*>();
  ASSERT_TRUE(address);
  ASSERT_TRUE(Pump([&] { return address->isVisible(); }, 5s));
  Shell("xdotool mousemove " + At(address) + " click 1");
  ASSERT_TRUE(Pump([&] { return address->hasFocus(); }, 5s));
  Shell("xdotool type --delay 20 '" + site.Url("/page.html") + "'");
  Shell("xdotool key Return");
  QWebEngineView* page = nullptr;
  ASSERT_TRUE(Pump(
      [&] {
        page = view->Frame()->findChild<QWebEngineView*>();
        return page && page->isVisible() && page->title() == QStringLiteral("page");
      },
      30s));
  // The page shows (its green, with the engine's first paint).
  ASSERT_TRUE(Pump(
      [&] {
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        const QPoint middle = page->mapToGlobal(page->rect().center());
        return screen.pixelColor(middle) == QColor(0, 255, 0);
      },
      30s));
  Shell("xdotool mousemove " + At(page) + " click 1");
  Pump([] { return false; }, 500ms);

  // The window the window manager knew is the one that shows the page.
  EXPECT_EQ(window.winId(), id) << "the window was made anew under another id";
  EXPECT_FALSE(testx11::Windows("cobro-window-test").empty());
  EXPECT_NE(Shell("xwininfo -id " + std::to_string(id)).find("IsViewable"), std::string::npos);

  // Another window in front, then the main window brought up by its id;
  // the user's click on its line and keys land there.
  QWidget other;
  other.setWindowTitle(QStringLiteral("other-window"));
  other.setGeometry(100, 100, 300, 200);
  other.show();
  ASSERT_TRUE(Pump([&] { return !testx11::Windows("other-window").empty(); }, 10s));
  Shell("xdotool windowactivate --sync " + std::to_string(other.winId()));
  ASSERT_TRUE(Pump([&] { return other.isActiveWindow(); }, 5s));
  Shell("xdotool windowactivate --sync " + std::to_string(id));
  EXPECT_TRUE(Pump([&] { return Active(window) && window.isActiveWindow(); }, 5s))
      << "the main window does not come up";
  Shell("xdotool mousemove " + At(line) + " click 1");
  Shell("xdotool type --delay 20 'hello'");
  EXPECT_TRUE(Pump([&] { return line->text() == QStringLiteral("hello"); }, 5s))
      << "the line has '" << line->text().toStdString() << "'";

  std::filesystem::create_directories(ARTIFACT_DIR);
  QGuiApplication::primaryScreen()->grabWindow(0).save(
      QString::fromStdString(std::string(ARTIFACT_DIR) + "/window-after-page.png"));
}

}  // namespace
