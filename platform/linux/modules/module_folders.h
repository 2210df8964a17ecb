// Where the program's optional modules (the input method clients, the accessibility bridge)
// are found, and the search that loads one of them from there.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

// The folders searched, in order: beside the program (a build folder), the module folder of
// the installation it belongs to, and in builds with tests the build folder.
std::vector<std::string> ModuleFolders();

// Opens folder/file in each folder in turn until `use` takes a loaded one (true); a file that
// does not load is passed to `notLoaded` with the loader's reason. Modules stay loaded, taken
// or not (GLib's types cannot be registered twice). The handle taken, or null.
void* OpenModule(
    const std::string& file, const std::vector<std::string>& folders,
    const std::function<bool(const std::string& path, void* handle)>& use,
    const std::function<void(const std::string& path, const std::string& why)>& notLoaded);

}  // namespace platform
