// Loading an input method framework's client module (module_loader.h).
// Uses: the module search of module_folders.h and the dynamic loader's symbols.
// Cannot: unload a module, nor use one built for another interface version.
#include "platform/linux/input_method/module_loader.h"

#include <dlfcn.h>

#include "platform/core/log.h"
#include "platform/linux/module_folders.h"

namespace platform::input_context {
namespace {

void Refuse(const std::string& path, const std::string& why) {
  LogUtf8("input method: module " + path + " not used: " + why);
}

// The module loaded from the path when it was built against this program's tables.
const Framework* Use(const std::string& path, void* handle, const FrameworkHost& host) {
  auto entry = reinterpret_cast<FrameworkEntry>(dlsym(handle, kFrameworkEntry));
  if (entry == nullptr) {
    Refuse(path, std::string("it has no ") + kFrameworkEntry);
    return nullptr;
  }
  const Framework* framework = entry(&host);
  if (!SameLayout(framework)) {
    // Left loaded: a module that refused may have registered types already.
    Refuse(path, "it was built for another version of the program (interface " +
                     std::to_string(framework != nullptr ? framework->version : 0) + ", this is " +
                     std::to_string(kFrameworkInterfaceVersion) + ")");
    return nullptr;
  }
  return framework;
}

}  // namespace

const Framework* LoadFrameworkModule(const char* module, const FrameworkHost& host,
                                     const std::vector<std::string>& folders) {
  std::string file = std::string("tokinura-") + module + ".so";
  const Framework* framework = nullptr;
  OpenModule(
      file, folders,
      [&](const std::string& path, void* handle) {
        framework = Use(path, handle, host);
        return framework != nullptr;
      },
      Refuse);
  if (framework == nullptr) LogUtf8("input method: no usable module " + file);
  return framework;
}

}  // namespace platform::input_context
