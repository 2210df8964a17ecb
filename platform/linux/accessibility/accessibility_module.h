// What the accessibility module (tokinura-a11y.so) gives the program, and what it reads of the
// program. The module links the desktop's D-Bus library and is loaded only where the desktop
// has accessibility switched on, so that those libraries are mapped nowhere else.
#pragma once

#include <poll.h>

#include <cstddef>

#include "platform/core/accessible_tree.h"
#include "platform/linux/modules/module_loader.h"

namespace platform::accessibility {

// Raised whenever either table below changes: a module built against another layout is refused
// by the loader (and refuses the host) instead of calling through the wrong slots.
constexpr int kAccessibilityInterfaceVersion = 4;

// A key of the window as the registry hears it: X's keysym, keycode and modifier state.
struct AccessibilityKey {
  bool release;
  unsigned keysym;
  unsigned keycode;
  unsigned modifiers;
  unsigned time;     // X's time, in milliseconds
  const char* text;  // UTF-8, what the key types, else its keysym's name
  bool typesText;    // the text is a character typed, not a name
};

// The program's side, called by the module from its pump only.
struct AccessibilityHost {
  int version;       // kAccessibilityInterfaceVersion
  std::size_t size;  // sizeof(AccessibilityHost)
  // The session bus the module may use (session_bus.h), "" for none: one rule for every module.
  const char* (*sessionBusAddress)();
  int (*objectCount)();
  const accessible::Object* (*objectAt)(int index);
  int (*entryIndex)();
  int (*requestAction)(int index);
  // The window's place on the screen, and the window pixels a pixel of the picture.
  void (*windowPlace)(int* x, int* y, int* scale);
  bool (*windowActive)();  // the window has the desktop's focus
  const char* caption;     // UTF-8
  void (*log)(const char* utf8);
  int (*focusIndex)();  // the object with the focus while no entry is open, -1 the window
  const char* (*windowDescription)();  // UTF-8
  const char* (*announcement)();       // UTF-8, the last message announced
  // A screen reader's answer for a key sent: consumed, or left to the program. Every key sent
  // is answered once, also when the bus goes or the screen reader never answers.
  void (*keyAnswered)(int serial, bool consumed);
};

// The module's side. Nothing blocks: the bus is reached and answered at later pumps.
struct AccessibilityModule {
  int version;       // kAccessibilityInterfaceVersion
  std::size_t size;  // sizeof(AccessibilityModule)
  void (*start)();   // begins reaching the accessibility bus and showing the tree on it
  void (*stop)();    // leaves the bus: nothing of the attempt before reports again
  void (*changed)(int index, accessible::Change change);  // as the tree changes
  void (*pump)();                                         // runs the traffic that has arrived
  // Hands a key to the registry's screen readers before the program acts on it: 0 when sent
  // (the answer comes through keyAnswered), -1 when none listens for keys.
  int (*sendKey)(const AccessibilityKey* key, int serial);
  // What the program's wait watches for the module: at most capacity descriptors (how many are
  // returned), and *timeoutMs lowered to the module's next timeout (-1: none). Traffic on any
  // of them is run by pump, as it arrives.
  int (*pollFds)(pollfd* fds, int capacity, int* timeoutMs);
};

using AccessibilityEntry = const AccessibilityModule* (*)(const AccessibilityHost* host);
constexpr const char* kAccessibilityEntry = "tokinura_accessibility";

// True when a table of the other side was built against this layout.
template <typename Table>
bool SameLayout(const Table* table) {
  return platform::SameLayout(table, kAccessibilityInterfaceVersion);
}

}  // namespace platform::accessibility
