#include "desktop/Monitors.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "desktop/XcbReply.h"

namespace desktop {
namespace {

std::string AtomName(xcb_connection_t* c, xcb_atom_t atom) {
  Reply<xcb_get_atom_name_reply_t> r(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr));
  if (!r) return {};
  return std::string(xcb_get_atom_name_name(r.get()), xcb_get_atom_name_name_length(r.get()));
}

}  // namespace

std::vector<Monitor> ListMonitors(XConnection& x) {
  std::vector<Monitor> list;
  if (x.HasRandr15()) {
    xcb_connection_t* c = x.Raw();
    Reply<xcb_randr_get_monitors_reply_t> r(
        xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, x.Root(), 1), nullptr));
    if (r) {
      for (auto it = xcb_randr_get_monitors_monitors_iterator(r.get()); it.rem;
           xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t* m = it.data;
        if (m->width == 0 || m->height == 0) continue;
        list.push_back({AtomName(c, m->name), {m->x, m->y, m->width, m->height}, m->primary != 0});
      }
    }
  }
  if (list.empty()) list.push_back({"screen", x.Screen(), true});
  // With none marked primary (Xvfb), the one at the origin is.
  if (std::none_of(list.begin(), list.end(), [](const Monitor& m) { return m.primary; })) {
    auto origin = std::find_if(list.begin(), list.end(),
                               [](const Monitor& m) { return m.rect.x == 0 && m.rect.y == 0; });
    (origin != list.end() ? *origin : list.front()).primary = true;
  }
  std::stable_partition(list.begin(), list.end(), [](const Monitor& m) { return m.primary; });
  return list;
}

std::optional<WindowPlace> QueryWindow(XConnection& x, uint32_t window) {
  if (window == 0) return std::nullopt;
  xcb_connection_t* c = x.Raw();
  auto attributesCookie = xcb_get_window_attributes(c, window);
  auto geometryCookie = xcb_get_geometry(c, window);
  auto translateCookie = xcb_translate_coordinates(c, window, x.Root(), 0, 0);
  Reply<xcb_get_window_attributes_reply_t> attributes(
      xcb_get_window_attributes_reply(c, attributesCookie, nullptr));
  Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, geometryCookie, nullptr));
  Reply<xcb_translate_coordinates_reply_t> origin(
      xcb_translate_coordinates_reply(c, translateCookie, nullptr));
  if (!attributes || !geometry || !origin) return std::nullopt;
  WindowPlace place;
  place.rect = {origin->dst_x, origin->dst_y, geometry->width, geometry->height};
  place.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
  return place;
}

bool TopLevelShown(XConnection& x, uint32_t window) {
  xcb_connection_t* c = x.Raw();
  // Up to the child of the root; a window tree is never this deep.
  for (int depth = 0; window != 0 && depth < 64; ++depth) {
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
    if (!tree) return false;
    if (tree->parent == x.Root() || tree->parent == 0) break;
    window = tree->parent;
  }
  const auto place = QueryWindow(x, window);
  return place && place->viewable;
}

}  // namespace desktop
