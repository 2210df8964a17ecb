// Loads an input method framework's client module (framework.h) on demand, from beside the
// program, from the module folder of the installation it belongs to, or (in builds with tests)
// from the build folder.
#pragma once

#include <string>
#include <vector>

#include "platform/linux/input_method/framework.h"

namespace platform::input_context {

// module: "ibus" or "fcitx"; folders: as ModuleFolders (module_folders.h) gives them. The first
// folder whose module loads and matches the program's layout gives it; every folder that does not
// is logged with why. Null when none does; a module once loaded stays loaded.
const Framework* LoadFrameworkModule(const char* module, const FrameworkHost& host,
                                     const std::vector<std::string>& folders);

}  // namespace platform::input_context
