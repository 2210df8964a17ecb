// The input context's keys made from SDL's key events (sdl_key_feed.h).
// Uses: xkbcommon's keymap from the XKB_DEFAULT_* names, and SDL's scancodes and modifiers.
// Cannot: follow a layout the desktop switches to while the program runs: it is compiled once.
#include "platform/linux/keys/sdl_key_feed.h"

#include <xkbcommon/xkbcommon.h>

#include "platform/linux/keys/sdl_key_map.h"

namespace platform::backend {
namespace {

constexpr unsigned kShiftMask = 1 << 0;
constexpr unsigned kLockMask = 1 << 1;
constexpr unsigned kControlMask = 1 << 2;
constexpr unsigned kMod1Mask = 1 << 3;
constexpr unsigned kMod2Mask = 1 << 4;
constexpr unsigned kMod4Mask = 1 << 6;

struct Layout {
  xkb_context* context = nullptr;
  xkb_keymap* keymap = nullptr;
  xkb_state* state = nullptr;
};

// Compiled once, at the first key: the layout does not change while the program runs.
Layout* TheLayout() {
  static Layout layout = [] {
    Layout made;
    made.context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (made.context != nullptr)
      made.keymap = xkb_keymap_new_from_names(made.context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (made.keymap != nullptr) made.state = xkb_state_new(made.keymap);
    return made;
  }();
  return layout.state != nullptr ? &layout : nullptr;
}

xkb_mod_mask_t Bit(xkb_keymap* keymap, const char* name) {
  xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap, name);
  return index == XKB_MOD_INVALID ? 0 : xkb_mod_mask_t{1} << index;
}

}  // namespace

int EvdevCodeFor(SDL_Scancode scancode) {
  // The set 1 codes below 0x70 are the evdev codes; the Japanese keys and the extended ones
  // are numbered anew.
  switch (scancode) {
    case SDL_SCANCODE_INTERNATIONAL1:
      return 89;  // ro
    case SDL_SCANCODE_INTERNATIONAL4:
      return 92;  // henkan
    case SDL_SCANCODE_INTERNATIONAL2:
      return 93;  // katakana/hiragana
    case SDL_SCANCODE_INTERNATIONAL5:
      return 94;  // muhenkan
    case SDL_SCANCODE_INTERNATIONAL3:
      return 124;  // yen
    case SDL_SCANCODE_KP_ENTER:
      return 96;
    case SDL_SCANCODE_RCTRL:
      return 97;
    case SDL_SCANCODE_KP_DIVIDE:
      return 98;
    case SDL_SCANCODE_RALT:
      return 100;
    case SDL_SCANCODE_HOME:
      return 102;
    case SDL_SCANCODE_UP:
      return 103;
    case SDL_SCANCODE_PAGEUP:
      return 104;
    case SDL_SCANCODE_LEFT:
      return 105;
    case SDL_SCANCODE_RIGHT:
      return 106;
    case SDL_SCANCODE_END:
      return 107;
    case SDL_SCANCODE_DOWN:
      return 108;
    case SDL_SCANCODE_PAGEDOWN:
      return 109;
    case SDL_SCANCODE_INSERT:
      return 110;
    case SDL_SCANCODE_DELETE:
      return 111;
    case SDL_SCANCODE_LGUI:
      return 125;
    case SDL_SCANCODE_RGUI:
      return 126;
    case SDL_SCANCODE_APPLICATION:
      return 127;
    default: {
      int code = SetOneCodeFor(scancode);
      return code < 0x70 ? code : 0;
    }
  }
}

unsigned XModifierState(Uint16 mod) {
  unsigned state = 0;
  if (mod & KMOD_SHIFT) state |= kShiftMask;
  if (mod & KMOD_CAPS) state |= kLockMask;
  if (mod & KMOD_CTRL) state |= kControlMask;
  if (mod & KMOD_ALT) state |= kMod1Mask;
  if (mod & KMOD_NUM) state |= kMod2Mask;
  if (mod & KMOD_GUI) state |= kMod4Mask;
  return state;
}

bool KeyFromSdlEvent(const SDL_KeyboardEvent& event, input_context::Key* key) {
  int code = EvdevCodeFor(event.keysym.scancode);
  Layout* layout = TheLayout();
  if (code == 0 || layout == nullptr) return false;
  // The keysym with the modifiers of this very event, whatever came before or after it.
  xkb_keymap* keymap = layout->keymap;
  Uint16 mod = event.keysym.mod;
  xkb_mod_mask_t held = ((mod & KMOD_SHIFT) ? Bit(keymap, XKB_MOD_NAME_SHIFT) : 0) |
                        ((mod & KMOD_CTRL) ? Bit(keymap, XKB_MOD_NAME_CTRL) : 0) |
                        ((mod & KMOD_ALT) ? Bit(keymap, XKB_MOD_NAME_ALT) : 0) |
                        ((mod & KMOD_GUI) ? Bit(keymap, XKB_MOD_NAME_LOGO) : 0);
  xkb_mod_mask_t locked = ((mod & KMOD_CAPS) ? Bit(keymap, XKB_MOD_NAME_CAPS) : 0) |
                          ((mod & KMOD_NUM) ? Bit(keymap, XKB_MOD_NAME_NUM) : 0);
  xkb_state_update_mask(layout->state, held, 0, locked, 0, 0, 0);
  key->keycode = static_cast<unsigned>(code) + 8;
  key->keysym = xkb_state_key_get_one_sym(layout->state, key->keycode);
  key->state = XModifierState(mod);
  key->release = event.type == SDL_KEYUP;
  key->time = event.timestamp;
  return true;
}

}  // namespace platform::backend
