#include "ui/GlobalHotKey.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <memory>

namespace ui {
namespace {

// The lock keys that X11 reports as modifiers of a press.
constexpr uint16_t kLockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                      XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

uint16_t XcbModifiers(uint16_t modifiers) {
  uint16_t m = 0;
  if (modifiers & GlobalHotKey::kShift) m |= XCB_MOD_MASK_SHIFT;
  if (modifiers & GlobalHotKey::kControl) m |= XCB_MOD_MASK_CONTROL;
  if (modifiers & GlobalHotKey::kAlt) m |= XCB_MOD_MASK_1;
  return m;
}

}  // namespace

GlobalHotKey::~GlobalHotKey() { Unregister(); }

bool GlobalHotKey::Register(uint32_t keysym, uint16_t modifiers, std::function<void()> pressed) {
  Unregister();
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->connection()) return false;
  xcb_connection_t* c = x11->connection();
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (!screen) return false;

  std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(xcb_key_symbols_alloc(c),
                                                                              &xcb_key_symbols_free);
  if (!symbols) return false;
  std::unique_ptr<xcb_keycode_t, decltype(&free)> codes(xcb_key_symbols_get_keycode(symbols.get(), keysym),
                                                        &free);
  if (!codes || codes.get()[0] == XCB_NO_SYMBOL) return false;
  const uint8_t keycode = codes.get()[0];
  const uint16_t mods = XcbModifiers(modifiers);

  bool refused = false;
  for (uint16_t lock : kLockVariants) {
    const xcb_void_cookie_t cookie = xcb_grab_key_checked(c, 1, screen->root, mods | lock, keycode,
                                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
      refused = true;  // BadAccess: another client holds the key
      free(error);
    }
  }
  if (refused) {
    for (uint16_t lock : kLockVariants) xcb_ungrab_key(c, keycode, screen->root, mods | lock);
    xcb_flush(c);
    return false;
  }
  xcb_flush(c);
  m_connection = c;
  m_root = screen->root;
  m_keycode = keycode;
  m_modifiers = mods;
  m_pressed = std::move(pressed);
  QCoreApplication::instance()->installNativeEventFilter(this);
  return true;
}

void GlobalHotKey::Unregister() {
  if (!m_keycode) return;
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
  auto* c = static_cast<xcb_connection_t*>(m_connection);
  for (uint16_t lock : kLockVariants) xcb_ungrab_key(c, m_keycode, m_root, m_modifiers | lock);
  xcb_flush(c);
  m_keycode = 0;
  m_pressed = nullptr;
}

bool GlobalHotKey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (!m_keycode || eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if ((event->response_type & 0x7F) != XCB_KEY_PRESS) return false;
  const auto* press = static_cast<const xcb_key_press_event_t*>(message);
  constexpr uint16_t kRelevant = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
  if (press->detail != m_keycode || (press->state & kRelevant) != m_modifiers) return false;
  if (m_pressed) m_pressed();
  return true;
}

}  // namespace ui
