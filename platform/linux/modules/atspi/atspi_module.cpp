// The accessibility module: reaches the desktop's accessibility bus through GDBus, puts the
// program's objects on it and tells it of their changes. Everything runs in a main context of its
// own that the program's pump runs; GDBus's own thread only moves the messages.
// Uses: GIO's GDBus, the session bus's accessibility address, the registry's socket, the
// accessibility bus's events.
// Cannot: serve a desktop whose accessibility bus cannot be reached: the program runs without.
#include <gio/gio.h>

#include <string>

#include "platform/linux/modules/atspi/atspi_bridge.h"
#include "platform/linux/modules/atspi/atspi_limits.h"
#include "platform/linux/modules/glib_poll.h"

namespace platform::accessibility::atspi {

const AccessibilityHost* host = nullptr;
Bridge bridge;

namespace {

constexpr char kEventObject[] = "org.a11y.atspi.Event.Object";
// A pump's share of the bus's traffic: what is left waits for the next frame.
constexpr int kIterationsPerPump = 256;
constexpr gint64 kPumpMicroseconds = 4000;

guint limitFilter = 0;  // of the calls a client may have waiting (atspi_limits.h)

void Emit(int node, const char* interface, const char* member, const char* detail, int detail1,
          int detail2, GVariant* data) {
  if (bridge.bus == nullptr) {
    g_variant_unref(g_variant_ref_sink(data));
    return;
  }
  g_dbus_connection_emit_signal(
      bridge.bus, nullptr, PathOf(node).c_str(), interface, member,
      g_variant_new("(siiv@a{sv})", detail, detail1, detail2, data,
                    g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)),
      nullptr);
}

void EmitFocus(int node, bool focused) {
  Emit(node, kEventObject, "StateChanged", "focused", focused ? 1 : 0, 0, g_variant_new_int32(0));
  if (focused) Emit(node, "org.a11y.atspi.Event.Focus", "Focus", "", 0, 0, g_variant_new_int32(0));
}

// The characters that differ between two texts: the common start and end are kept, so that an
// edit is told as the characters it deleted and inserted at their offset.
struct TextEdit {
  int offset = 0;
  std::string deleted;
  std::string inserted;
};

TextEdit EditBetween(const std::string& before, const std::string& now) {
  const int oldLength = Characters(before);
  const int newLength = Characters(now);
  int start = 0;
  while (start < oldLength && start < newLength &&
         Slice(before, start, start + 1) == Slice(now, start, start + 1))
    ++start;
  int end = 0;
  while (end < oldLength - start && end < newLength - start &&
         Slice(before, oldLength - end - 1, oldLength - end) ==
             Slice(now, newLength - end - 1, newLength - end))
    ++end;
  return {start, Slice(before, start, oldLength - end), Slice(now, start, newLength - end)};
}

void EmitTextChange(int node) {
  auto index = static_cast<size_t>(node);
  if (bridge.shown.size() <= index) bridge.shown.resize(index + 1);
  std::string& before = bridge.shown[index];
  std::string now = TextOf(node);
  const TextEdit edit = EditBetween(before, now);
  if (!edit.deleted.empty())
    Emit(node, kEventObject, "TextChanged", "delete", edit.offset, Characters(edit.deleted),
         g_variant_new_string(edit.deleted.c_str()));
  if (!edit.inserted.empty())
    Emit(node, kEventObject, "TextChanged", "insert", edit.offset, Characters(edit.inserted),
         g_variant_new_string(edit.inserted.c_str()));
  before = now;
  // The value with the focus is spoken through the program's own announcement instead: a
  // screen reader would say it twice.
  if (ObjectOf(node)->role == accessible::kValue && node != FocusNode())
    Emit(node, kEventObject, "PropertyChange", "accessible-value", 0, 0,
         g_variant_new_double(g_ascii_strtod(now.c_str(), nullptr)));
}

// The focus as last told, so that the object losing it hears so first.
int focusTold = kFrame;

void MoveFocus(int node) {
  if (node != focusTold && focusTold != kNone) EmitFocus(focusTold, false);
  focusTold = node;
  EmitFocus(node, true);
}

// An announcement: a new notice takes the message as its name and is shown for a moment, which
// screen readers speak whatever has the focus. A screen reader reads the name when it comes to
// the event, maybe after the next announcement: a notice's name never changes.
void EmitAnnouncement() {
  const std::string message = host->announcement();
  const int notice = AddNotice(message);
  Emit(notice, kEventObject, "PropertyChange", "accessible-name", 0, 0,
       g_variant_new_string(message.c_str()));
  Emit(notice, kEventObject, "StateChanged", "showing", 1, 0, g_variant_new_int32(0));
  Emit(notice, kEventObject, "StateChanged", "showing", 0, 0, g_variant_new_int32(0));
}

void Log(const std::string& text) {
  host->log(("accessibility: " + text).c_str());
}

bool Current(gpointer attempt) {
  return GPOINTER_TO_UINT(attempt) == bridge.attempt;
}

gpointer ThisAttempt() {
  return GUINT_TO_POINTER(bridge.attempt);
}

void Embedded(GObject* source, GAsyncResult* result, gpointer attempt) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply =
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (!Current(attempt)) return;
  if (reply == nullptr) {
    if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
      Log(std::string("the registry did not take the program: ") + error->message);
    return;
  }
  const char* name = nullptr;
  const char* path = nullptr;
  g_variant_get(reply, "((&s&o))", &name, &path);
  bridge.desktopName = name;
  bridge.desktopPath = path;
  bridge.embedded = true;
  bridge.announcedActive = -1;
  Log("on the accessibility bus");
  WatchKeystrokeListeners();
}

void Stop();

void BusClosed(GDBusConnection*, gboolean, GError*, gpointer) {
  Log("the accessibility bus went away");
  Stop();
}

// The connection made for a step of the attempt, or null: one made for an attempt given up
// meanwhile is let go, and a failure other than a cancellation is logged after `failure`.
GDBusConnection* FinishConnection(GAsyncResult* result, gpointer attempt, const char* failure) {
  g_autoptr(GError) error = nullptr;
  GDBusConnection* made = g_dbus_connection_new_for_address_finish(result, &error);
  if (!Current(attempt)) {
    if (made != nullptr) g_object_unref(made);
    return nullptr;
  }
  if (made == nullptr && !g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
    Log(std::string(failure) + error->message);
  return made;
}

void BusConnected(GObject*, GAsyncResult* result, gpointer attempt) {
  GDBusConnection* bus = FinishConnection(result, attempt, "no accessibility bus: ");
  if (bus == nullptr) return;
  bridge.bus = bus;
  limitFilter = LimitCalls(bus);
  g_dbus_connection_set_exit_on_close(bus, FALSE);
  bridge.closedHandler = g_signal_connect(bus, "closed", G_CALLBACK(BusClosed), nullptr);
  bridge.subtree = g_dbus_connection_register_subtree(
      bus, kPrefix, &kSubtree, G_DBUS_SUBTREE_FLAGS_DISPATCH_TO_UNENUMERATED_NODES, nullptr,
      nullptr, nullptr);
  bridge.cache = g_dbus_connection_register_object(
      bus, "/org/a11y/atspi/cache",
      g_dbus_node_info_lookup_interface(bridge.info, "org.a11y.atspi.Cache"), &kVTable,
      DataOfNode(kRoot), nullptr, nullptr);
  g_dbus_connection_call(bus, "org.a11y.atspi.Registry", kRootPath, "org.a11y.atspi.Socket",
                         "Embed", g_variant_new("((so))", UniqueName(), kRootPath),
                         G_VARIANT_TYPE("((so))"), G_DBUS_CALL_FLAGS_NONE, -1, bridge.cancellable,
                         Embedded, ThisAttempt());
}

void AddressKnown(GObject* source, GAsyncResult* result, gpointer attempt) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply =
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (!Current(attempt)) return;
  if (reply == nullptr) {
    if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
      Log(std::string("the accessibility bus has no address: ") + error->message);
    return;
  }
  const char* address = nullptr;
  g_variant_get(reply, "(&s)", &address);
  g_dbus_connection_new_for_address(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, bridge.cancellable, BusConnected, ThisAttempt());
}

void SessionConnected(GObject*, GAsyncResult* result, gpointer attempt) {
  GDBusConnection* session = FinishConnection(result, attempt, "no session bus: ");
  if (session == nullptr) return;
  bridge.session = session;
  g_dbus_connection_set_exit_on_close(session, FALSE);
  g_dbus_connection_call(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                         nullptr, G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, -1,
                         bridge.cancellable, AddressKnown, ThisAttempt());
}

void Start() {
  Stop();
  if (bridge.context == nullptr) {
    bridge.context = g_main_context_new();
    bridge.info = NewInterfaceInfo();
  }
  // The program's one session bus: the bus whose status said accessibility is on.
  const char* address = host->sessionBusAddress();
  if (address[0] == 0) return;
  bridge.cancellable = g_cancellable_new();
  ++bridge.attempt;
  g_main_context_push_thread_default(bridge.context);
  g_dbus_connection_new_for_address(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, bridge.cancellable, SessionConnected, ThisAttempt());
  g_main_context_pop_thread_default(bridge.context);
}

void Stop() {
  StopKeys();
  ++bridge.attempt;
  if (bridge.cancellable != nullptr) {
    g_cancellable_cancel(bridge.cancellable);
    g_clear_object(&bridge.cancellable);
  }
  if (bridge.bus != nullptr) {
    if (bridge.closedHandler != 0) g_signal_handler_disconnect(bridge.bus, bridge.closedHandler);
    if (bridge.subtree != 0) g_dbus_connection_unregister_subtree(bridge.bus, bridge.subtree);
    if (bridge.cache != 0) g_dbus_connection_unregister_object(bridge.bus, bridge.cache);
    StopLimitingCalls(bridge.bus, limitFilter);
    limitFilter = 0;
    g_dbus_connection_close(bridge.bus, nullptr, nullptr, nullptr);
    g_clear_object(&bridge.bus);
  }
  if (bridge.session != nullptr) {
    g_dbus_connection_close(bridge.session, nullptr, nullptr, nullptr);
    g_clear_object(&bridge.session);
  }
  bridge.subtree = 0;
  bridge.cache = 0;
  bridge.closedHandler = 0;
  bridge.desktopName.clear();
  bridge.desktopPath = kNullPath;
  bridge.embedded = false;
  bridge.shown.clear();
}

void Changed(int index, accessible::Change change) {
  switch (change) {
    case accessible::kTextChanged:
      EmitTextChange(index);
      if (index == host->entryIndex())
        Emit(index, kEventObject, "TextCaretMoved", "", host->objectAt(index)->caret, 0,
             g_variant_new_int32(0));
      break;
    case accessible::kCaretMoved:
      Emit(index, kEventObject, "TextCaretMoved", "", host->objectAt(index)->caret, 0,
           g_variant_new_int32(0));
      break;
    case accessible::kNameChanged:
      Emit(index, kEventObject, "PropertyChange", "accessible-name", 0, 0,
           g_variant_new_string(host->objectAt(index)->name.c_str()));
      break;
    case accessible::kEntryOpened:
      ++bridge.entrySerial;
      if (bridge.shown.size() > static_cast<size_t>(index)) bridge.shown[index].clear();
      Emit(kFrame, kEventObject, "ChildrenChanged", "add", index, 0, Reference(index));
      MoveFocus(index);
      break;
    case accessible::kEntryClosing:
      // The focus goes where the program puts it once it has taken the number (kFocusMoved):
      // back to the window, it would be named again after every entry.
      EmitFocus(index, false);
      focusTold = kNone;
      Emit(kFrame, kEventObject, "ChildrenChanged", "remove", index, 0, Reference(index));
      if (bridge.shown.size() > static_cast<size_t>(index)) bridge.shown[index].clear();
      break;
    case accessible::kFocusMoved:
      MoveFocus(FocusNode());
      break;
    case accessible::kAnnounced:
      EmitAnnouncement();
      break;
  }
}

// The window gaining or losing the desktop's focus, as window managers report it to screen
// readers: the frame is activated, and the focus inside it is told again.
void AnnounceActivation() {
  const int active = host->windowActive() ? 1 : 0;
  if (!bridge.embedded || active == bridge.announcedActive) return;
  bridge.announcedActive = active;
  const std::string name = NameOf(kFrame);
  Emit(kFrame, "org.a11y.atspi.Event.Window", active ? "Activate" : "Deactivate", "", 0, 0,
       g_variant_new_string(name.c_str()));
  Emit(kFrame, kEventObject, "StateChanged", "active", active, 0, g_variant_new_int32(0));
  EmitFocus(FocusNode(), active == 1);
  focusTold = FocusNode();
}

// The replies and calls that arrived are handled here, and what they start belongs to the
// same context. Bounded, so that clients calling without end cannot hold the frame; the calls
// they may have waiting are bounded too (atspi_limits.h).
void Pump() {
  if (bridge.context == nullptr) return;
  g_main_context_push_thread_default(bridge.context);
  const gint64 until = g_get_monotonic_time() + kPumpMicroseconds;
  for (int i = 0; i < kIterationsPerPump && g_main_context_iteration(bridge.context, FALSE) &&
                  g_get_monotonic_time() < until;
       ++i) {
  }
  g_main_context_pop_thread_default(bridge.context);
  AnnounceActivation();
}

int PollFds(pollfd* fds, int capacity, int* timeoutMs) {
  if (bridge.context == nullptr) return 0;
  return ContextPollFds(bridge.context, fds, capacity, timeoutMs);
}

const AccessibilityModule kModule{.version = kAccessibilityInterfaceVersion,
                                  .size = sizeof(AccessibilityModule),
                                  .start = Start,
                                  .stop = Stop,
                                  .changed = Changed,
                                  .pump = Pump,
                                  .sendKey = SendKey,
                                  .pollFds = PollFds};

}  // namespace
}  // namespace platform::accessibility::atspi

extern "C" __attribute__((visibility("default")))
const platform::accessibility::AccessibilityModule*
tokinura_accessibility(const platform::accessibility::AccessibilityHost* host) {
  if (!platform::accessibility::SameLayout(host)) return nullptr;
  platform::accessibility::atspi::host = host;
  return &platform::accessibility::atspi::kModule;
}
