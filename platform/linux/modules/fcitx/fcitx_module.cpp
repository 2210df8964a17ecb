// The input context with Fcitx5, through its D-Bus frontend (GDBus): the module
// tokinura-fcitx.so. Every call is asynchronous and never starts a daemon through D-Bus
// activation; each attempt has a private session bus connection, closed with the attempt
// (bus_connection.h).
// Uses: GIO's GDBus and Fcitx5's org.fcitx.Fcitx interfaces.
// Cannot: switch the input mode by a property: modes are the input method's own actions.
#include <gio/gio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/linux/input_method/framework.h"
#include "platform/linux/modules/bus_connection.h"

namespace platform::input_context {
namespace {

constexpr const char* kService = "org.fcitx.Fcitx5";
constexpr const char* kInputContextInterface = "org.fcitx.Fcitx.InputContext1";
// Preedit | FormattedPreedit | GetIMInfoOnFocus | ClientSideInputPanel.
constexpr guint64 kCapabilities = 0x8000800012ULL;

const FrameworkHost* host = nullptr;

// One attempt at a context; alive while the module or a call made for it holds it.
struct Attempt {
  int holders = 1;
  GCancellable* cancellable = g_cancellable_new();
  GDBusConnection* connection = nullptr;
  std::string path;  // of the context, once made
  guint subscription = 0;
  guint ownerSubscription = 0;
  int longestPage = 0;  // of the list shown: where a page starts when only the position is known
  std::string inputMethodToRestore;  // given to the context at its next focus
};

Attempt* current = nullptr;  // the attempt in use, or none

void LetData(gpointer data) {
  Let(static_cast<Attempt*>(data));
}

Attempt* Of(gpointer data) {
  return static_cast<Attempt*>(data);
}

// A call on the context in use that nothing waits for.
void Call(const char* method, GVariant* parameters) {
  if (current == nullptr || current->path.empty()) {
    if (parameters != nullptr) g_variant_unref(g_variant_ref_sink(parameters));
    return;
  }
  g_dbus_connection_call(current->connection, kService, current->path.c_str(),
                         kInputContextInterface, method, parameters, nullptr,
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, nullptr);
}

// The texts of an array of (text, format) pairs, joined.
std::string JoinedText(GVariant* segments) {
  std::string text;
  GVariantIter iter;
  g_variant_iter_init(&iter, segments);
  const char* part = nullptr;
  gint32 format = 0;
  while (g_variant_iter_next(&iter, "(&si)", &part, &format)) text += part;
  return text;
}

void OnPreedit(GVariant* parameters) {
  GVariant* segments = nullptr;
  gint32 cursor = -1;
  g_variant_get(parameters, "(@a(si)i)", &segments, &cursor);
  std::vector<ime::FcitxSegment> clauses;
  GVariantIter iter;
  g_variant_iter_init(&iter, segments);
  const char* text = nullptr;
  gint32 format = 0;
  while (g_variant_iter_next(&iter, "(&si)", &text, &format))
    clauses.push_back({.text = text, .format = format});
  g_variant_unref(segments);
  host->fcitxPreedit(clauses, cursor);
}

void OnPanel(Attempt* attempt, GVariant* parameters) {
  GVariant* auxUp = nullptr;
  GVariant* candidates = nullptr;
  gint32 index = -1;
  g_variant_get(parameters, "(a(si)i@a(si)a(si)@a(ss)iibb)", nullptr, nullptr, &auxUp, nullptr,
                &candidates, &index, nullptr, nullptr, nullptr);
  std::vector<std::string> texts;
  GVariantIter iter;
  g_variant_iter_init(&iter, candidates);
  const char* label = nullptr;
  const char* text = nullptr;
  while (g_variant_iter_next(&iter, "(&s&s)", &label, &text)) texts.push_back(text);
  attempt->longestPage =
      texts.empty() ? 0 : std::max(attempt->longestPage, static_cast<int>(texts.size()));
  host->fcitxPanel(texts, index, JoinedText(auxUp), attempt->longestPage);
  g_variant_unref(auxUp);
  g_variant_unref(candidates);
}

void OnSignal(GDBusConnection*, const char*, const char*, const char*, const char* member,
              GVariant* parameters, gpointer data) {
  if (Of(data) != current) return;
  std::string_view name = member;
  if (name == "CommitString" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(s)"))) {
    const char* text = nullptr;
    g_variant_get(parameters, "(&s)", &text);
    host->commit(text);
  } else if (name == "UpdateFormattedPreedit" &&
             g_variant_is_of_type(parameters, G_VARIANT_TYPE("(a(si)i)"))) {
    OnPreedit(parameters);
  } else if (name == "UpdateClientSideUI" &&
             g_variant_is_of_type(parameters, G_VARIANT_TYPE("(a(si)ia(si)a(si)a(ss)iibb)"))) {
    OnPanel(current, parameters);
  } else if (name == "CurrentIM" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sss)"))) {
    const char* uniqueName = nullptr;
    g_variant_get(parameters, "(&s&s&s)", nullptr, &uniqueName, nullptr);
    host->fcitxInputMethod(uniqueName);
  } else if (name == "ForwardKey" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uub)"))) {
    guint32 keysym = 0, state = 0;
    gboolean release = FALSE;
    g_variant_get(parameters, "(uub)", &keysym, &state, &release);
    if (!release) host->keyTyped(keysym, state);
  }
}

void OnKeyAnswered(GObject* source, GAsyncResult* result, gpointer data) {
  int serial = 0;
  Attempt* attempt = TakeKeyCall<Attempt>(data, &serial);
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  gboolean handled = FALSE;
  if (reply != nullptr) {
    if (g_variant_is_of_type(reply, G_VARIANT_TYPE("(b)"))) g_variant_get(reply, "(b)", &handled);
    g_variant_unref(reply);
  }
  bool cancelled = Cancelled(error);
  // A key sent to an attempt that was closed is answered by no one; an error answers the key
  // as left to the program.
  if (!StillCurrent(attempt, current) || cancelled) return;
  host->keyAnswered(serial, handled != 0);
}

// Fcitx5 left the bus, or the bus itself went.
void OnServiceGone(GDBusConnection*, const char*, const char*, const char*, const char*,
                   GVariant* parameters, gpointer data) {
  if (Of(data) != current) return;
  const char* newOwner = "";
  g_variant_get(parameters, "(&s&s&s)", nullptr, nullptr, &newOwner);
  if (newOwner[0] == 0) host->disconnected();
}

void OnConnectionClosed(GDBusConnection*, gboolean, GError*, gpointer data) {
  if (Of(data) == current) host->disconnected();
}

// A step of making the context that gave no answer: no context can be made now.
void StepFailed(GError* error) {
  Cancelled(error);
  host->connected(false);
}

void OnCreated(GObject* source, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  GVariant* created = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  Attempt* attempt = Of(data);
  if (!StillCurrent(attempt, current)) {
    if (created != nullptr) g_variant_unref(created);
    if (error != nullptr) g_error_free(error);
    return;
  }
  if (created == nullptr) return StepFailed(error);
  const char* objectPath = nullptr;
  g_variant_get(created, "(&o@ay)", &objectPath, nullptr);
  attempt->path = objectPath;
  g_variant_unref(created);
  attempt->subscription = g_dbus_connection_signal_subscribe(
      attempt->connection, kService, kInputContextInterface, nullptr, attempt->path.c_str(),
      nullptr, G_DBUS_SIGNAL_FLAGS_NONE, OnSignal, Hold(attempt), LetData);
  Call("SetCapability", g_variant_new("(t)", kCapabilities));
  host->connected(true);
}

// Only a running Fcitx5: asking a name without an owner would start one.
void OnOwned(GObject* source, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  GVariant* owned = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  Attempt* attempt = Of(data);
  if (!StillCurrent(attempt, current)) {
    if (owned != nullptr) g_variant_unref(owned);
    if (error != nullptr) g_error_free(error);
    return;
  }
  if (owned == nullptr) return StepFailed(error);
  gboolean running = FALSE;
  g_variant_get(owned, "(b)", &running);
  g_variant_unref(owned);
  if (!running) {
    host->connected(false);
    return;
  }
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE("a(ss)"));
  g_variant_builder_add(&arguments, "(ss)", "program", "tokinura");
  // No deadline here: the program waits on its own terms, typing through SDL meanwhile.
  g_dbus_connection_call(attempt->connection, kService, "/org/freedesktop/portal/inputmethod",
                         "org.fcitx.Fcitx.InputMethod1", "CreateInputContext",
                         g_variant_new("(a(ss))", &arguments), G_VARIANT_TYPE("(oay)"),
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, G_MAXINT, attempt->cancellable, OnCreated,
                         Hold(attempt));
}

void OnConnection(GObject*, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  GDBusConnection* made = g_dbus_connection_new_for_address_finish(result, &error);
  Attempt* attempt = Of(data);
  if (!StillCurrent(attempt, current)) {
    DropConnection(made);
    if (error != nullptr) g_error_free(error);
    return;
  }
  if (made == nullptr) return StepFailed(error);
  attempt->connection = made;
  // Watched from before the question, so that a daemon leaving in between is seen.
  attempt->ownerSubscription = g_dbus_connection_signal_subscribe(
      made, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
      "/org/freedesktop/DBus", kService, G_DBUS_SIGNAL_FLAGS_NONE, OnServiceGone, Hold(attempt),
      LetData);
  g_signal_connect(made, "closed", G_CALLBACK(OnConnectionClosed), attempt);
  g_dbus_connection_call(made, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", kService),
                         G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, attempt->cancellable,
                         OnOwned, Hold(attempt));
}

// Cancels what is under way for the attempt, drops its subscriptions and handlers, tells
// Fcitx5 the context is done and closes the connection; calls still under way keep the
// attempt's memory until their callbacks have run.
void CloseFcitx() {
  Attempt* attempt = current;
  if (attempt == nullptr) return;
  g_cancellable_cancel(attempt->cancellable);
  if (attempt->connection != nullptr) {
    if (attempt->subscription != 0)
      g_dbus_connection_signal_unsubscribe(attempt->connection, attempt->subscription);
    if (attempt->ownerSubscription != 0)
      g_dbus_connection_signal_unsubscribe(attempt->connection, attempt->ownerSubscription);
    g_signal_handlers_disconnect_by_data(attempt->connection, attempt);
    Call("DestroyIC", nullptr);
    // Sent before the connection goes; never waited for.
    g_dbus_connection_flush(attempt->connection, nullptr, nullptr, nullptr);
    DropConnection(attempt->connection);
  }
  current = nullptr;
  attempt->connection = nullptr;
  Let(attempt);
}

bool ConnectFcitx() {
  CloseFcitx();
  std::string address = host->sessionBusAddress();
  if (address.empty()) return false;
  current = NewAttempt<Attempt>();
  StartConnection(address.c_str(), current->cancellable, OnConnection, Hold(current));
  return true;
}

void SetFcitxFocus(bool focused) {
  Call(focused ? "FocusIn" : "FocusOut", nullptr);
  if (!focused || current == nullptr || current->inputMethodToRestore.empty()) return;
  // Fcitx5 switches the input method of the context that has the focus: ours, from here.
  g_dbus_connection_call(current->connection, kService, "/controller",
                         "org.fcitx.Fcitx.Controller1", "SetCurrentIM",
                         g_variant_new("(s)", current->inputMethodToRestore.c_str()), nullptr,
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, nullptr);
  current->inputMethodToRestore.clear();
}

void ResetFcitx() {
  Call("Reset", nullptr);
}

void SetFcitxCursorRect(int x, int y, int width, int height) {
  Call("SetCursorRect", g_variant_new("(iiii)", x, y, width, height));
}

void ActivateFcitxProperty(const char*) {}  // modes are the input method's own actions here

// A new context starts with the input method off (Fcitx5 keeps it per context).
void RestoreFcitxInputMethod(std::string_view uniqueName) {
  if (current != nullptr) current->inputMethodToRestore = uniqueName;
}

void ProcessFcitxKey(const Key& key, int serial) {
  if (current == nullptr || current->path.empty()) return;
  g_dbus_connection_call(
      current->connection, kService, current->path.c_str(), kInputContextInterface,
      "ProcessKeyEvent",
      g_variant_new("(uuubu)", key.keysym, key.keycode, key.state, key.release, key.time),
      G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, G_MAXINT, current->cancellable,
      OnKeyAnswered, KeyCallData(Hold(current), serial));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const Framework* tokinura_input_method_framework(
    const FrameworkHost* programHost) {
  static const Framework kFcitx{
      .version = kFrameworkInterfaceVersion,
      .size = sizeof(Framework),
      .name = "Fcitx5",
      .connect = ConnectFcitx,
      .close = CloseFcitx,
      .setFocus = SetFcitxFocus,
      .reset = ResetFcitx,
      .setCursorRect = SetFcitxCursorRect,
      .activateProperty = ActivateFcitxProperty,
      .restoreInputMethod = RestoreFcitxInputMethod,
      .processKey = ProcessFcitxKey,
      .pump = PumpConnection,
      .pollFds = ConnectionPollFds,
  };
  if (!SameLayout(programHost)) return nullptr;
  host = programHost;
  return &kFcitx;
}

}  // namespace platform::input_context
