// The window's side of accessibility on Linux: asks the session bus whether the desktop has
// accessibility switched on, and only then loads the module that shows the program's objects
// on the accessibility bus. Nothing here waits for a bus.
#pragma once

#include <poll.h>

namespace platform::accessibility {

// windowPlace: the window's place on the screen and the window pixels a picture pixel.
void StartAccessibility(const char* captionUtf8, void (*windowPlace)(int* x, int* y, int* scale));
void PumpAccessibility();  // with each pass over the window's events
void StopAccessibility();
// A module serves the accessibility bus.
bool AccessibilityServing();
// What a wait watches for accessibility: the session bus's status and the module's traffic, at
// most capacity descriptors (how many are returned); *timeoutMs lowered to the next timeout
// (-1: none). PumpAccessibility runs what arrived.
int AccessibilityWaitFds(pollfd* fds, int capacity, int* timeoutMs);

// A key of the window handed to the screen readers: 0 when sent (its answer comes to the
// handler set below), -1 when none listens or accessibility is off.
struct AccessibilityKey;
int SendKeyToScreenReader(const AccessibilityKey& key, int serial);
void SetKeyAnswerHandler(void (*answered)(int serial, bool consumed));

}  // namespace platform::accessibility
