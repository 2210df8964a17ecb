// What Xlib does when a request of the program's fails or a connection breaks. A failed request
// never ends the program: it is kept for the code that made it (TakeRequestError) or logged. A
// lost connection (the window's) is logged and ends the program with -1, instead of Xlib's own
// exit with 1; one whose errors are kept only ends its own work.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace platform::x11 {

// Sets both handlers for every connection; before the first connection opens.
void InstallErrorHandlers();

// The errors of this connection are taken by its own code and not logged by the handler; and
// its loss (any client may have the server close it) ends only its own work, not the program.
void KeepErrorsFor(Display* display);
// Whether the connection was lost: it is then of no more use but to be closed.
bool ConnectionLost(Display* display);
// Forgets the connection's errors, before it closes.
void ForgetErrorsOf(Display* display);
// The first error kept for a request of the connection from serial on, as a reason for the
// log ("BadWindow in X_GetProperty"); "" where there is none. Taken errors are dropped, and
// with them the earlier ones.
std::string TakeRequestError(Display* display, unsigned long fromSerial);

}  // namespace platform::x11
