#include "platform/core/input_dispatch.h"

#include <algorithm>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/session.h"
#include "platform/core/text_encoding.h"

namespace platform {
namespace {

// The navigation key that a keypad key stands for while NumLock is off, or 0.
int NavigationKeyOfKeypad(int scanCode) {
  switch (scanCode) {
    case key::kKeypad7:
      return key::kHome;
    case key::kKeypad8:
      return key::kUp;
    case key::kKeypad9:
      return key::kPageUp;
    case key::kKeypad4:
      return key::kLeft;
    case key::kKeypad6:
      return key::kRight;
    case key::kKeypad1:
      return key::kEnd;
    case key::kKeypad2:
      return key::kDown;
    case key::kKeypad3:
      return key::kPageDown;
    case key::kKeypadPeriod:
      return key::kDelete;
    default:
      return 0;
  }
}

// Windows virtual-key codes of the keys whose key-down messages the program looks at.
int VirtualKeyFor(const InputEvent& event) {
  if (event.virtualKey != 0) return event.virtualKey;
  int scanCode = event.key;
  if (!(event.mods & kModNum) && NavigationKeyOfKeypad(scanCode) != 0)
    scanCode = NavigationKeyOfKeypad(scanCode);
  namespace vk = virtual_key;
  switch (scanCode) {
    case key::kBackspace:
      return vk::kBackspace;
    case key::kTab:
      return vk::kTab;
    case key::kEnter:
    case key::kKeypadEnter:
      return vk::kEnter;
    case key::kLeftShift:
    case key::kRightShift:
      return vk::kShift;
    case key::kLeftCtrl:
    case key::kRightCtrl:
      return vk::kCtrl;
    case key::kEscape:
      return vk::kEscape;
    case key::kSpace:
      return vk::kSpace;
    case key::kPageUp:
      return vk::kPageUp;
    case key::kPageDown:
      return vk::kPageDown;
    case key::kEnd:
      return vk::kEnd;
    case key::kHome:
      return vk::kHome;
    case key::kLeft:
      return vk::kLeft;
    case key::kUp:
      return vk::kUp;
    case key::kRight:
      return vk::kRight;
    case key::kDown:
      return vk::kDown;
    case key::kDelete:
      return vk::kDelete;
    default:
      return 0;
  }
}

// The key's character for a Ctrl combination: the layout's own, or where the layout gives no
// Latin character (Cyrillic, Greek, ...) the position's on a US layout, as Windows does.
int CtrlCharacterOf(const InputEvent& event) {
  int c = event.keyChar;
  if (c < 32 || c > 126) c = UsLayoutCharacter(event.key);
  return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

// The control character that Windows sends for a key, or -1. Of the Ctrl combinations only
// those that the field uses give one, and those that stand for Backspace, Tab, Enter and
// Escape; they go by the character that the layout puts on the key, not by its position.
int ControlCharacterFor(const InputEvent& event) {
  if (event.mods & (kModAlt | kModImeProcessed)) return -1;
  bool ctrl = event.mods & kModCtrl;
  switch (event.key) {
    case key::kBackspace:
      return ctrl ? -1 : control::kBackspace;
    case key::kTab:
      return ctrl ? -1 : control::kTab;
    case key::kEnter:
    case key::kKeypadEnter:
      return ctrl ? control::kLineFeed : control::kEnter;
    case key::kEscape:
      return control::kEscape;
    default:
      break;
  }
  if (!ctrl) return -1;
  int c = CtrlCharacterOf(event);
  for (const control::CtrlCode& entry : control::kCtrlCodes) {
    if (entry.character == c) return entry.code;
  }
  return -1;
}

// While the input method is off, the window system reports no text: the key's own character
// stands in for it. Letters follow Shift and Caps Lock; other keys with Shift give nothing,
// since their shifted character depends on the layout.
int PlainCharacterFor(const InputEvent& event) {
  int c = event.keyChar;
  if (c < 32 || c > 126 || (event.mods & (kModCtrl | kModAlt | kModImeProcessed))) return -1;
  bool shift = event.mods & kModShift;
  if (c >= 'a' && c <= 'z') return shift != bool(event.mods & kModCaps) ? c - 32 : c;
  return shift ? -1 : c;
}

// The keys that only change what other keys do: pressing one types and edits nothing.
bool IsModifierKey(int scanCode) {
  switch (scanCode) {
    case key::kLeftShift:
    case key::kRightShift:
    case key::kLeftCtrl:
    case key::kRightCtrl:
    case 56:    // Alt
    case 0xB8:  // AltGr
    case 58:    // Caps Lock
    case 69:    // Num Lock
    case 70:    // Scroll Lock
    case 0xDB:  // the Windows keys
    case 0xDC:
      return true;
    default:
      return false;
  }
}

// The Shift and Ctrl state that travels with the key's messages.
int KeyMods(const InputEvent& event) {
  return event.mods & (kModShift | kModCtrl);
}

void SendCharacter(int code, int mods) {
  if (CurrentSession().hooks.character) CurrentSession().hooks.character(code, mods);
}

void SendIme(const ImeEvent& event) {
  if (CurrentSession().hooks.ime) CurrentSession().hooks.ime(event);
}

// A composition: its offsets, which count characters, become byte offsets in code page 932.
// A highlighted range is the clause being converted; without one the cursor is at start, or
// at the end when start is -1.
void DispatchComposition(const InputEvent& event) {
  Cp932Text converted;
  converted.Append(event.text);
  const std::string& text = converted.text;
  int length = static_cast<int>(text.size());
  std::vector<int> clauses{0};
  std::vector<unsigned char> attributes(text.size(), 0);
  int cursor = length;
  if (event.start >= 0 && event.length > 0) {
    int from = converted.ByteOffset(event.start);
    // Kept within the text, so that no start and length add up past the numbers' range.
    int to = converted.ByteOffset(event.length > converted.Characters() - event.start
                                      ? converted.Characters()
                                      : event.start + event.length);
    std::fill(attributes.begin() + from, attributes.begin() + to, 1);
    for (int boundary : {from, to}) {
      if (boundary > clauses.back() && boundary < length) clauses.push_back(boundary);
    }
    cursor = from;
  } else if (event.start >= 0) {
    cursor = converted.ByteOffset(event.start);
  }
  if (length > 0) clauses.push_back(length);
  DispatchImeReport({.kind = ImeEvent::kComposition,
                     .text = text.c_str(),
                     .cursorBytes = cursor,
                     .clauses = clauses.data(),
                     .clauseCount = static_cast<int>(clauses.size()),
                     .attributes = attributes.data(),
                     .attributeCount = static_cast<int>(attributes.size())});
}

}  // namespace

int UsLayoutCharacter(int scanCode) {
  static const char* const kRow1 = "1234567890-=";  // scan codes 2 to 13
  static const char* const kRow2 = "qwertyuiop[]";  // 16 to 27
  static const char* const kRow3 = "asdfghjkl;'`";  // 30 to 41
  static const char* const kRow4 = "\\zxcvbnm,./";  // 43 to 53
  if (scanCode >= 2 && scanCode <= 13) return kRow1[scanCode - 2];
  if (scanCode >= 16 && scanCode <= 27) return kRow2[scanCode - 16];
  if (scanCode >= 30 && scanCode <= 41) return kRow3[scanCode - 30];
  if (scanCode >= 43 && scanCode <= 53) return kRow4[scanCode - 43];
  if (scanCode == key::kSpace) return ' ';
  return 0;
}

void DispatchImeReport(const ImeEvent& event) {
  Session& session = CurrentSession();
  NoteInput();
  if (event.kind != ImeEvent::kComposition) {
    SendIme(event);
    return;
  }
  if (event.text[0] == 0) {
    if (session.composing) {
      session.composing = false;
      SendIme({.kind = ImeEvent::kEndComposition});
    }
    return;
  }
  if (!session.composing) {
    session.composing = true;
    SendIme({.kind = ImeEvent::kStartComposition});
  }
  SendIme(event);
}

void DispatchInput(const InputEvent& event) {
  Session& session = CurrentSession();
  NoteInput();
  switch (event.kind) {
    case InputEvent::kKeyDown: {
      if (!IsModifierKey(event.key))
        EndClipboardReadForTyping("the key of scan code " + std::to_string(event.key));
      // A key without a scan code has no state to hold, but still types.
      if (event.key > 0 && event.key < 256) {
        auto k = static_cast<size_t>(event.key);
        session.keys[k] = 1;
        session.pressed[k] = 1;
        session.pressedFrame[k] = session.frame;
        session.typedInField[k] = session.textInput ? 1 : 0;
      }
      if (session.hooks.keyDown) {
        session.hooks.keyDown(
            event.mods & kModImeProcessed ? virtual_key::kProcessKey : VirtualKeyFor(event),
            KeyMods(event));
      }
      if (event.charactersSent) break;
      int c = ControlCharacterFor(event);
      if (c < 0 && !session.textInput) c = PlainCharacterFor(event);
      if (c >= 0) SendCharacter(c, KeyMods(event));
      break;
    }
    case InputEvent::kKeyUp:
      session.keys[static_cast<size_t>(event.key & 255)] = 0;
      break;
    case InputEvent::kMouseDown:
      session.buttonsPressed |= event.key;
      break;
    case InputEvent::kText:
      EndClipboardReadForTyping("text");
      for (char byte : Utf8ToCp932(event.text))
        SendCharacter(static_cast<unsigned char>(byte), KeyMods(event));
      break;
    case InputEvent::kEditing:
      if (!event.text.empty()) EndClipboardReadForTyping("a composition");
      DispatchComposition(event);
      break;
    case InputEvent::kFocusGained:
      if (!session.active) {
        session.active = true;
        if (session.hooks.activated) session.hooks.activated();
      }
      break;
    case InputEvent::kFocusLost:
      session.active = false;
      session.buttonsPressed = 0;
      session.keys.fill(0);  // key-ups go to the window that has the focus now
      session.pressed.fill(0);
      break;
    case InputEvent::kMinimized:
      session.minimized = true;
      break;
    case InputEvent::kRestored:
      session.minimized = false;
      break;
    case InputEvent::kExposed:  // the window lost its picture: present the back buffer again
      if (session.open) ShowBackBuffer(true);
      break;
    case InputEvent::kClose:
      if (session.open) {
        session.open = false;
        backend::Close();
      }
      break;
  }
}

}  // namespace platform
