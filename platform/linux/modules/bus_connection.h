// What both framework modules (ibus/, fcitx/) do the same way on their private D-Bus
// connection; built into each of them.
//
// Every module runs on GLib's default main context, the one PumpConnection iterates: the
// program's pump is the only place where their callbacks run, one after another. Each attempt
// at a context is an object of its own that every asynchronous call made for it carries as its
// data; a callback finishes its call on the call's own source object and then looks whether its
// attempt is still the one in use. A reply for an attempt that was closed meanwhile is dropped:
// it can neither touch a newer attempt's connection nor report into it.
#pragma once

#include <gio/gio.h>
#include <poll.h>

#include <memory>

namespace platform::input_context {

// Frees the error; true when it tells of a cancelled call.
bool Cancelled(GError* error);

// Starts a private connection to the message bus at the address; made gets data at a later pump.
void StartConnection(const char* address, GCancellable* cancellable, GAsyncReadyCallback made,
                     gpointer data);

// Closes a connection without waiting for anything, and lets it go.
void DropConnection(GDBusConnection* connection);

// Runs the traffic that has arrived; bounded, so that a flood of messages cannot hold the frame.
void PumpConnection();
// The descriptors and next timeout of the main context that PumpConnection runs (glib_poll.h).
int ConnectionPollFds(pollfd* fds, int capacity, int* timeoutMs);

// An attempt (each module's own type) counts its holders, starting at 1 for the module: every
// call made for it holds it too, and the last to let go frees it with its cancellable. The
// attempt has `int holders = 1` and `GCancellable* cancellable = g_cancellable_new()`.
template <typename Attempt>
Attempt* NewAttempt() {
  return new Attempt;  // NOLINT(cppcoreguidelines-owning-memory): freed by its last Let
}

template <typename Attempt>
Attempt* Hold(Attempt* attempt) {
  ++attempt->holders;
  return attempt;
}

template <typename Attempt>
void Let(Attempt* attempt) {
  if (--attempt->holders > 0) return;
  g_object_unref(attempt->cancellable);
  delete attempt;  // NOLINT(cppcoreguidelines-owning-memory): the last holder frees it
}

// Called by each callback with the attempt its call carried: true when that attempt is still
// the one in use. The call's hold is let go either way.
template <typename Attempt>
bool StillCurrent(Attempt* attempt, const Attempt* current) {
  bool still = attempt == current;
  Let(attempt);
  return still;
}

// A key sent to the framework: the attempt's hold and the key's serial, owned by the call
// until its callback takes them back (TakeKeyCall).
template <typename Attempt>
struct KeyCall {
  Attempt* attempt;
  int serial;
};

template <typename Attempt>
gpointer KeyCallData(Attempt* held, int serial) {
  return std::make_unique<KeyCall<Attempt>>(KeyCall<Attempt>{held, serial}).release();
}

template <typename Attempt>
Attempt* TakeKeyCall(gpointer data, int* serial) {
  std::unique_ptr<KeyCall<Attempt>> call(static_cast<KeyCall<Attempt>*>(data));
  *serial = call->serial;
  return call->attempt;
}

}  // namespace platform::input_context
