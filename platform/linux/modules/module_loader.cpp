// Loading one of the program's modules (module_loader.h).
// Uses: the module search of module_folders.h and the dynamic loader's symbols.
// Cannot: unload a module, nor use one built for another interface version.
#include "platform/linux/modules/module_loader.h"

#include <dlfcn.h>

#include "platform/core/log.h"
#include "platform/linux/modules/module_folders.h"

namespace platform {

void LoadModuleEntry(const char* area, const std::string& name, const char* entryName,
                     const std::vector<std::string>& folders,
                     const std::function<bool(void* entry, std::string* why)>& use) {
  const std::string file = "tokinura-" + name + ".so";
  auto refuse = [area](const std::string& path, const std::string& why) {
    LogUtf8(std::string(area) + ": module " + path + " not used: " + why);
  };
  void* handle = OpenModule(
      file, folders,
      [&](const std::string& path, void* loaded) {
        void* entry = dlsym(loaded, entryName);
        std::string why = std::string("it has no ") + entryName;
        // Left loaded when refused: a module may have registered types already.
        if (entry != nullptr && use(entry, &why)) return true;
        refuse(path, why);
        return false;
      },
      refuse);
  if (handle == nullptr) LogUtf8(std::string(area) + ": no usable module " + file);
}

}  // namespace platform
