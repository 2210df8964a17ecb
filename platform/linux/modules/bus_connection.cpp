// The private D-Bus connection steps that both framework modules share (bus_connection.h).
// Uses: GIO's GDBus on GLib's default main context.
// Cannot: run a callback anywhere but in the program's pump.
#include "platform/linux/modules/bus_connection.h"

#include "platform/linux/modules/glib_poll.h"

namespace platform::input_context {

bool Cancelled(GError* error) {
  bool cancelled = error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  if (error != nullptr) g_error_free(error);
  return cancelled;
}

void StartConnection(const char* address, GCancellable* cancellable, GAsyncReadyCallback made,
                     gpointer data) {
  g_dbus_connection_new_for_address(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, cancellable, made, data);
}

void DropConnection(GDBusConnection* connection) {
  if (connection == nullptr) return;
  g_dbus_connection_close(connection, nullptr, nullptr, nullptr);
  g_object_unref(connection);
}

void PumpConnection() {
  for (int i = 0; i < 256 && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
}

int ConnectionPollFds(pollfd* fds, int capacity, int* timeoutMs) {
  return ContextPollFds(g_main_context_default(), fds, capacity, timeoutMs);
}

}  // namespace platform::input_context
