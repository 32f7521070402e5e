#include "client/screen/annotation/AnnotationTool.h"

#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <filesystem>
#include <memory>

#include "common/util/CLogFile.h"
#include "common/util/ProgramFolder.h"

namespace {

struct ToolState {
  CToolbarWnd::Services services;
  CToolbarWnd* toolbar = nullptr;  // owned while open; deleted on close
  bool warnedCompositing = false;
};

ToolState& State() {
  static ToolState* state = new ToolState;  // window thread only, never torn down
  return *state;
}

// True unless this is an X display that no compositing manager serves.
bool Compositing() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->connection()) return true;
  xcb_connection_t* c = x11->connection();
  static constexpr char kName[] = "_NET_WM_CM_S0";
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> atom(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof kName - 1, kName), nullptr), &free);
  if (!atom || atom->atom == XCB_ATOM_NONE) return false;
  std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&free)> owner(
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr), &free);
  return owner && owner->owner != XCB_WINDOW_NONE;
}

}  // namespace

bool AnnotationCompositing() { return Compositing(); }

void SetAnnotationServices(CToolbarWnd::Services services) { State().services = std::move(services); }

bool IsAnnotationToolbarOpen() { return State().toolbar != nullptr; }

CToolbarWnd* AnnotationToolbar() { return State().toolbar; }

bool OpenAnnotationToolbar() {
  ToolState& s = State();
  if (s.toolbar) return true;
  auto toolbar = std::make_unique<CToolbarWnd>(s.services);
  if (!toolbar->Create()) return false;
  toolbar->OnClosed([] { CloseAnnotationToolbar(); });
  s.toolbar = toolbar.release();
  if (!s.warnedCompositing && !Compositing()) {
    // Per-pixel alpha shows only through a compositing manager; without one
    // the canvas hides the screen under it.
    if (s.services.log) s.services.log->Write("屏幕注释：没有合成管理器，画布不能透明");
    s.warnedCompositing = true;
  }
  return true;
}

void ReleaseAnnotationToolbar() { State().toolbar = nullptr; }

void CloseAnnotationToolbar() {
  ToolState& s = State();
  CToolbarWnd* toolbar = s.toolbar;
  if (!toolbar) return;
  ReleaseAnnotationToolbar();
  // Never called from inside one of the toolbar's own events: its close
  // button comes here from the event loop.
  delete toolbar;
}

std::string FindAnnotationImageFrom(const std::string& folder, const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return {};
  std::filesystem::path dir(folder);
  std::error_code ec;
  for (int level = 0; level < 5 && !dir.empty(); ++level) {
    for (const char* sub : {"drawScreenMFC/images", "images"}) {
      const std::filesystem::path candidate = dir / sub / name;
      if (std::filesystem::is_regular_file(candidate, ec)) return candidate.string();
    }
    if (!dir.has_parent_path() || dir.parent_path() == dir) break;
    dir = dir.parent_path();
  }
  return {};
}

std::string FindAnnotationImage(const std::string& name) {
  return FindAnnotationImageFrom(ProgramFolder::ExecutableDirectory(), name);
}
