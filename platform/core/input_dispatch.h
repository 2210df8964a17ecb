// Window events in a backend-neutral form, and their dispatch: key state, activation, closing,
// and the program's hooks for key-down messages, typed characters and the input method.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace platform {

// kModShift 1 and kModCtrl 2 are platform.h's.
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
  int key = 0;         // scan code (set 1); 0 for a key without one (injected by a tool)
  int mods = 0;        // kMod* bits
  int keyChar = 0;     // the key's unshifted character in the layout, 0 for none
  int virtualKey = 0;  // the window system's virtual-key code (Windows); 0: from the scan code
  // The window system sends the key's characters, control characters too, as messages of their
  // own (Windows' WM_CHAR): none is made from the key.
  bool charactersSent = false;
  std::string text{};
  int start = 0;  // kEditing: cursor or highlighted range, in characters
  int length = 0;
};

void DispatchInput(const InputEvent& event);

// The character of a key's position on a US layout (lower case), 0 for none: what a Ctrl
// combination goes by where the layout's own character is not Latin.
int UsLayoutCharacter(int scanCode);

// What a backend that talks to the input method itself reports, already in the program's
// encoding. A composition with text starts one where none is under way; one without text ends
// it.
void DispatchImeReport(const ImeEvent& event);

// A piece of the clipboard's text for the read with this serial (any cut between characters
// allowed); last: the text ends here. False when no more is wanted: the read is over, or was
// dropped, or the program has what it can take.
bool DispatchClipboardText(int serial, std::string_view utf8, bool last);

// The user typed or edited: a paste under way ends, so that nothing it still sends lands after
// (or over) what was typed. what: the input, for the log.
void EndClipboardReadForTyping(const std::string& what);

// A clipboard text the backend holds whole, handed on by DispatchClipboardText in pieces until
// no more is wanted.
void DispatchWholeClipboardText(int serial, std::string_view utf8);

}  // namespace platform
