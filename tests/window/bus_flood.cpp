// A client of the accessibility bus that calls an application as fast as it can, never
// waiting for an answer before the next call, for a while:
//   bus_flood ADDRESS NAME SECONDS
// It keeps 2048 calls under way (GetChildren of the frame) and prints how many were answered
// and how many refused by the end.
#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>

namespace {

struct Flood {
  GDBusConnection* bus = nullptr;
  const char* name = nullptr;
  gint64 until = 0;
  int underWay = 0;
  long answered = 0;
  long refused = 0;
};

void Call(Flood* flood);

void Done(GObject* source, GAsyncResult* result, gpointer data) {
  auto* flood = static_cast<Flood*>(data);
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  --flood->underWay;
  if (reply != nullptr) {
    ++flood->answered;
    g_variant_unref(reply);
  } else {
    ++flood->refused;
    g_error_free(error);
  }
  if (g_get_monotonic_time() < flood->until) Call(flood);
}

void Call(Flood* flood) {
  ++flood->underWay;
  g_dbus_connection_call(flood->bus, flood->name, "/org/a11y/atspi/accessible/frame",
                         "org.a11y.atspi.Accessible", "GetChildren", nullptr, nullptr,
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, 30000, nullptr, Done, flood);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s ADDRESS NAME SECONDS\n", argv[0]);
    return 2;
  }
  Flood flood;
  flood.bus = g_dbus_connection_new_for_address_sync(
      argv[1],
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  if (flood.bus == nullptr) return 1;
  flood.name = argv[2];
  flood.until = g_get_monotonic_time() + G_USEC_PER_SEC * std::atoi(argv[3]);
  for (int i = 0; i < 2048; ++i) Call(&flood);
  // The calls still under way at the end are not waited for: some may never be answered.
  bool over = false;
  g_timeout_add(
      static_cast<guint>(std::atoi(argv[3])) * 1000,
      [](gpointer done) {
        *static_cast<bool*>(done) = true;
        return G_SOURCE_REMOVE;
      },
      &over);
  while (!over) g_main_context_iteration(nullptr, TRUE);
  std::printf("%ld %ld\n", flood.answered, flood.refused);
  g_object_unref(flood.bus);
  return 0;
}
