#include "platform/linux/input_method/module_loader.h"

#include <dlfcn.h>
#include <unistd.h>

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

void Refuse(const std::string& path, const std::string& why) {
  LogUtf8("input method: module " + path + " not used: " + why);
}

// The module at the path when it loads and was built against this program's tables.
const Framework* LoadFrom(const std::string& path, const FrameworkHost& host) {
  // Never unloaded once in use: GLib's types cannot be registered twice.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* error = dlerror();
    Refuse(path, error != nullptr ? error : "it cannot be loaded");
    return nullptr;
  }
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

std::vector<std::string> ModuleFolders() {
  // Beside the program (a build folder), then where the installation puts them relative to it.
  std::vector<std::string> folders;
  std::string program = ProgramFolder();
  if (!program.empty()) {
    folders.push_back(program);
    folders.push_back(program + "/" TOKINURA_MODULE_DIR_FROM_PROGRAM);
  }
#ifdef TOKINURA_BUILD_MODULE_DIR
  folders.emplace_back(TOKINURA_BUILD_MODULE_DIR);
#endif
  return folders;
}

const Framework* LoadFrameworkModule(const char* module, const FrameworkHost& host,
                                     const std::vector<std::string>& folders) {
  std::string file = std::string("tokinura-") + module + ".so";
  for (const std::string& folder : folders) {
    const Framework* framework = LoadFrom(folder + "/" + file, host);
    if (framework != nullptr) return framework;
  }
  LogUtf8("input method: no usable module " + file);
  return nullptr;
}

}  // namespace platform::input_context
