#include "support/PatternWindow.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace testx11 {

uint32_t Bars(int x, int /*y*/, int width) {
  static constexpr uint32_t kColours[8] = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00,
                                           0xFF00FF, 0xFF0000, 0x0000FF, 0x000000};
  return kColours[std::clamp(x * 8 / std::max(width, 1), 0, 7)];
}

std::string PatternWindow::Event::Text() const {
  switch (kind) {
    case Kind::ButtonDown:
    case Kind::ButtonUp:
      return "button " + std::to_string(detail) + (kind == Kind::ButtonDown ? " down" : " up") + " at " +
             std::to_string(rootX) + "," + std::to_string(rootY);
    case Kind::KeyDown:
    case Kind::KeyUp: {
      std::string name =
          keysym >= 0x20 && keysym < 0x7F ? std::string(1, char(keysym)) : std::to_string(keysym);
      return "key " + name + (kind == Kind::KeyDown ? " down" : " up");
    }
    case Kind::Motion:
      return "motion " + std::to_string(rootX) + "," + std::to_string(rootY);
  }
  return {};
}

PatternWindow::PatternWindow(int x, int y, int width, int height, std::function<uint32_t(int, int)> colour,
                             const std::string& title) {
  m_connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(m_connection)) return;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
  // The picture as a pixmap, set as the background: the server repaints
  // it itself whenever the window is exposed.
  m_pixmap = xcb_generate_id(m_connection);
  xcb_create_pixmap(m_connection, screen->root_depth, m_pixmap, screen->root, uint16_t(width),
                    uint16_t(height));
  xcb_gcontext_t gc = xcb_generate_id(m_connection);
  xcb_create_gc(m_connection, gc, m_pixmap, 0, nullptr);
  const int rowsPerRequest = std::max(1, 60000 / std::max(width * 4, 1));
  std::vector<uint32_t> rows;
  for (int top = 0; top < height; top += rowsPerRequest) {
    const int n = std::min(rowsPerRequest, height - top);
    rows.resize(size_t(width) * n);
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < width; ++c) rows[size_t(r) * width + c] = colour(c, top + r);
    xcb_put_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_pixmap, gc, uint16_t(width), uint16_t(n), 0,
                  int16_t(top), 0, screen->root_depth, uint32_t(rows.size() * 4),
                  reinterpret_cast<const uint8_t*>(rows.data()));
  }
  xcb_free_gc(m_connection, gc);

  m_window = xcb_generate_id(m_connection);
  const uint32_t mask = XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK;
  const uint32_t values[] = {m_pixmap, 1,
                             XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                 XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                                 XCB_EVENT_MASK_POINTER_MOTION};
  xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, int16_t(x), int16_t(y),
                    uint16_t(width), uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                    mask, values);
  xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      uint32_t(title.size()), title.data());
  Map();
}

PatternWindow::~PatternWindow() {
  if (m_window) xcb_destroy_window(m_connection, m_window);
  if (m_pixmap) xcb_free_pixmap(m_connection, m_pixmap);
  if (m_connection) xcb_disconnect(m_connection);
}

void PatternWindow::Map() {
  xcb_map_window(m_connection, m_window);
  const uint32_t above = XCB_STACK_MODE_ABOVE;
  xcb_configure_window(m_connection, m_window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  // Round trip: the window is mapped once this returns.
  std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

void PatternWindow::Unmap() {
  xcb_unmap_window(m_connection, m_window);
  std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

void PatternWindow::Lower() {
  const uint32_t below = XCB_STACK_MODE_BELOW;
  xcb_configure_window(m_connection, m_window, XCB_CONFIG_WINDOW_STACK_MODE, &below);
  std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

void PatternWindow::Move(int x, int y) {
  const uint32_t place[] = {uint32_t(x), uint32_t(y)};
  xcb_configure_window(m_connection, m_window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
  std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

void PatternWindow::Focus() {
  xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, m_window, XCB_CURRENT_TIME);
  std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

void PatternWindow::pump() {
  struct SymbolsFree {
    void operator()(xcb_key_symbols_t* k) const { xcb_key_symbols_free(k); }
  };
  std::unique_ptr<xcb_key_symbols_t, SymbolsFree> symbols;
  while (xcb_generic_event_t* e = xcb_poll_for_event(m_connection)) {
    const uint8_t type = e->response_type & 0x7F;
    Event out{};
    bool keep = true;
    switch (type) {
      case XCB_BUTTON_PRESS:
      case XCB_BUTTON_RELEASE: {
        auto* b = reinterpret_cast<xcb_button_press_event_t*>(e);
        out = {type == XCB_BUTTON_PRESS ? Event::Kind::ButtonDown : Event::Kind::ButtonUp, b->detail, 0,
               b->root_x, b->root_y};
        break;
      }
      case XCB_KEY_PRESS:
      case XCB_KEY_RELEASE: {
        auto* k = reinterpret_cast<xcb_key_press_event_t*>(e);
        if (!symbols) symbols.reset(xcb_key_symbols_alloc(m_connection));
        out = {type == XCB_KEY_PRESS ? Event::Kind::KeyDown : Event::Kind::KeyUp, k->detail,
               xcb_key_symbols_get_keysym(symbols.get(), k->detail, 0), k->root_x, k->root_y};
        break;
      }
      case XCB_MOTION_NOTIFY: {
        auto* m = reinterpret_cast<xcb_motion_notify_event_t*>(e);
        out = {Event::Kind::Motion, 0, 0, m->root_x, m->root_y};
        break;
      }
      default:
        keep = false;
    }
    if (keep) m_events.push_back(out);
    std::free(e);
  }
}

std::vector<PatternWindow::Event> PatternWindow::WaitEvents(size_t count, std::chrono::milliseconds deadline,
                                                            bool withMotion) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  auto wanted = [&] {
    std::vector<Event> out;
    for (const Event& e : m_events)
      if (withMotion || e.kind != Event::Kind::Motion) out.push_back(e);
    return out;
  };
  for (;;) {
    pump();
    std::vector<Event> out = wanted();
    if (out.size() >= count || std::chrono::steady_clock::now() >= end) return out;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::vector<std::string> PatternWindow::Texts(bool withMotion) {
  pump();
  std::vector<std::string> out;
  for (const Event& e : m_events)
    if (withMotion || e.kind != Event::Kind::Motion) out.push_back(e.Text());
  return out;
}

}  // namespace testx11
