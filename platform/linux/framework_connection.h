// The steps of a framework client's private D-Bus connection that do not depend on the
// framework: built into each framework module (fcitx_context.cpp, ibus_context.cpp).
#pragma once

#include <gio/gio.h>

#include "platform/linux/input_method_framework.h"

namespace platform::input_context {

// Frees the error; true when it tells of a cancelled call: the context was dropped, and
// nothing of it reports again.
bool Cancelled(GError* error);

// True when a step of making the context gave no answer: reported to the host as no context,
// unless the context was dropped meanwhile. Frees the error.
bool StepFailed(const void* answer, GError* error, const FrameworkHost& host);

// Starts a private connection to the message bus at the address, cancelled with a fresh
// cancellable kept in *cancellable; made is called at a later pump.
void StartConnection(const char* address, GCancellable** cancellable, GAsyncReadyCallback made);

// Cancels what was sent with the cancellable, and lets it go.
void DropCancellable(GCancellable** cancellable);

// Runs the traffic that has arrived; bounded, so that a flood of messages cannot hold the frame.
void PumpConnection();

}  // namespace platform::input_context
