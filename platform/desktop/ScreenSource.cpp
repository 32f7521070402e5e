#include "desktop/ScreenSource.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "desktop/XcbReply.h"

namespace desktop {
namespace {

Rect Intersect(const Rect& a, const Rect& b) {
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

// Rows of `width` 32-bit pixels from `src` into the picture at (dx, dy).
void Place(Picture& out, const uint8_t* src, int width, int height, int dx, int dy) {
  for (int y = 0; y < height; ++y)
    std::memcpy(out.Row(dy + y) + size_t(dx) * 4, src + size_t(y) * width * 4, size_t(width) * 4);
}

}  // namespace

// One shared-memory segment, attached to the server, as large as the
// largest grab so far.
struct ScreenSource::Segment {
  xcb_connection_t* connection = nullptr;
  xcb_shm_seg_t id = 0;
  void* address = nullptr;
  size_t size = 0;

  ~Segment() {
    if (id) xcb_shm_detach(connection, id);
    if (address) shmdt(address);
    if (connection) xcb_flush(connection);
  }
  static std::unique_ptr<Segment> Make(xcb_connection_t* c, size_t size) {
    const int shmId = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (shmId < 0) return nullptr;
    void* address = shmat(shmId, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
      shmctl(shmId, IPC_RMID, nullptr);
      return nullptr;
    }
    auto s = std::make_unique<Segment>();
    s->connection = c;
    s->address = address;
    s->size = size;
    s->id = xcb_generate_id(c);
    xcb_generic_error_t* error = xcb_request_check(c, xcb_shm_attach_checked(c, s->id, shmId, 0));
    // Marked for removal at once: it goes when both sides have let go.
    shmctl(shmId, IPC_RMID, nullptr);
    if (error) {
      std::free(error);
      s->id = 0;
      return nullptr;
    }
    return s;
  }
};

ScreenSource::ScreenSource(std::shared_ptr<XConnection> x) : m_x(std::move(x)) {
  m_useShm = m_x && m_x->HasShm();
}

ScreenSource::~ScreenSource() = default;

void ScreenSource::Reset() {
  m_kept = {};
  m_keptArea = {};
  m_failures = 0;
  m_useShm = m_x && m_x->HasShm();
}

bool ScreenSource::grabShm(const Rect& area, Picture& out) {
  if (m_failShm) return false;
  xcb_connection_t* c = m_x->Raw();
  const size_t need = size_t(area.width) * area.height * 4;
  if (!m_segment || m_segment->size < need) {
    m_segment.reset();
    m_segment = Segment::Make(c, need);
    if (!m_segment) return false;
  }
  Reply<xcb_shm_get_image_reply_t> r(xcb_shm_get_image_reply(
      c,
      xcb_shm_get_image(c, m_x->Root(), int16_t(area.x), int16_t(area.y), uint16_t(area.width),
                        uint16_t(area.height), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, m_segment->id, 0),
      nullptr));
  if (!r || r->size < need) return false;
  Place(out, static_cast<const uint8_t*>(m_segment->address), area.width, area.height, 0, 0);
  return true;
}

bool ScreenSource::grabImage(const Rect& area, Picture& out) {
  xcb_connection_t* c = m_x->Raw();
  Reply<xcb_get_image_reply_t> r(
      xcb_get_image_reply(c,
                          xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_x->Root(), int16_t(area.x),
                                        int16_t(area.y), uint16_t(area.width), uint16_t(area.height), ~0u),
                          nullptr));
  if (!r) return false;
  const size_t need = size_t(area.width) * area.height * 4;
  if (size_t(xcb_get_image_data_length(r.get())) < need) return false;
  Place(out, xcb_get_image_data(r.get()), area.width, area.height, 0, 0);
  return true;
}

ScreenSource::Grabbed ScreenSource::Grab(const Rect& area, Picture& out) {
  if (!m_x || area.Empty() || !m_x->Alive() || (m_x->Depth() != 24 && m_x->Depth() != 32))
    return Grabbed::Failed;
  const Rect inside = Intersect(area, m_x->Screen());
  if (area != m_keptArea) {
    m_kept = {};
    m_keptArea = area;
  }
  // The server refuses rectangles that leave the screen: the part inside
  // is read and the rest stays black.
  const bool whole = inside == area;
  Picture part;
  Picture& target = whole ? out : part;
  bool read = true;
  if (!inside.Empty()) {
    target.Reset(inside.width, inside.height);
    read = false;
    if (m_useShm) {
      if (grabShm(inside, target)) {
        m_failures = 0;
        read = true;
      } else if (++m_failures >= kFailuresBeforeFallback) {
        std::fprintf(stderr, "desktop: MIT-SHM grabs failed %d times; GetImage from now on\n", m_failures);
        m_useShm = false;
        m_segment.reset();
      }
    }
    if (!read) read = grabImage(inside, target);
  }
  if (!read) {
    if (m_kept.Empty()) return Grabbed::Failed;
    out = m_kept;
    return Grabbed::Kept;
  }
  if (!whole) {
    out.Reset(area.width, area.height);
    for (int y = 0; y < inside.height; ++y)
      std::memcpy(out.Row(inside.y - area.y + y) + size_t(inside.x - area.x) * 4, part.Row(y),
                  size_t(inside.width) * 4);
  }
  m_kept = out;
  return Grabbed::Fresh;
}

}  // namespace desktop
