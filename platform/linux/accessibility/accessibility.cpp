// The window's side of accessibility on Linux (accessibility.h).
// Uses: the bus status of accessibility_status.h on the one session bus (session_bus.h), and
// the accessibility module, loaded through module_loader.h only when accessibility is on.
// Cannot: show the program's objects where the module is missing: the program runs without.
#include "platform/linux/accessibility/accessibility.h"

#include <string>

#include "platform/core/accessible_tree.h"
#include "platform/core/log.h"
#include "platform/core/session.h"
#include "platform/linux/accessibility/accessibility_module.h"
#include "platform/linux/accessibility/accessibility_status.h"
#include "platform/linux/modules/module_folders.h"
#include "platform/linux/modules/module_loader.h"
#include "platform/linux/modules/session_bus.h"

namespace platform::accessibility {
namespace {

const AccessibilityModule* module = nullptr;  // loaded once, never unloaded (GLib's types)
// Set before the first load attempt, so a module that could not be loaded is not looked for again
// each time the desktop switches accessibility on. StopAccessibility leaves it set.
bool moduleTried = false;
bool serving = false;
bool started = false;
// Owns the bytes host.caption points to, so a new value has to be followed by a fresh c_str() in
// host.
std::string caption;
AccessibilityHost host;
void (*keyAnswers)(int serial, bool consumed) = nullptr;

// From the folders of the program's modules, through the one loader (module_loader.h).
const AccessibilityModule* LoadAccessibilityModule() {
  return LoadModule<AccessibilityModule>("accessibility", "a11y", kAccessibilityEntry, host,
                                         kAccessibilityInterfaceVersion, ModuleFolders());
}

void Forward(int index, accessible::Change change) {
  // serving implies a loaded module, since Serve sets it only past its null check; changes made
  // while it is false are dropped.
  if (serving) module->changed(index, change);
}

void Serve(bool on) {
  // PumpAccessibility repeats the known status at every pass; only a change of it may reach start
  // or stop.
  if (on == serving) return;
  if (on && module == nullptr && !moduleTried) {
    moduleTried = true;
    module = LoadAccessibilityModule();
  }
  if (module == nullptr) return;
  // Updated before the call below, so a tree change raised during stop is no longer forwarded.
  serving = on;
  LogUtf8(on ? "accessibility: switched on" : "accessibility: switched off");
  if (on)
    module->start();
  else
    module->stop();
}

}  // namespace

void StartAccessibility(const char* captionUtf8, void (*windowPlace)(int* x, int* y, int* scale)) {
  caption = captionUtf8;
  host = {.version = kAccessibilityInterfaceVersion,
          .size = sizeof(AccessibilityHost),
          .sessionBusAddress = SessionBusAddressForModules,
          .objectCount = accessible::ObjectCount,
          .objectAt = accessible::ObjectAt,
          .entryIndex = accessible::EntryIndex,
          .requestAction = accessible::RequestAction,
          .windowPlace = windowPlace,
          .windowActive = [] { return CurrentSession().active; },
          .caption = caption.c_str(),
          .log = [](const char* utf8) { LogUtf8(utf8); },
          .focusIndex = accessible::FocusIndex,
          .windowDescription = [] { return accessible::WindowDescription().c_str(); },
          .announcement = [] { return accessible::Announcement().c_str(); },
          .keyAnswered =
              [](int serial, bool consumed) {
                // Looked up at each answer, so the handler may be set or replaced after the start;
                // with none set the answer is dropped.
                if (keyAnswers != nullptr) keyAnswers(serial, consumed);
              }};
  accessible::SetListener(Forward);
  StartStatus(SessionBusAddress());
  started = true;
}

void PumpAccessibility() {
  if (!started) return;
  int status = PollStatus();
  // -1 means the bus has not answered yet and leaves things as they are; 1 switches on, and 0,
  // also the result of a lost bus, switches off.
  if (status >= 0) Serve(status == 1);
  if (serving) module->pump();
}

void StopAccessibility() {
  if (!started) return;
  // Stops the module but keeps it loaded, so a later start can serve again without loading.
  Serve(false);
  StopStatus();
  accessible::SetListener(nullptr);
  started = false;
}

bool AccessibilityServing() {
  return serving;
}

int SendKeyToScreenReader(const AccessibilityKey& key, int serial) {
  if (!serving) return -1;
  return module->sendKey(&key, serial);
}

void SetKeyAnswerHandler(void (*answered)(int serial, bool consumed)) {
  keyAnswers = answered;
}

int AccessibilityWaitFds(pollfd* fds, int capacity, int* timeoutMs) {
  if (!started || capacity <= 0) return 0;
  int count = 0;
  short events = 0;
  int fd = StatusWaitFd(&events);
  if (fd >= 0) fds[count++] = {.fd = fd, .events = events, .revents = 0};
  // With capacity 4 and the status socket in fds[0], the module gets fds + 1 and room for 3. While
  // not serving, *timeoutMs stays untouched, so the caller must set it beforehand.
  if (serving) count += module->pollFds(fds + count, capacity - count, timeoutMs);
  return count;
}

}  // namespace platform::accessibility
