// Top-level windows of a test as other programs make them, for a window
// manager to manage (unlike PatternWindow's override-redirect ones): a
// title, a pid, a window type, input hints, an icon, a plain colour; and
// the manager's answers (minimise, the active window).
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace testx11 {

// Managed top-level windows as other programs make them: a title, a pid,
// a window type, input hints and an icon.
class ManagedWindows {
 public:
  explicit ManagedWindows(xcb_connection_t* c) : m_c(c) {}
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
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> r(
        xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, s->root, Atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1),
            nullptr),
        &std::free);
    if (!r || xcb_get_property_value_length(r.get()) < 4) return 0;
    return *static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
  }

 private:
  xcb_atom_t Atom(const char* name) {
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> r(
        xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(std::strlen(name)), name), nullptr),
        &std::free);
    return r ? r->atom : 0;
  }
  xcb_connection_t* m_c;
  uint32_t m_nudges = 0;
};

}  // namespace testx11
