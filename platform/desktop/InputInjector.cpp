#include "desktop/InputInjector.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace desktop {

uint32_t KeysymOfVirtualKey(uint8_t vk) {
  if (vk >= '0' && vk <= '9') return vk;
  if (vk >= 'A' && vk <= 'Z') return vk - 'A' + 'a';
  if (vk >= 0x60 && vk <= 0x69) return 0xFFB0 + (vk - 0x60);  // numpad 0-9
  if (vk >= 0x70 && vk <= 0x87) return 0xFFBE + (vk - 0x70);  // F1-F24
  switch (vk) {
    case 0x08:
      return 0xFF08;  // backspace
    case 0x09:
      return 0xFF09;  // tab
    case 0x0C:
      return 0xFF0B;  // clear
    case 0x0D:
      return 0xFF0D;  // return
    case 0x10:
      return 0xFFE1;  // shift
    case 0x11:
      return 0xFFE3;  // control
    case 0x12:
      return 0xFFE9;  // alt
    case 0x13:
      return 0xFF13;  // pause
    case 0x14:
      return 0xFFE5;  // caps lock
    case 0x1B:
      return 0xFF1B;  // escape
    case 0x20:
      return 0x0020;  // space
    case 0x21:
      return 0xFF55;  // page up
    case 0x22:
      return 0xFF56;  // page down
    case 0x23:
      return 0xFF57;  // end
    case 0x24:
      return 0xFF50;  // home
    case 0x25:
      return 0xFF51;  // left
    case 0x26:
      return 0xFF52;  // up
    case 0x27:
      return 0xFF53;  // right
    case 0x28:
      return 0xFF54;  // down
    case 0x2C:
      return 0xFF61;  // print screen
    case 0x2D:
      return 0xFF63;  // insert
    case 0x2E:
      return 0xFFFF;  // delete
    case 0x5B:
      return 0xFFEB;  // left windows key
    case 0x5C:
      return 0xFFEC;  // right windows key
    case 0x5D:
      return 0xFF67;  // menu
    case 0x6A:
      return 0xFFAA;  // numpad *
    case 0x6B:
      return 0xFFAB;  // numpad +
    case 0x6C:
      return 0xFFAC;  // numpad separator
    case 0x6D:
      return 0xFFAD;  // numpad -
    case 0x6E:
      return 0xFFAE;  // numpad .
    case 0x6F:
      return 0xFFAF;  // numpad /
    case 0x90:
      return 0xFF7F;  // num lock
    case 0x91:
      return 0xFF14;  // scroll lock
    case 0xA0:
      return 0xFFE1;
    case 0xA1:
      return 0xFFE2;
    case 0xA2:
      return 0xFFE3;
    case 0xA3:
      return 0xFFE4;
    case 0xA4:
      return 0xFFE9;
    case 0xA5:
      return 0xFFEA;
    case 0xBA:
      return ';';
    case 0xBB:
      return '=';
    case 0xBC:
      return ',';
    case 0xBD:
      return '-';
    case 0xBE:
      return '.';
    case 0xBF:
      return '/';
    case 0xC0:
      return '`';
    case 0xDB:
      return '[';
    case 0xDC:
      return '\\';
    case 0xDD:
      return ']';
    case 0xDE:
      return '\'';
    default:
      return 0;
  }
}

int PixelOfNormalised(uint32_t value, int size) {
  if (size <= 1) return 0;
  const uint32_t v = std::min(value, InputInjector::kNormalisedMax);
  const int pixel = int(std::lround(double(v) * (size - 1) / double(InputInjector::kNormalisedMax)));
  return std::clamp(pixel, 0, size - 1);
}

// --- XTest ------------------------------------------------------------------

struct KeySymbolsFree {
  void operator()(xcb_key_symbols_t* k) const { xcb_key_symbols_free(k); }
};

std::unique_ptr<XTestInjector> XTestInjector::Open(std::shared_ptr<XConnection> x) {
  if (!x || !x->HasXTest()) {
    std::fprintf(stderr, "desktop: no XTest on the X server; remote input is not replayed\n");
    return nullptr;
  }
  return std::unique_ptr<XTestInjector>(new XTestInjector(std::move(x)));
}

XTestInjector::XTestInjector(std::shared_ptr<XConnection> x) : m_x(std::move(x)) {}

XTestInjector::~XTestInjector() { ReleaseAll(); }

bool XTestInjector::fake(uint8_t type, uint8_t detail, int16_t px, int16_t py) {
  xcb_connection_t* c = m_x->Raw();
  xcb_generic_error_t* error = xcb_request_check(
      c, xcb_test_fake_input_checked(c, type, detail, XCB_CURRENT_TIME,
                                     type == XCB_MOTION_NOTIFY ? m_x->Root() : 0, px, py, 0));
  if (error) {
    std::free(error);
    return false;
  }
  return true;
}

uint8_t XTestInjector::keycodeOf(uint32_t keysym) {
  std::unique_ptr<xcb_key_symbols_t, KeySymbolsFree> symbols(xcb_key_symbols_alloc(m_x->Raw()));
  if (!symbols) return 0;
  xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols.get(), keysym);
  if (!codes) return 0;
  const uint8_t code = codes[0] == XCB_NO_SYMBOL ? 0 : codes[0];
  std::free(codes);
  return code;
}

bool XTestInjector::MoveNormalised(uint32_t dx, uint32_t dy) {
  const int px = PixelOfNormalised(dx, m_x->Width()), py = PixelOfNormalised(dy, m_x->Height());
  return fake(XCB_MOTION_NOTIFY, 0, int16_t(px), int16_t(py));
}

bool XTestInjector::SetButton(Button button, bool down) {
  const uint8_t b = static_cast<uint8_t>(button);
  if (b < 1 || b > 3) return false;
  if (!fake(down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, b)) return false;
  if (down)
    m_buttonsDown.insert(b);
  else
    m_buttonsDown.erase(b);
  return true;
}

bool XTestInjector::SetKey(uint8_t vk, bool down) {
  const uint32_t keysym = KeysymOfVirtualKey(vk);
  if (!keysym) return false;
  const uint8_t code = keycodeOf(keysym);
  if (!code) return false;
  if (!fake(down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code)) return false;
  if (down)
    m_keycodesDown.insert(code);
  else
    m_keycodesDown.erase(code);
  return true;
}

void XTestInjector::ReleaseAll() {
  for (uint8_t code : m_keycodesDown) fake(XCB_KEY_RELEASE, code);
  for (uint8_t b : m_buttonsDown) fake(XCB_BUTTON_RELEASE, b);
  m_keycodesDown.clear();
  m_buttonsDown.clear();
  xcb_flush(m_x->Raw());
}

// --- Recording fake ----------------------------------------------------------

bool RecordingInjector::MoveNormalised(uint32_t dx, uint32_t dy) {
  m_log.push_back("move " + std::to_string(PixelOfNormalised(dx, m_width)) + " " +
                  std::to_string(PixelOfNormalised(dy, m_height)));
  return true;
}

bool RecordingInjector::SetButton(Button button, bool down) {
  const uint8_t b = static_cast<uint8_t>(button);
  if (b < 1 || b > 3) return false;
  m_log.push_back("button " + std::to_string(b) + (down ? " down" : " up"));
  if (down)
    m_buttonsDown.insert(b);
  else
    m_buttonsDown.erase(b);
  return true;
}

bool RecordingInjector::SetKey(uint8_t vk, bool down) {
  if (!KeysymOfVirtualKey(vk)) return false;
  m_log.push_back("key " + std::to_string(vk) + (down ? " down" : " up"));
  if (down)
    m_keysDown.insert(vk);
  else
    m_keysDown.erase(vk);
  return true;
}

void RecordingInjector::ReleaseAll() {
  for (uint8_t vk : m_keysDown) m_log.push_back("key " + std::to_string(vk) + " up");
  for (uint8_t b : m_buttonsDown) m_log.push_back("button " + std::to_string(b) + " up");
  m_keysDown.clear();
  m_buttonsDown.clear();
}

}  // namespace desktop
