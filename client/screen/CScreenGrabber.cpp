#include "client/screen/CScreenGrabber.h"

#include <algorithm>
#include <cstring>

#include "desktop/Convert.h"

CScreenGrabber::CScreenGrabber(std::shared_ptr<desktop::XConnection> x) : m_x(std::move(x)) {
  if (m_x) m_source = std::make_unique<desktop::ScreenSource>(m_x);
  sys::MutexLock lock(m_lock);
  m_target.width = ScreenWidth();
  m_target.height = ScreenHeight();
}

CScreenGrabber::~CScreenGrabber() = default;

int CScreenGrabber::ScreenWidth() const { return m_x ? m_x->Width() : 0; }
int CScreenGrabber::ScreenHeight() const { return m_x ? m_x->Height() : 0; }

void CScreenGrabber::SetTargetWindow(uint32_t window) {
  sys::MutexLock lock(m_lock);
  m_target.window = window;
  m_target.hasMonitor = false;
  m_target.monitor = {};
  m_target.offset = m_target.windowOrigin = {};
  m_target.width = ScreenWidth();
  m_target.height = ScreenHeight();
}

uint32_t CScreenGrabber::GetTargetWindow() const {
  sys::MutexLock lock(m_lock);
  return m_target.window;
}

std::vector<desktop::Monitor> CScreenGrabber::monitors() {
  if (m_monitorList) return m_monitorList();
  if (!m_x) return {};
  return desktop::ListMonitors(*m_x);
}

bool CScreenGrabber::SelectMonitor(const std::string& name) {
  const auto list = monitors();
  const auto found = std::find_if(list.begin(), list.end(),
                                  [&](const desktop::Monitor& m) { return !name.empty() && m.name == name; });
  sys::MutexLock lock(m_lock);
  m_target.window = 0;
  m_target.offset = m_target.windowOrigin = {};
  if (found != list.end() && !found->rect.Empty()) {
    m_target.hasMonitor = true;
    m_target.monitor = *found;
    m_target.width = found->rect.width;
    m_target.height = found->rect.height;
    return true;
  }
  m_target.hasMonitor = false;
  m_target.monitor = {};
  m_target.width = ScreenWidth();
  m_target.height = ScreenHeight();
  return false;
}

std::string CScreenGrabber::SelectedMonitor() const {
  sys::MutexLock lock(m_lock);
  return m_target.hasMonitor ? m_target.monitor.name : std::string();
}

void CScreenGrabber::SetSize(int width, int height) {
  sys::MutexLock lock(m_lock);
  m_target.width = width;
  m_target.height = height;
}

int CScreenGrabber::Width() const {
  sys::MutexLock lock(m_lock);
  return m_target.width;
}

int CScreenGrabber::Height() const {
  sys::MutexLock lock(m_lock);
  return m_target.height;
}

void CScreenGrabber::SetMonitorListForTesting(std::function<std::vector<desktop::Monitor>()> list) {
  m_monitorList = std::move(list);
}

desktop::Point CScreenGrabber::ImageToScreen(desktop::Point p) const {
  sys::MutexLock lock(m_lock);
  if (m_target.window)
    return {m_target.windowOrigin.x + p.x - m_target.offset.x,
            m_target.windowOrigin.y + p.y - m_target.offset.y};
  if (m_target.hasMonitor) return {m_target.monitor.rect.x + p.x, m_target.monitor.rect.y + p.y};
  return p;
}

bool CScreenGrabber::Grab(ScreenImage& image, bool withCursor) {
  Target target;
  {
    sys::MutexLock lock(m_lock);
    target = m_target;
  }
  const int w = target.width, h = target.height;
  if (w <= 0 || h <= 0 || !m_x || !m_source) return false;

  // The SHM fallback holds for one place; a new monitor or window tries
  // SHM again.
  const std::string place = target.window       ? "window " + std::to_string(target.window)
                            : target.hasMonitor ? "monitor " + target.monitor.name
                                                : std::string("screen");
  if (place != m_lastSourcePlace) {
    m_source->Reset();
    m_lastSourcePlace = place;
  }

  desktop::Point cursorAt{-100000, -100000};
  bool cursorShown = false;
  const std::optional<desktop::Point> pointer = withCursor ? desktop::PointerPosition(*m_x) : std::nullopt;
  if (target.window) {
    m_picture.Reset(w, h);
    const auto where = desktop::QueryWindow(*m_x, target.window);
    if (where && where->viewable && !where->rect.Empty()) {
      const desktop::Point offset{(w - where->rect.width) / 2, (h - where->rect.height) / 2};
      desktop::Picture shot;
      if (m_source->Grab(where->rect, shot) != desktop::ScreenSource::Grabbed::Failed) {
        // Placed centred; a window larger than the picture is cut.
        for (int y = 0; y < shot.height; ++y) {
          const int dy = offset.y + y;
          if (dy < 0 || dy >= h) continue;
          const int x0 = std::max(0, -offset.x), x1 = std::min(shot.width, w - offset.x);
          if (x1 > x0)
            std::memcpy(m_picture.Row(dy) + size_t(offset.x + x0) * 4, shot.Row(y) + size_t(x0) * 4,
                        size_t(x1 - x0) * 4);
        }
      }
      {
        sys::MutexLock lock(m_lock);
        if (m_target.window == target.window) {
          m_target.offset = offset;
          m_target.windowOrigin = {where->rect.x, where->rect.y};
        }
      }
      if (pointer) {
        cursorAt = {pointer->x - where->rect.x + offset.x, pointer->y - where->rect.y + offset.y};
        cursorShown = true;
      }
    } else if (pointer) {
      cursorAt = *pointer;
      cursorShown = true;
    }
  } else {
    const desktop::Point origin =
        target.hasMonitor ? desktop::Point{target.monitor.rect.x, target.monitor.rect.y} : desktop::Point{};
    if (m_source->Grab({origin.x, origin.y, w, h}, m_picture) == desktop::ScreenSource::Grabbed::Failed)
      return false;
    if (pointer) {
      cursorAt = {pointer->x - origin.x, pointer->y - origin.y};
      cursorShown = true;
    }
  }
  if (cursorShown) desktop::DrawCursor(m_picture, desktop::CurrentCursor(*m_x), cursorAt);

  const int stride = desktop::Stride24(w);
  const size_t size = size_t(stride) * h;
  if (image.pixels.size() != size) image.pixels.assign(size, 0);
  image.width = w;
  image.height = h;
  image.stride = stride;
  image.size = size;
  return desktop::ToBottomUp24(m_picture, w, h, image.pixels);
}
