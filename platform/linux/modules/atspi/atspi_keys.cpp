// The window's keys handed to the registry's screen readers before the program acts on them, as
// a toolkit's bridge does: each press and release goes to the registry's device event controller,
// which asks the screen readers' keystroke listeners, and its answer says whether one of them
// consumed the key. Keys are sent only while the registry lists a keystroke listener.
// Uses: GIO's GDBus, the registry's DeviceEventController (NotifyListenersSync,
// GetKeystrokeListeners) and its listeners' registration signals.
// Cannot: wait for the answer: the key waits in the program's key queue, and a registry that
// does not answer within the limit leaves the key to the program.
#include <gio/gio.h>

#include <set>
#include <string>
#include <vector>

#include "platform/linux/modules/atspi/atspi_bridge.h"

namespace platform::accessibility::atspi {
namespace {

constexpr char kRegistry[] = "org.a11y.atspi.Registry";
constexpr char kController[] = "/org/a11y/atspi/registry/deviceeventcontroller";
constexpr char kControllerInterface[] = "org.a11y.atspi.DeviceEventController";
// The limit on a screen reader's answer: past it the key goes to the program. A screen reader
// on a busy machine answers in several hundred milliseconds; a key it consumes must not reach
// the program as well.
constexpr int kAnswerLimitMs = 1500;

struct Keys {
  GCancellable* cancellable = nullptr;  // the keys and queries of this stay on the bus
  guint watch = 0;
  bool listened = false;  // the registry lists a keystroke listener
  guint query = 0;        // each query of the listeners; an older answer is dropped
  std::set<int> waiting;  // keys sent and not answered yet
};

Keys keys;

void Answer(int serial, bool consumed) {
  if (keys.waiting.erase(serial) == 0) return;
  host->keyAnswered(serial, consumed);
}

void ListenersKnown(GObject* source, GAsyncResult* result, gpointer query) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply =
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (GPOINTER_TO_UINT(query) != keys.query || keys.cancellable == nullptr) return;
  const bool was = keys.listened;
  keys.listened = false;
  if (reply != nullptr) {
    g_autoptr(GVariant) listeners = g_variant_get_child_value(reply, 0);
    keys.listened = g_variant_n_children(listeners) > 0;
  } else if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    host->log(
        (std::string("accessibility: the registry lists no keystroke listeners: ") + error->message)
            .c_str());
  }
  if (keys.listened != was)
    host->log(keys.listened ? "accessibility: the window's keys go to a screen reader first"
                            : "accessibility: no screen reader listens for keys");
}

void AskListeners() {
  if (bridge.bus == nullptr || keys.cancellable == nullptr) return;
  ++keys.query;
  g_dbus_connection_call(bridge.bus, kRegistry, kController, kControllerInterface,
                         "GetKeystrokeListeners", nullptr, G_VARIANT_TYPE("(a(souua(iisi)u(bbb)))"),
                         G_DBUS_CALL_FLAGS_NONE, 5000, keys.cancellable, ListenersKnown,
                         GUINT_TO_POINTER(keys.query));
}

// A listener came or went: the registry is asked again, so that one answer tells the truth.
void ListenersChanged(GDBusConnection*, const char*, const char*, const char*, const char*,
                      GVariant*, gpointer) {
  AskListeners();
}

void KeyAnswered(GObject* source, GAsyncResult* result, gpointer serial) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply =
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  gboolean consumed = FALSE;
  if (reply != nullptr)
    g_variant_get(reply, "(b)", &consumed);
  else if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
    host->log(
        (std::string("accessibility: a key went on without the screen reader: ") + error->message)
            .c_str());
  Answer(GPOINTER_TO_INT(serial), consumed == TRUE);
}

}  // namespace

void WatchKeystrokeListeners() {
  StopKeys();
  if (bridge.bus == nullptr) return;
  keys.cancellable = g_cancellable_new();
  // Only the registry's own signals: its well-known name is resolved to its owner.
  keys.watch = g_dbus_connection_signal_subscribe(
      bridge.bus, kRegistry, "org.a11y.atspi.DeviceEventListener", nullptr, kController, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, ListenersChanged, nullptr, nullptr);
  AskListeners();
}

void StopKeys() {
  if (keys.cancellable != nullptr) {
    g_cancellable_cancel(keys.cancellable);
    g_clear_object(&keys.cancellable);
  }
  if (keys.watch != 0 && bridge.bus != nullptr)
    g_dbus_connection_signal_unsubscribe(bridge.bus, keys.watch);
  keys.watch = 0;
  keys.listened = false;
  ++keys.query;
  // Nothing of this bus answers them any more.
  const std::vector<int> left(keys.waiting.begin(), keys.waiting.end());
  keys.waiting.clear();
  for (int serial : left) host->keyAnswered(serial, false);
}

int SendKey(const AccessibilityKey* key, int serial) {
  if (!keys.listened || bridge.bus == nullptr || !bridge.embedded || key == nullptr) return -1;
  const char* text = key->text != nullptr ? key->text : "";
  // A key with Control held types no character.
  const bool isText = key->typesText && (key->modifiers & (1u << 2)) == 0;
  keys.waiting.insert(serial);
  g_main_context_push_thread_default(bridge.context);
  g_dbus_connection_call(
      bridge.bus, kRegistry, kController, kControllerInterface, "NotifyListenersSync",
      // As toolkits send it: the registry takes the keycode and the modifiers as 16 bits.
      g_variant_new("((uinnisb))", key->release ? 1u : 0u, static_cast<gint32>(key->keysym),
                    static_cast<gint16>(key->keycode), static_cast<gint16>(key->modifiers),
                    static_cast<gint32>(key->time), text, isText ? TRUE : FALSE),
      G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, kAnswerLimitMs, keys.cancellable, KeyAnswered,
      GINT_TO_POINTER(serial));
  g_main_context_pop_thread_default(bridge.context);
  return 0;
}

}  // namespace platform::accessibility::atspi
