#include "platform/linux/accessibility.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/accessible_tree.h"
#include "platform/core/log.h"
#include "platform/core/session.h"
#include "platform/linux/accessibility_module.h"
#include "platform/linux/accessibility_status.h"

namespace platform::accessibility {
namespace {

const AccessibilityModule* module = nullptr;  // loaded once, never unloaded (GLib's types)
bool moduleTried = false;
bool serving = false;
bool started = false;
std::string caption;
AccessibilityHost host;

std::string ProgramFolder() {
  char path[4096];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "";
  std::string folder(path, static_cast<size_t>(length));
  return folder.substr(0, folder.rfind('/'));
}

// From beside the program, from the module folder of its installation, or (in builds with
// tests) from the build folder.
const AccessibilityModule* LoadModule() {
  const std::string file = "tokinura-a11y.so";
  std::vector<std::string> folders;
  std::string program = ProgramFolder();
  if (!program.empty()) {
    folders.push_back(program);
    folders.push_back(program + "/" TOKINURA_MODULE_DIR_FROM_PROGRAM);
  }
#ifdef TOKINURA_BUILD_MODULE_DIR
  folders.emplace_back(TOKINURA_BUILD_MODULE_DIR);
#endif
  void* handle = nullptr;
  for (const std::string& folder : folders) {
    handle = dlopen((folder + "/" + file).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle != nullptr) break;
  }
  if (handle == nullptr) {
    const char* error = dlerror();
    LogUtf8("accessibility: no module " + file +
            (error != nullptr ? std::string(": ") + error : ""));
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
