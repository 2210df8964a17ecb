#include "platform/linux/framework_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <string>

#include "platform/core/log.h"

namespace platform::input_context {
namespace {

std::string ProgramFolder() {
  char path[4096];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "";
  std::string folder(path, static_cast<size_t>(length));
  return folder.substr(0, folder.rfind('/'));
}

}  // namespace

const Framework* LoadFrameworkModule(const char* module, const FrameworkHost& host) {
  std::string file = std::string("tokinura-") + module + ".so";
  // Never unloaded: GLib's types cannot be registered twice.
  void* handle = nullptr;
  std::string beside = ProgramFolder();
  std::string installed = beside.empty() ? "" : beside + "/../" TOKINURA_MODULE_LIBDIR;
  // Beside the program, where it was installed (also when moved with its folder), and where
  // it was built.
  for (const std::string& folder : {beside, installed, std::string(TOKINURA_MODULE_DIR),
                                    std::string(TOKINURA_BUILD_MODULE_DIR)}) {
    if (folder.empty()) continue;
    handle = dlopen((folder + "/" + file).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle != nullptr) break;
  }
  if (handle == nullptr) {
    const char* error = dlerror();
    LogUtf8("input method: no module " + file +
            (error != nullptr ? std::string(": ") + error : ""));
    return nullptr;
  }
  auto entry = reinterpret_cast<FrameworkEntry>(dlsym(handle, kFrameworkEntry));
  return entry != nullptr ? entry(&host) : nullptr;
}

}  // namespace platform::input_context
