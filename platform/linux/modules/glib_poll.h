// The descriptors that a GLib main context of a module waits on and its next timeout, handed to
// the program's one wait (framework.h, accessibility_module.h); the module's pump then runs
// what arrived. Built into each module.
#pragma once

#include <glib.h>
#include <poll.h>

#include <algorithm>

namespace platform {

static_assert(sizeof(GPollFD) == sizeof(pollfd) && G_IO_IN == POLLIN && G_IO_OUT == POLLOUT,
              "GLib's descriptors are poll's");

// Fills at most capacity descriptors and returns how many; lowers *timeoutMs (-1: none) to the
// context's next timeout, 0 where a source is ready now. The calling thread holds the context
// from then on: GDBus's own thread wakes a context's holder when it hands the context a
// message, and wakes no one where nobody holds it.
inline int ContextPollFds(GMainContext* context, pollfd* fds, int capacity, int* timeoutMs) {
  if (!g_main_context_is_owner(context) && !g_main_context_acquire(context)) {
    *timeoutMs = 0;  // another thread runs it: nothing to wait on here
    return 0;
  }
  gint priority = G_MAXINT;
  const bool ready = g_main_context_prepare(context, &priority) != FALSE;
  gint timeout = -1;
  const int count = g_main_context_query(context, priority, &timeout,
                                         reinterpret_cast<GPollFD*>(fds), std::max(capacity, 0));
  if (ready) timeout = 0;
  if (timeout >= 0 && (*timeoutMs < 0 || timeout < *timeoutMs)) *timeoutMs = timeout;
  return std::min(count, std::max(capacity, 0));
}

}  // namespace platform
