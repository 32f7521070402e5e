#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "desktop/WindowCatalog.h"
#include "desktop/XcbReply.h"
#include "support/TestSupport.h"
#include "support/X11Windows.h"

using namespace desktop;
using namespace std::chrono_literals;

namespace {

// Managed top-level windows as other programs make them: a title, a pid,
// a window type, input hints and an icon.
class Client {
 public:
  explicit Client(xcb_connection_t* c) : m_c(c) {}
  uint32_t Make(const std::string& title, uint32_t pid, uint32_t rgb, const char* type = nullptr,
                bool noInput = false, bool icon = false) {
    const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
    const uint32_t w = xcb_generate_id(m_c);
    const uint32_t values[] = {rgb};
    xcb_create_window(m_c, XCB_COPY_FROM_PARENT, w, s->root, 50, 60, 200, 120, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, s->root_visual, XCB_CW_BACK_PIXEL, values);
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, Atom("_NET_WM_NAME"), Atom("UTF8_STRING"), 8,
                        uint32_t(title.size()), title.data());
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, Atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    if (type) {
      const xcb_atom_t t = Atom(type);
      xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, Atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1,
                          &t);
    }
    if (noInput) {
      const uint32_t hints[9] = {1, 0};  // InputHint, input False
      xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
    }
    if (icon) {
      std::vector<uint32_t> data = {4, 2};
      for (int i = 0; i < 8; ++i) data.push_back(0xFF0000FFu);  // opaque blue
      data.insert(data.end(), {1, 1, 0xFFFF0000u});             // a smaller red one
      xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, Atom("_NET_WM_ICON"), XCB_ATOM_CARDINAL, 32,
                          uint32_t(data.size()), data.data());
    }
    xcb_map_window(m_c, w);
    xcb_flush(m_c);
    return w;
  }
  void Minimise(uint32_t w) {
    const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = w;
    e.type = Atom("WM_CHANGE_STATE");
    e.data.data32[0] = 3;  // IconicState
    xcb_send_event(m_c, 0, s->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&e));
    xcb_flush(m_c);
  }
  // Openbox can sit on events it read at its start until the next one
  // arrives; a root property change is that next event.
  void Nudge() {
    const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
    const uint32_t n = ++m_nudges;
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, s->root, Atom("_TEST_NUDGE"), XCB_ATOM_CARDINAL, 32, 1,
                        &n);
    xcb_flush(m_c);
  }
  uint32_t ActiveWindow() {
    const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        m_c, xcb_get_property(m_c, 0, s->root, Atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (!r || xcb_get_property_value_length(r.get()) < 4) return 0;
    return *static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
  }

 private:
  xcb_atom_t Atom(const char* name) {
    Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return r ? r->atom : 0;
  }
  xcb_connection_t* m_c;
  uint32_t m_nudges = 0;
};

const SharableWindow* Find(const std::vector<SharableWindow>& list, uint32_t id) {
  for (const SharableWindow& w : list)
    if (w.id == id) return &w;
  return nullptr;
}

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
  Client client(x->Raw());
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

  const Picture image = catalog->WindowImage(other);
  ASSERT_EQ(image.width, 200);
  ASSERT_EQ(image.height, 120);
  EXPECT_EQ(image.At(100, 60) & 0xFFFFFF, 0x00FF00u);

  const auto monitors = catalog->Monitors();
  ASSERT_FALSE(monitors.empty());
  EXPECT_TRUE(monitors[0].primary);
  EXPECT_EQ(monitors[0].title.rfind("显示器 ", 0), 0u);
}

TEST_F(ScreenDialogsCatalogX11, AMinimisedWindowStaysListedWithItsIconAndActivationRestoresIt) {
  Client client(x->Raw());
  const uint32_t w = client.Make("图标窗口", 1, 0xFF0000, nullptr, false, true);
  ASSERT_TRUE(testsupport::waitUntil(
      [&] {
        client.Nudge();
        return Find(catalog->Windows(), w) != nullptr;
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
        const SharableWindow* found = Find(catalog->Windows(), w);
        return found && found->minimised;
      },
      20s, 20ms));
  EXPECT_TRUE(catalog->WindowImage(w).Empty());

  ASSERT_TRUE(catalog->Activate(w));
  ASSERT_TRUE(testsupport::waitUntil(
      [&] {
        client.Nudge();
        const SharableWindow* found = Find(catalog->Windows(), w);
        return found && !found->minimised && client.ActiveWindow() == w;
      },
      20s, 20ms));
  EXPECT_FALSE(catalog->Activate(0x7FFFFF));
}
