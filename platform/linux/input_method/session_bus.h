// Which session bus the program may use. The program and the modules follow the same rule, so
// that SDL's own D-Bus client is kept from a bus the modules would not use either.
#pragma once

#include <string>

namespace platform::input_context {

// DBUS_SESSION_BUS_ADDRESS without the entries that would launch a bus, else the user's bus
// socket in XDG_RUNTIME_DIR; "" when there is none. Never starts a bus or a program to find one.
std::string SessionBusAddress();

}  // namespace platform::input_context
