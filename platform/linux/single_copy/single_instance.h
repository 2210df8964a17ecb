// One copy of the program at a time, per user and display: an advisory lock on a file named
// after the caption and the display (display_name.h), in a folder that only the user can write to
// (so nobody else can take the name first). The lock goes with the process, also when it crashes.
#pragma once

#include <string>

namespace platform {

// Returns -1 when another copy holds the lock for the display, else 0 (also when no private
// folder could hold it); *reason says which, for the log.
int AcquireSingleInstance(const std::string& nameUtf8, const std::string& display,
                          std::string* reason);
void ReleaseSingleInstance();

}  // namespace platform
