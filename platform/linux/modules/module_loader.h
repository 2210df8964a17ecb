// The one loader of the program's modules (the input method clients, the accessibility
// bridge). Each module exports an entry function that takes the program's host table and
// returns its own table; both tables begin with the interface version and their size, each
// side checks the other's, and a module whose table does not match this program's is refused.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// True when a table of the other side was built against this layout.
template <typename Table>
bool SameLayout(const Table* table, int version) {
  return table != nullptr && table->version == version && table->size == sizeof(Table);
}

// Opens tokinura-<name>.so from each folder in turn (module_folders.h) until `use` takes the
// address of its entry `entryName` (true; false with the reason in `why`). Every folder whose
// module is missing, broken, lacks the entry or is refused is logged as
// "<area>: module <path> not used: <why>", and "<area>: no usable module <file>" when none is
// taken. Modules stay loaded, taken or not (GLib's types cannot be registered twice).
void LoadModuleEntry(const char* area, const std::string& name, const char* entryName,
                     const std::vector<std::string>& folders,
                     const std::function<bool(void* entry, std::string* why)>& use);

// The module's table for the host, from the first folder whose module has this layout.
template <typename Table, typename Host>
const Table* LoadModule(const char* area, const std::string& name, const char* entryName,
                        const Host& host, int version, const std::vector<std::string>& folders) {
  using Entry = const Table* (*)(const Host*);
  const Table* taken = nullptr;
  LoadModuleEntry(area, name, entryName, folders, [&](void* entry, std::string* why) {
    const Table* table = reinterpret_cast<Entry>(entry)(&host);
    if (!SameLayout(table, version)) {
      *why = "it was built for another version of the program (interface " +
             std::to_string(table != nullptr ? table->version : 0) + ", this is " +
             std::to_string(version) + ")";
      return false;
    }
    taken = table;
    return true;
  });
  return taken;
}

}  // namespace platform
