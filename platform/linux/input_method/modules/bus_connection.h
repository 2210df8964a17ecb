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

}  // namespace platform::input_context
