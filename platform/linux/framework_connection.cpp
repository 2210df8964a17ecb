/*
 * Starts, cancels and drives the asynchronous calls of a D-Bus client. The cancellable that
 * StartConnection creates belongs to the caller until DropCancellable, and the callbacks use
 * StepFailed or Cancelled to tell a dropped attempt from a failed one. Callbacks run only while
 * the default main context is iterated, which PumpConnection does.
 */
#include "platform/linux/framework_connection.h"

namespace platform::input_context {

bool Cancelled(GError* error) {
  bool cancelled = error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  if (error != nullptr) g_error_free(error);
  return cancelled;
}

bool StepFailed(const void* answer, GError* error, const FrameworkHost& host) {
  if (answer != nullptr) return false;
  if (!Cancelled(error)) host.connected(false);
  return true;
}

void StartConnection(const char* address, GCancellable** cancellable, GAsyncReadyCallback made) {
  *cancellable = g_cancellable_new();
  g_dbus_connection_new_for_address(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, *cancellable, made, nullptr);
}

void DropCancellable(GCancellable** cancellable) {
  if (*cancellable == nullptr) return;
  g_cancellable_cancel(*cancellable);
  g_object_unref(*cancellable);
  *cancellable = nullptr;
}

void PumpConnection() {
  // FALSE keeps each turn from blocking; whatever is left after 256 turns waits for the next pump.
  for (int i = 0; i < 256 && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
}

}  // namespace platform::input_context
