// Whose the client is that holds the display's claim: only a client of this user can be a copy
// of the program that runs for this user.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace platform::x11 {

enum ClaimHolder { kHolderThisUser, kHolderOtherUser, kHolderUnknown };

// The user of the client that made window: its process as the X server knows it (the X-Resource
// extension's client ids, which a client cannot forge), then that process's user. Unknown where
// the server cannot say (no extension, a client over the network), where the connection is not
// local (a process id of another host), or where the process is not to be seen. *who says
// which, for the log.
int ClaimHolderOf(Display* display, Window window, std::string* who);

}  // namespace platform::x11
