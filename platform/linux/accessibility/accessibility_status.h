// Whether the desktop has accessibility switched on: the org.a11y.Status IsEnabled property on
// the session bus, which screen readers set. Read over the bus's socket with no library, so
// that a desktop without accessibility maps nothing more; nothing here ever waits.
#pragma once

#include <string>

namespace platform::accessibility {

// Starts asking; with no session bus (or an address it cannot use) the answer is off at once.
void StartStatus(const std::string& busAddress);
// Runs the traffic that has arrived: 1 on, 0 off, -1 not known yet. The property's changes
// are followed; a bus that goes away leaves it off.
int PollStatus();
void StopStatus();
// The bus's socket while the status is followed, else -1; *events: what to wait for on it.
int StatusWaitFd(short* events);

// The socket address of a D-Bus address (its first unix path or abstract name): a path, or a
// 0 byte and the abstract name; "" when it has none.
std::string UnixSocketOf(const std::string& busAddress);

}  // namespace platform::accessibility
