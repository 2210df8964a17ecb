// Which session bus the program may use: the one rule for the program, SDL's own D-Bus client
// and every module (the input method clients, the accessibility status and bridge).
#pragma once

#include <string>

namespace platform {

// DBUS_SESSION_BUS_ADDRESS without the entries that would launch a bus, else the user's bus
// socket in XDG_RUNTIME_DIR; "" when there is none. Never starts a bus or a program to find one.
std::string SessionBusAddress();

// The same, kept for the modules' host tables: every module is handed this one address
// (module_loader.h), so that none chooses a bus of its own.
const char* SessionBusAddressForModules();

}  // namespace platform
