// The input context with Fcitx5, through its D-Bus frontend (GDBus): the module
// tokinura-fcitx.so. Every call is asynchronous and never starts a daemon through D-Bus
// activation; the session bus connection is a private one, dropped with the context.
#include <gio/gio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/linux/framework_connection.h"
#include "platform/linux/input_method_framework.h"

namespace platform::input_context {
namespace {

// Serves as the destination of the calls, the sender that signals are accepted from, and the name
// whose owner is asked for and watched.
constexpr const char* kService = "org.fcitx.Fcitx5";
constexpr const char* kInputContextInterface = "org.fcitx.Fcitx.InputContext1";
// Preedit | FormattedPreedit | GetIMInfoOnFocus | ClientSideInputPanel.
constexpr guint64 kCapabilities = 0x8000800012ULL;

// Set by the module's entry function before it returns the table of functions, and used without a
// null check everywhere below. The pointer is kept, not a copy, so the host must outlive the
// module's use.
const FrameworkHost* host = nullptr;
GCancellable* cancellable = nullptr;  // of the connection being made and the keys sent on it
GDBusConnection* connection = nullptr;
// The context's object path on the bus. It is empty until OnCreated and again after CloseFcitx, so
// it also tells whether there is a context to call.
std::string path;
// Both subscription ids are 0 when nothing is subscribed; CloseFcitx relies on that after a
// connection that got only part of the way.
guint subscription = 0;
guint ownerSubscription = 0;
int longestPage = 0;  // of the list shown: where a page starts when only the position is known

// Sends a call whose reply nobody reads. Without a context it is dropped, not queued, so callers
// need not check first.
void Call(const char* method, GVariant* parameters) {
  if (path.empty()) {
    // The parameters arrive as a floating reference that the D-Bus call would have taken over.
    // Sinking and releasing it here frees them when no call is made.
    if (parameters != nullptr) g_variant_unref(g_variant_ref_sink(parameters));
    return;
  }
  // No cancellable is passed, so DestroyIC still goes out after CloseFcitx has cancelled the rest.
  g_dbus_connection_call(connection, kService, path.c_str(), kInputContextInterface, method,
                         parameters, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr,
                         nullptr);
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

// Unpacks the clauses with their format flags and passes the cursor on as received. An empty
// preedit reaches the host too, as an empty list, which is how an old one is replaced.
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

// Takes three of the nine values: the upper auxiliary text, the candidates and the highlighted
// index. The null arguments skip the others and must stay in step with the format string.
void OnPanel(GVariant* parameters) {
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
  // A short last page must not shrink the page length: after pages of 10 and 10, one of 3
  // candidates still reports 10. An empty list ends the series and sets it back to 0.
  longestPage = texts.empty() ? 0 : std::max(longestPage, static_cast<int>(texts.size()));
  host->fcitxPanel(texts, index, JoinedText(auxUp), longestPage);
  g_variant_unref(auxUp);
  g_variant_unref(candidates);
}

// Receives every signal of the context's interface, since the subscription names no member. Each
// body's type is checked before it is unpacked, because g_variant_get requires a matching format;
// an unknown name or another signature is ignored.
void OnSignal(GDBusConnection*, const char*, const char*, const char*, const char* member,
              GVariant* parameters, gpointer) {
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
    OnPanel(parameters);
  } else if (name == "CurrentIM" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sss)"))) {
    const char* uniqueName = nullptr;
    g_variant_get(parameters, "(&s&s&s)", nullptr, &uniqueName, nullptr);
    host->fcitxInputMethod(uniqueName);
  } else if (name == "ForwardKey" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uub)"))) {
    guint32 keysym = 0, state = 0;
    gboolean release = FALSE;
    g_variant_get(parameters, "(uub)", &keysym, &state, &release);
    // Only the press is passed on as a typed key; the forwarded release has nothing to type.
    if (!release) host->keyTyped(keysym, state);
  }
}

// Reports whether the input method used the key, under the serial that ProcessFcitxKey sent along.
// A call that failed for another reason than cancellation counts as not handled, so the host still
// gets its answer.
void OnKeyAnswered(GObject* source, GAsyncResult* result, gpointer serial) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  // A context that was dropped answers nothing.
  if (reply == nullptr && Cancelled(error)) return;
  gboolean handled = FALSE;
  if (reply != nullptr) {
    g_variant_get(reply, "(b)", &handled);
    g_variant_unref(reply);
  }
  host->keyAnswered(GPOINTER_TO_INT(serial), handled != 0);
}

// Fcitx5 left the bus, or the bus itself went.
void OnServiceGone(GDBusConnection*, const char*, const char*, const char*, const char*,
                   GVariant* parameters, gpointer) {
  const char* newOwner = "";
  g_variant_get(parameters, "(&s&s&s)", nullptr, nullptr, &newOwner);
  // The signal carries the name, its old owner and its new one. An empty new owner means that the
  // name was given up; a daemon that merely takes it over is not reported here.
  if (newOwner[0] == 0) host->disconnected();
}

void OnConnectionClosed(GDBusConnection*, gboolean, GError*, gpointer) {
  host->disconnected();
}

// Last step of connecting. The path is stored first, because both the signal subscription and Call
// need it, and the host hears of success only once signals are subscribed and the capabilities
// sent.
void OnCreated(GObject*, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  GVariant* created = g_dbus_connection_call_finish(connection, result, &error);
  if (StepFailed(created, error, *host)) return;
  const char* objectPath = nullptr;
  g_variant_get(created, "(&o@ay)", &objectPath, nullptr);
  path = objectPath;
  g_variant_unref(created);
  subscription = g_dbus_connection_signal_subscribe(
      connection, kService, kInputContextInterface, nullptr, path.c_str(), nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, OnSignal, nullptr, nullptr);
  Call("SetCapability", g_variant_new("(t)", kCapabilities));
  host->connected(true);
}

// Only a running Fcitx5: asking a name without an owner would start one.
void OnOwned(GObject*, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  GVariant* owned = g_dbus_connection_call_finish(connection, result, &error);
  if (StepFailed(owned, error, *host)) return;
  gboolean running = FALSE;
  g_variant_get(owned, "(b)", &running);
  g_variant_unref(owned);
  // The connection itself stays open after this answer, until CloseFcitx.
  if (!running) {
    host->connected(false);
    return;
  }
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE("a(ss)"));
  // One pair of name and value that introduces the program. The g_variant_new below consumes the
  // builder, so it needs no clearing.
  g_variant_builder_add(&arguments, "(ss)", "program", "tokinura");
  // No deadline here: the program waits on its own terms, typing through SDL meanwhile.
  g_dbus_connection_call(
      connection, kService, "/org/freedesktop/portal/inputmethod", "org.fcitx.Fcitx.InputMethod1",
      "CreateInputContext", g_variant_new("(a(ss))", &arguments), G_VARIANT_TYPE("(oay)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, G_MAXINT, cancellable, OnCreated, nullptr);
}

// First answer after ConnectFcitx. From here the chain is OnOwned, then OnCreated, each started by
// the one before.
void OnConnection(GObject*, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  GDBusConnection* made = g_dbus_connection_new_for_address_finish(result, &error);
  if (StepFailed(made, error, *host)) return;
  connection = made;
  // Watched from before the question, so that a daemon leaving in between is seen.
  ownerSubscription = g_dbus_connection_signal_subscribe(
      connection, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
      "/org/freedesktop/DBus", kService, G_DBUS_SIGNAL_FLAGS_NONE, OnServiceGone, nullptr, nullptr);
  g_signal_connect(connection, "closed", G_CALLBACK(OnConnectionClosed), nullptr);
  // The bus itself answers this question, so asking it does not start Fcitx5.
  g_dbus_connection_call(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", kService),
                         G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable, OnOwned,
                         nullptr);
}

// Also run at the start of each connect, so it must cope with any stage: the cancellable is
// dropped before the null check, since a connection still being made has no connection object yet.
void CloseFcitx() {
  DropCancellable(&cancellable);
  if (connection == nullptr) return;
  if (subscription != 0) g_dbus_connection_signal_unsubscribe(connection, subscription);
  if (ownerSubscription != 0) g_dbus_connection_signal_unsubscribe(connection, ownerSubscription);
  // Removed before the close below, or the program's own closing would be reported to the host as
  // a disconnection.
  g_signal_handlers_disconnect_by_func(connection, reinterpret_cast<gpointer>(OnConnectionClosed),
                                       nullptr);
  Call("DestroyIC", nullptr);
  // Sent before the connection goes; never waited for.
  g_dbus_connection_flush(connection, nullptr, nullptr, nullptr);
  g_dbus_connection_close(connection, nullptr, nullptr, nullptr);
  g_object_unref(connection);
  connection = nullptr;
  subscription = 0;
  ownerSubscription = 0;
  path.clear();
  longestPage = 0;
}

// True means only that an attempt has begun; its outcome comes through the host's connected at a
// later pump. False means that no session bus address was found.
bool ConnectFcitx() {
  CloseFcitx();
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (address == nullptr) return false;
  StartConnection(address, &cancellable, OnConnection);
  g_free(address);
  return true;
}

// A focus change made before the context exists is lost, not replayed once it does.
void SetFcitxFocus(bool focused) {
  Call(focused ? "FocusIn" : "FocusOut", nullptr);
}

void ResetFcitx() {
  Call("Reset", nullptr);
}

void SetFcitxCursorRect(int x, int y, int width, int height) {
  Call("SetCursorRect", g_variant_new("(iiii)", x, y, width, height));
}

void ActivateFcitxProperty(const char*) {}  // modes are the input method's own actions here

// Without a context the key is dropped and no answer follows for its serial. Otherwise the call
// has no timeout, and OnKeyAnswered reports when the reply comes.
void ProcessFcitxKey(const Key& key, int serial) {
  if (path.empty()) return;
  g_dbus_connection_call(
      connection, kService, path.c_str(), kInputContextInterface, "ProcessKeyEvent",
      g_variant_new("(uuubu)", key.keysym, key.keycode, key.state, key.release, key.time),
      G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, G_MAXINT, cancellable, OnKeyAnswered,
      GINT_TO_POINTER(serial));
}

}  // namespace

// Exported unmangled so that the loader can find it with dlsym. The table is filled by position,
// so its entries must keep the order of Framework's fields; being static, it stays valid after the
// return.
extern "C" __attribute__((visibility("default"))) const Framework* tokinura_input_method_framework(
    const FrameworkHost* programHost) {
  static const Framework kFcitx{
      "Fcitx5",           ConnectFcitx,          CloseFcitx,      SetFcitxFocus,  ResetFcitx,
      SetFcitxCursorRect, ActivateFcitxProperty, ProcessFcitxKey, PumpConnection,
  };
  host = programHost;
  return &kFcitx;
}

}  // namespace platform::input_context
