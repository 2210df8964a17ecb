// Whether the desktop has accessibility switched on: the org.a11y.Status IsEnabled property on
// the session bus, which screen readers set. Read over the bus's socket with no library, so
// that a desktop without accessibility maps nothing more; nothing here ever waits.
#pragma once

#include <string>

namespace platform::accessibility {

// Starts asking; with no session bus (or an address it cannot use) the answer is off at once.
void StartStatus(const std::string& busAddress);
// Runs the traffic that has arrived (a bounded amount a call): 1 on, 0 off, -1 not known yet.
// The property's changes are followed from the owner of org.a11y.Bus alone, and that owner
// from the bus daemon alone; a bus that goes away leaves it off.
int PollStatus();
void StopStatus();
// The bus's socket while the status is followed, else -1; *events: what to wait for on it.
int StatusWaitFd(short* events);

// Takes bytes as if they had come from the bus once it took the program's greeting (the
// questions are asked with serials 4 and 5: who owns org.a11y.Bus, and its IsEnabled), with
// no socket: the reader's handling of what any peer may send, for tests and fuzzing. 1 on, 0
// off, -1 not known yet; StopStatus starts it afresh.
int TakeStatusBytes(const std::string& bytes);

// The socket address of a D-Bus address (its first unix path or abstract name): a path, or a
// 0 byte and the abstract name; "" when it has none.
std::string UnixSocketOf(const std::string& busAddress);

}  // namespace platform::accessibility
