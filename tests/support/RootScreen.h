// The pixels of an X screen's root window, read with GetImage: how the
// benchmarks read the time code back from a viewer's screen.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace testsupport {

class RootScreen {
 public:
  explicit RootScreen(const std::string& display) {
    m_c = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(m_c)) return;
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
  }
  ~RootScreen() { xcb_disconnect(m_c); }
  RootScreen(const RootScreen&) = delete;
  RootScreen& operator=(const RootScreen&) = delete;
  bool Ok() const { return m_root != 0; }
  // The pixels (B, G, R, x) of a rectangle of the screen; false when it
  // cannot be read.
  bool Read(int x, int y, int w, int h, std::vector<uint8_t>& out) {
    xcb_get_image_reply_t* r =
        xcb_get_image_reply(m_c,
                            xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, int16_t(x), int16_t(y),
                                          uint16_t(w), uint16_t(h), ~0u),
                            nullptr);
    if (!r) return false;
    const int length = xcb_get_image_data_length(r);
    const bool ok = length == w * h * 4;
    if (ok) out.assign(xcb_get_image_data(r), xcb_get_image_data(r) + length);
    std::free(r);
    return ok;
  }

 private:
  xcb_connection_t* m_c = nullptr;
  xcb_window_t m_root = 0;
};

}  // namespace testsupport
