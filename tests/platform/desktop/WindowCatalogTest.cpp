#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "desktop/WindowCatalog.h"
#include "desktop/XcbReply.h"
#include "support/ManagedWindows.h"
#include "support/TestSupport.h"
#include "support/X11Windows.h"

using namespace desktop;
using namespace std::chrono_literals;

namespace {

const SharableWindow* Find(const std::vector<SharableWindow>& list, uint32_t id) {
  for (const SharableWindow& w : list)
    if (w.id == id) return &w;
  return nullptr;
}
// A list made for the call would be gone before its entry is read.
const SharableWindow* Find(std::vector<SharableWindow>&& list, uint32_t id) = delete;
bool Listed(const std::vector<SharableWindow>& list, uint32_t id) { return Find(list, id) != nullptr; }

class ScreenDialogsCatalogX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { display = new testx11::PrivateDisplay({"1280x800"}); }
  static void TearDownTestSuite() {
    delete display;
    display = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(display->Ready());
    x = XConnection::Open();
    ASSERT_TRUE(x);
    catalog = WindowCatalog::Open(x, uint32_t(getpid()));
    ASSERT_TRUE(catalog);
  }
  static testx11::PrivateDisplay* display;
  std::shared_ptr<XConnection> x;
  std::unique_ptr<WindowCatalog> catalog;
};
testx11::PrivateDisplay* ScreenDialogsCatalogX11::display = nullptr;

}  // namespace

TEST(ScreenDialogsCatalog, MonitorTitlesTakeTheTrailingNumber) {
  const struct {
    const char* name;
    const char* title;
  } cases[] = {{"DISPLAY2", "显示器 2"}, {"VNC-0", "显示器 0"},  {"HDMI-1", "显示器 1"},
               {"DP-12", "显示器 12"},   {"screen", "显示器 0"}, {"", "显示器 0"},
               {"X007", "显示器 7"}};
  for (const auto& c : cases) EXPECT_EQ(MonitorTitle(c.name), c.title) << c.name;
}

TEST_F(ScreenDialogsCatalogX11, ListsOtherProgramsButNotOursToolsOrWindowsWithoutFocus) {
  testx11::ManagedWindows client(x->Raw());
  const uint32_t other = client.Make("其他程序", 1, 0x00FF00);
  const uint32_t ours = client.Make("ours", uint32_t(getpid()), 0x00FF00);
  const uint32_t tool = client.Make("tool", 1, 0x00FF00, "_NET_WM_WINDOW_TYPE_UTILITY");
  const uint32_t dock = client.Make("dock", 1, 0x00FF00, "_NET_WM_WINDOW_TYPE_DOCK");
  const uint32_t unfocused = client.Make("no focus", 1, 0x00FF00, nullptr, true);
  const uint32_t untitled = client.Make("", 1, 0x00FF00);
  std::vector<SharableWindow> list;
  ASSERT_TRUE(testsupport::waitUntil(
      [&] {
        client.Nudge();
        list = catalog->Windows();
        return Find(list, other) != nullptr;
      },
      20s, 20ms));
  EXPECT_EQ(Find(list, other)->title, "其他程序");
  EXPECT_FALSE(Find(list, other)->minimised);
  for (uint32_t id : {ours, tool, dock, unfocused, untitled}) EXPECT_EQ(Find(list, id), nullptr) << id;

  // Listed once managed; shown a moment later.
  Picture image;
  ASSERT_TRUE(testsupport::waitUntil(
      [&] {
        image = catalog->WindowImage(other);
        return !image.Empty();
      },
      20s, 20ms));
  ASSERT_EQ(image.width, 200);
  ASSERT_EQ(image.height, 120);
  EXPECT_EQ(image.At(100, 60) & 0xFFFFFF, 0x00FF00u);

  const auto monitors = catalog->Monitors();
  ASSERT_FALSE(monitors.empty());
  EXPECT_TRUE(monitors[0].primary);
  EXPECT_EQ(monitors[0].title.rfind("显示器 ", 0), 0u);
}

TEST_F(ScreenDialogsCatalogX11, AMinimisedWindowStaysListedWithItsIconAndActivationRestoresIt) {
  testx11::ManagedWindows client(x->Raw());
  const uint32_t w = client.Make("图标窗口", 1, 0xFF0000, nullptr, false, true);
  ASSERT_TRUE(testsupport::waitUntil(
      [&] {
        client.Nudge();
        return Listed(catalog->Windows(), w);
      },
      20s, 20ms));
  const Picture icon = catalog->Icon(w);
  ASSERT_EQ(icon.width, 4);  // the largest of the two
  ASSERT_EQ(icon.height, 2);
  EXPECT_EQ(icon.pixels[0], 0xFF);  // blue
  EXPECT_EQ(icon.pixels[2], 0x00);
  EXPECT_EQ(icon.pixels[3], 0xFF);  // opaque

  client.Minimise(w);
  ASSERT_TRUE(testsupport::waitUntil(
      [&] {
        client.Nudge();
        const auto windows = catalog->Windows();
        const SharableWindow* found = Find(windows, w);
        // The manager may mark it hidden before it unmaps it.
        return found && found->minimised && catalog->WindowImage(w).Empty();
      },
      20s, 20ms));

  ASSERT_TRUE(catalog->Activate(w));
  ASSERT_TRUE(testsupport::waitUntil(
      [&] {
        client.Nudge();
        const auto windows = catalog->Windows();
        const SharableWindow* found = Find(windows, w);
        return found && !found->minimised && client.ActiveWindow() == w;
      },
      20s, 20ms));
  EXPECT_FALSE(catalog->Activate(0x7FFFFF));
}
