// Window events in a backend-neutral form, and their dispatch: key state, activation, closing,
// and the program's hooks for key-down messages, typed characters and the input method.
#pragma once

#include <string>

#include "platform/platform.h"

namespace platform {

constexpr int kModShift = 1;
constexpr int kModCtrl = 2;
constexpr int kModAlt = 4;
constexpr int kModCaps = 8;
constexpr int kModNum = 16;  // NumLock on
// The input method took the key (Windows' VK_PROCESSKEY): it is held, but types nothing.
constexpr int kModImeProcessed = 32;

struct InputEvent {
  enum Kind {
    kKeyDown,
    kKeyUp,
    kMouseDown,  // key: the button's bit (1 left, 2 right, 4 middle, ...)
    kText,       // committed text, UTF-8
    kEditing,    // the input method's composition, UTF-8; empty ends it
    kFocusGained,
    kFocusLost,
    kMinimized,
    kRestored,
    kExposed,
    kClose,
  };
  Kind kind = kKeyDown;
  int key = 0;      // scan code (set 1)
  int mods = 0;     // kMod* bits
  int keyChar = 0;  // the key's unshifted character in the layout, 0 for none
  std::string text{};
  int start = 0;  // kEditing: cursor or highlighted range, in characters
  int length = 0;
};

void DispatchInput(const InputEvent& event);

// What a backend that talks to the input method itself reports, already in the program's
// encoding. A composition with text starts one where none is under way; one without text ends
// it.
void DispatchImeReport(const ImeEvent& event);

}  // namespace platform
