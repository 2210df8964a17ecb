// What a client of the accessibility bus may have waiting at once: a few calls not answered
// yet, and a bound for all clients together. A call past either bound is refused at once with
// an error, before it costs the program anything (dropped unanswered while many refusals are
// still to be sent); the window never waits for a client.
// Uses: a GDBus filter on the accessibility bus connection, in GDBus's own thread.
// Cannot: slow a client down: one that calls faster than it is answered gets errors.
#pragma once

#include <gio/gio.h>

namespace platform::accessibility::atspi {

inline constexpr int kCallsWaitingPerClient = 32;
inline constexpr int kCallsWaitingInAll = 512;

// Starts counting the calls that arrive on the connection and their answers; 0 once it stops.
guint LimitCalls(GDBusConnection* bus);
void StopLimitingCalls(GDBusConnection* bus, guint filter);

}  // namespace platform::accessibility::atspi
