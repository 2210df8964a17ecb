// The window's side of accessibility on Linux (accessibility.h).
// Uses: the bus status of accessibility_status.h, and the accessibility module loaded through
// module_folders.h only when accessibility is switched on.
// Cannot: show the program's objects where the module is missing: the program runs without.
#include "platform/linux/accessibility.h"

#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "platform/core/accessible_tree.h"
#include "platform/core/log.h"
#include "platform/core/session.h"
#include "platform/linux/accessibility_module.h"
#include "platform/linux/accessibility_status.h"
#include "platform/linux/module_folders.h"

namespace platform::accessibility {
namespace {

const AccessibilityModule* module = nullptr;  // loaded once, never unloaded (GLib's types)
bool moduleTried = false;
bool serving = false;
bool started = false;
std::string caption;
AccessibilityHost host;

// From the folders of the program's modules (module_folders.h).
const AccessibilityModule* LoadModule() {
  const std::string file = "tokinura-a11y.so";
  std::string error;
  void* handle = OpenModule(
      file, ModuleFolders(), [](const std::string&, void*) { return true; },
      [&](const std::string&, const std::string& why) { error = why; });
  if (handle == nullptr) {
    LogUtf8("accessibility: no module " + file + (error.empty() ? "" : ": " + error));
    return nullptr;
  }
  auto entry = reinterpret_cast<AccessibilityEntry>(dlsym(handle, kAccessibilityEntry));
  return entry != nullptr ? entry(&host) : nullptr;
}

void Forward(int index, accessible::Change change) {
  if (serving) module->changed(index, change);
}

void Serve(bool on) {
  if (on == serving) return;
  if (on && module == nullptr && !moduleTried) {
    moduleTried = true;
    module = LoadModule();
  }
  if (module == nullptr) return;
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
  host = {.objectCount = accessible::ObjectCount,
          .objectAt = accessible::ObjectAt,
          .entryIndex = accessible::EntryIndex,
          .requestAction = accessible::RequestAction,
          .windowPlace = windowPlace,
          .windowActive = [] { return CurrentSession().active; },
          .caption = caption.c_str(),
          .log = [](const char* utf8) { LogUtf8(utf8); }};
  accessible::SetListener(Forward);
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  StartStatus(address != nullptr ? address : "");
  started = true;
}

void PumpAccessibility() {
  if (!started) return;
  int status = PollStatus();
  if (status >= 0) Serve(status == 1);
  if (serving) module->pump();
}

void StopAccessibility() {
  if (!started) return;
  Serve(false);
  StopStatus();
  accessible::SetListener(nullptr);
  started = false;
}

bool AccessibilityServing() {
  return serving;
}

}  // namespace platform::accessibility
