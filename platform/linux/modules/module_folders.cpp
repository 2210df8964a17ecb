// Finding and loading the program's optional modules (module_folders.h).
// Uses: the dynamic loader (dlopen), /proc/self/exe for the program's own place.
// Cannot: unload a module.
#include "platform/linux/modules/module_folders.h"

#include <dlfcn.h>
#include <unistd.h>

namespace platform {
namespace {

// Cuts the path at its last slash: "/opt/app/bin/prog" gives "/opt/app/bin". A failed read, or a
// program directly in "/", gives "", and ModuleFolders then leaves out both folders derived from
// it.
std::string ProgramFolder() {
  char path[4096];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "";
  std::string folder(path, static_cast<size_t>(length));
  return folder.substr(0, folder.rfind('/'));
}

}  // namespace

std::vector<std::string> ModuleFolders() {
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

void* OpenModule(
    const std::string& file, const std::vector<std::string>& folders,
    const std::function<bool(const std::string& path, void* handle)>& use,
    const std::function<void(const std::string& path, const std::string& why)>& notLoaded) {
  for (const std::string& folder : folders) {
    std::string path = folder + "/" + file;
    // RTLD_NOW resolves the module's functions here, so one with an unresolved symbol fails now
    // and the search moves on, instead of failing at a later call.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      // dlerror clears the message it returns, so it is read once; it may be null, which a
      // std::string must not be built from.
      const char* error = dlerror();
      notLoaded(path, error != nullptr ? error : "it cannot be loaded");
      continue;
    }
    if (use(path, handle)) return handle;
  }
  return nullptr;
}

}  // namespace platform
