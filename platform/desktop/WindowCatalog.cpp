#include "desktop/WindowCatalog.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "desktop/Monitors.h"
#include "desktop/ScreenSource.h"
#include "desktop/XcbReply.h"

namespace desktop {
namespace {

constexpr uint32_t kIconicState = 3;       // WM_STATE
constexpr uint32_t kInputHint = 1;         // WM_HINTS flags
constexpr uint32_t kIconSideLimit = 1024;  // bigger icons are taken as garbage

enum AtomId {
  kClientList,
  kWmName,
  kUtf8,
  kWmPid,
  kWindowType,
  kTypeUtility,
  kTypeToolbar,
  kTypeDock,
  kWmState,
  kStateHidden,
  kWmIcon,
  kActiveWindow,
  kProtocols,
  kTakeFocus,
  kIcccmState,
  kAtomCount
};
constexpr const char* kAtomNames[kAtomCount] = {"_NET_CLIENT_LIST",
                                                "_NET_WM_NAME",
                                                "UTF8_STRING",
                                                "_NET_WM_PID",
                                                "_NET_WM_WINDOW_TYPE",
                                                "_NET_WM_WINDOW_TYPE_UTILITY",
                                                "_NET_WM_WINDOW_TYPE_TOOLBAR",
                                                "_NET_WM_WINDOW_TYPE_DOCK",
                                                "_NET_WM_STATE",
                                                "_NET_WM_STATE_HIDDEN",
                                                "_NET_WM_ICON",
                                                "_NET_ACTIVE_WINDOW",
                                                "WM_PROTOCOLS",
                                                "WM_TAKE_FOCUS",
                                                "WM_STATE"};

class EwmhCatalog final : public WindowCatalog {
 public:
  EwmhCatalog(std::shared_ptr<XConnection> x, uint32_t ownPid)
      : m_x(std::move(x)), m_c(m_x->Raw()), m_ownPid(ownPid), m_screen(m_x) {
    xcb_intern_atom_cookie_t cookies[kAtomCount];
    for (int i = 0; i < kAtomCount; ++i)
      cookies[i] = xcb_intern_atom(m_c, 0, uint16_t(std::strlen(kAtomNames[i])), kAtomNames[i]);
    for (int i = 0; i < kAtomCount; ++i) {
      Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(m_c, cookies[i], nullptr));
      m_atoms[i] = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
  }

  std::vector<SharableWindow> Windows() override {
    std::vector<SharableWindow> out;
    bool managed = false;
    for (uint32_t id : candidates(managed)) {
      SharableWindow w;
      if (qualifies(id, managed, w)) out.push_back(std::move(w));
    }
    return out;
  }

  std::vector<NamedMonitor> Monitors() override {
    std::vector<NamedMonitor> out;
    for (const Monitor& m : ListMonitors(*m_x))
      out.push_back({m.name, MonitorTitle(m.name), m.rect, m.primary});
    return out;
  }

  Picture Icon(uint32_t window) override {
    Picture best;
    const std::vector<uint32_t> data = cardinals(window, m_atoms[kWmIcon], XCB_ATOM_CARDINAL, 1 << 22);
    // Entries of width, height and width x height ARGB pixels; the largest wins.
    for (size_t at = 0; at + 2 <= data.size();) {
      const uint32_t w = data[at], h = data[at + 1];
      if (w == 0 || h == 0 || w > kIconSideLimit || h > kIconSideLimit ||
          data.size() - at - 2 < size_t(w) * h)
        break;
      if (int(w) * int(h) > best.width * best.height) {
        best.Reset(int(w), int(h));
        // ARGB in host order is B, G, R, A in memory on little-endian hosts.
        for (size_t i = 0; i < size_t(w) * h; ++i) {
          const uint32_t v = data[at + 2 + i];
          uint8_t* d = best.pixels.data() + i * 4;
          d[0] = uint8_t(v), d[1] = uint8_t(v >> 8), d[2] = uint8_t(v >> 16), d[3] = uint8_t(v >> 24);
        }
      }
      at += 2 + size_t(w) * h;
    }
    return best;
  }

  Picture WindowImage(uint32_t window) override {
    Picture out;
    const auto place = QueryWindow(*m_x, window);
    if (!place || !place->viewable || place->rect.Empty()) return out;
    // The window's own contents when the server gives them (the whole
    // window is on the screen); its place on the screen otherwise.
    const Rect& r = place->rect;
    Reply<xcb_get_image_reply_t> image(
        xcb_get_image_reply(m_c,
                            xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, uint16_t(r.width),
                                          uint16_t(r.height), ~0u),
                            nullptr));
    if (image && xcb_get_image_data_length(image.get()) >= r.width * r.height * 4) {
      out.Reset(r.width, r.height);
      std::memcpy(out.pixels.data(), xcb_get_image_data(image.get()), out.pixels.size());
      return out;
    }
    m_screen.Grab(r, out);
    return out;
  }

  Picture ScreenImage(const Rect& area) override {
    Picture out;
    if (m_screen.Grab(area, out) == ScreenSource::Grabbed::Failed) out = {};
    return out;
  }

  bool Activate(uint32_t window) override {
    if (!exists(window)) return false;
    bool managed = false;
    candidates(managed);
    if (managed) {
      xcb_client_message_event_t e{};
      e.response_type = XCB_CLIENT_MESSAGE;
      e.format = 32;
      e.window = window;
      e.type = m_atoms[kActiveWindow];
      e.data.data32[0] = 2;  // as a pager asks: the manager obeys at once
      e.data.data32[1] = XCB_CURRENT_TIME;
      xcb_send_event(m_c, 0, m_x->Root(),
                     XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                     reinterpret_cast<const char*>(&e));
    } else {
      const uint32_t above = XCB_STACK_MODE_ABOVE;
      xcb_map_window(m_c, window);
      xcb_configure_window(m_c, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
      xcb_set_input_focus(m_c, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    }
    xcb_flush(m_c);
    return true;
  }

 private:
  // The manager's client list, or the root's children without a manager.
  std::vector<uint32_t> candidates(bool& managed) {
    std::vector<uint32_t> list = cardinals(m_x->Root(), m_atoms[kClientList], XCB_ATOM_WINDOW, 1 << 16);
    managed = m_atoms[kClientList] != XCB_ATOM_NONE && propertyExists(m_x->Root(), m_atoms[kClientList]);
    if (managed) return list;
    list.clear();
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(m_c, xcb_query_tree(m_c, m_x->Root()), nullptr));
    if (!tree) return list;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    list.assign(children, children + xcb_query_tree_children_length(tree.get()));
    std::reverse(list.begin(), list.end());  // the top of the stack first
    return list;
  }

  bool qualifies(uint32_t id, bool managed, SharableWindow& w) {
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, id), nullptr));
    if (!attributes) return false;
    if (!managed && (attributes->override_redirect || attributes->map_state != XCB_MAP_STATE_VIEWABLE))
      return false;
    w.id = id;
    w.title = title(id);
    if (w.title.empty()) return false;
    const std::vector<uint32_t> pid = cardinals(id, m_atoms[kWmPid], XCB_ATOM_CARDINAL, 1);
    if (!pid.empty() && pid[0] == m_ownPid) return false;
    for (uint32_t type : cardinals(id, m_atoms[kWindowType], XCB_ATOM_ATOM, 32))
      if (type == m_atoms[kTypeUtility] || type == m_atoms[kTypeToolbar] || type == m_atoms[kTypeDock])
        return false;
    if (!takesFocus(id)) return false;
    if (managed) {
      const std::vector<uint32_t> states = cardinals(id, m_atoms[kWmState], XCB_ATOM_ATOM, 32);
      const std::vector<uint32_t> icccm = cardinals(id, m_atoms[kIcccmState], m_atoms[kIcccmState], 1);
      w.minimised = std::find(states.begin(), states.end(), m_atoms[kStateHidden]) != states.end() ||
                    (!icccm.empty() && icccm[0] == kIconicState);
      // A managed window neither shown nor iconified was withdrawn.
      if (!w.minimised && attributes->map_state != XCB_MAP_STATE_VIEWABLE) return false;
    }
    return true;
  }

  // A window that says it takes no input and offers no focus protocol
  // never becomes active.
  bool takesFocus(uint32_t id) {
    const std::vector<uint32_t> hints = cardinals(id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 2);
    if (hints.size() < 2 || !(hints[0] & kInputHint) || hints[1] != 0) return true;
    const std::vector<uint32_t> protocols = cardinals(id, m_atoms[kProtocols], XCB_ATOM_ATOM, 32);
    return std::find(protocols.begin(), protocols.end(), m_atoms[kTakeFocus]) != protocols.end();
  }

  std::string title(uint32_t id) {
    std::string t = text(id, m_atoms[kWmName], m_atoms[kUtf8]);
    if (t.empty()) t = text(id, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY);
    // Up to 256 characters, cut between characters.
    size_t characters = 0, at = 0;
    for (; at < t.size(); ++at)
      if ((static_cast<unsigned char>(t[at]) & 0xC0) != 0x80 && ++characters > 256) break;
    t.resize(at);
    return t;
  }

  std::string text(uint32_t id, xcb_atom_t property, xcb_atom_t type) {
    if (property == XCB_ATOM_NONE) return {};
    Reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(m_c, xcb_get_property(m_c, 0, id, property, type, 0, 1024), nullptr));
    if (!r || r->format != 8) return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(r.get())),
                       size_t(xcb_get_property_value_length(r.get())));
  }

  std::vector<uint32_t> cardinals(uint32_t id, xcb_atom_t property, xcb_atom_t type, uint32_t most) {
    std::vector<uint32_t> out;
    if (property == XCB_ATOM_NONE) return out;
    Reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(m_c, xcb_get_property(m_c, 0, id, property, type, 0, most), nullptr));
    if (!r || r->format != 32) return out;
    const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
    out.assign(v, v + xcb_get_property_value_length(r.get()) / 4);
    return out;
  }

  bool propertyExists(uint32_t id, xcb_atom_t property) {
    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        m_c, xcb_get_property(m_c, 0, id, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
    return r && r->type != XCB_ATOM_NONE;
  }

  bool exists(uint32_t id) {
    if (id == 0) return false;
    Reply<xcb_get_window_attributes_reply_t> a(
        xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, id), nullptr));
    return a != nullptr;
  }

  std::shared_ptr<XConnection> m_x;
  xcb_connection_t* m_c;
  uint32_t m_ownPid;
  ScreenSource m_screen;
  xcb_atom_t m_atoms[kAtomCount]{};
};

}  // namespace

std::string MonitorTitle(const std::string& randrName) {
  size_t start = randrName.size();
  while (start > 0 && std::isdigit(static_cast<unsigned char>(randrName[start - 1]))) --start;
  std::string digits = randrName.substr(start);
  while (digits.size() > 1 && digits[0] == '0') digits.erase(0, 1);
  return "显示器 " + (digits.empty() ? std::string("0") : digits);
}

std::unique_ptr<WindowCatalog> WindowCatalog::Open(std::shared_ptr<XConnection> x, uint32_t ownPid) {
  if (!x) return nullptr;
  return std::make_unique<EwmhCatalog>(std::move(x), ownPid);
}

}  // namespace desktop
