// One connection to an X server through xcb, shared by the grabs, the
// cursor, the monitor list and the input injector of one program: the
// default screen's root and size, and which of the extensions the screen
// work uses (MIT-SHM, XFixes, XTest, RandR) the server offers. A missing
// display or extension is never fatal: Open returns null, or the feature
// that needs the extension fails with a log line.
//
// Threads: xcb is thread-safe; every user may call from its own thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "desktop/Picture.h"

struct xcb_connection_t;

namespace desktop {

class XConnection {
 public:
  // `display` empty: $DISPLAY. Null (with a log line) when the server
  // cannot be reached. Wayland sessions are not served.
  static std::shared_ptr<XConnection> Open(const std::string& display = {});
  ~XConnection();
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

  xcb_connection_t* Raw() const { return m_connection; }
  uint32_t Root() const { return m_root; }
  uint8_t Depth() const { return m_depth; }
  // The default screen's size in pixels (the primary screen).
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  Rect Screen() const { return {0, 0, m_width, m_height}; }
  // Read from the server again (after a RandR size change).
  void RefreshSize();

  bool HasShm() const { return m_shm; }
  bool HasXFixes() const { return m_xfixes; }
  bool HasXTest() const { return m_xtest; }
  bool HasRandr15() const { return m_randr15; }  // RandR 1.5 monitors

  // False once the connection broke (the server went away).
  bool Alive() const;

 private:
  XConnection() = default;
  xcb_connection_t* m_connection = nullptr;
  uint32_t m_root = 0;
  uint8_t m_depth = 0;
  int m_width = 0, m_height = 0;
  bool m_shm = false, m_xfixes = false, m_xtest = false, m_randr15 = false;
};

}  // namespace desktop
