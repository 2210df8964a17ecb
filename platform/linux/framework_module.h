// Loads an input method framework's client module (input_method_framework.h) on demand, from
// beside the program, from the module folder of the installation it belongs to, or (in builds
// with tests) from the build folder.
#pragma once

#include "platform/linux/input_method_framework.h"

namespace platform::input_context {

// module: "ibus" or "fcitx". Null when the module cannot be loaded; a loaded module stays.
const Framework* LoadFrameworkModule(const char* module, const FrameworkHost& host);

}  // namespace platform::input_context
