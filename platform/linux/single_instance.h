// One copy of the program at a time, per user: an advisory lock on a file named after the
// caption. The lock goes with the process, also when it crashes.
#pragma once

#include <string>

namespace platform {

// Returns 0 when this process holds the lock, -1 when another copy does or it cannot be taken;
// *reason says why.
int AcquireSingleInstance(const std::string& nameUtf8, std::string* reason);
void ReleaseSingleInstance();

}  // namespace platform
