#include "desktop/XConnection.h"

#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <xcb/xtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "desktop/XcbReply.h"

namespace desktop {
namespace {

bool Present(xcb_connection_t* c, xcb_extension_t* ext) {
  const xcb_query_extension_reply_t* data = xcb_get_extension_data(c, ext);
  return data && data->present;
}

}  // namespace

std::shared_ptr<XConnection> XConnection::Open(const std::string& display) {
  int screenNumber = 0;
  xcb_connection_t* c = xcb_connect(display.empty() ? nullptr : display.c_str(), &screenNumber);
  if (!c || xcb_connection_has_error(c)) {
    if (c) xcb_disconnect(c);
    std::fprintf(stderr, "desktop: no X display \"%s\"\n",
                 display.empty() ? (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "") : display.c_str());
    return nullptr;
  }
  std::shared_ptr<XConnection> x(new XConnection());
  x->m_connection = c;
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) {
    std::fprintf(stderr, "desktop: the X display has no screen %d\n", screenNumber);
    return nullptr;
  }
  x->m_root = it.data->root;
  x->m_depth = it.data->root_depth;
  x->m_width = it.data->width_in_pixels;
  x->m_height = it.data->height_in_pixels;

  x->m_shm = Present(c, &xcb_shm_id);
  x->m_xtest = Present(c, &xcb_test_id);
  if (Present(c, &xcb_xfixes_id)) {
    // XFixes answers nothing before its version was asked.
    Reply<xcb_xfixes_query_version_reply_t> v(
        xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
    x->m_xfixes = v && v->major_version >= 1;
  }
  if (Present(c, &xcb_randr_id)) {
    Reply<xcb_randr_query_version_reply_t> v(
        xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
    x->m_randr15 = v && (v->major_version > 1 || (v->major_version == 1 && v->minor_version >= 5));
  }
  if (!x->m_shm) std::fprintf(stderr, "desktop: the X server has no MIT-SHM; grabs use GetImage\n");
  return x;
}

XConnection::~XConnection() {
  if (m_connection) xcb_disconnect(m_connection);
}

void XConnection::RefreshSize() {
  Reply<xcb_get_geometry_reply_t> g(
      xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, m_root), nullptr));
  if (g) {
    m_width = g->width;
    m_height = g->height;
  }
}

bool XConnection::Alive() const { return m_connection && !xcb_connection_has_error(m_connection); }

}  // namespace desktop
