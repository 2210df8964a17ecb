// The input context with Fcitx5, through its D-Bus frontend (GDBus).
#include <gio/gio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/linux/input_method_framework.h"

namespace platform::input_context {
namespace {

constexpr const char* kService = "org.fcitx.Fcitx5";
constexpr const char* kInputContextInterface = "org.fcitx.Fcitx.InputContext1";
// Preedit | FormattedPreedit | GetIMInfoOnFocus | ClientSideInputPanel.
constexpr guint64 kCapabilities = 0x8000800012ULL;
constexpr int kCallTimeoutMs = 2000;

GDBusConnection* connection = nullptr;
std::string path;
guint subscription = 0;
guint ownerSubscription = 0;
int longestPage = 0;  // of the list shown: where a page starts when only the position is known

void Call(const char* method, GVariant* parameters) {
  g_dbus_connection_call(connection, kService, path.c_str(), kInputContextInterface, method,
                         parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr,
                         nullptr, nullptr);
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
  ReportComposition(ime::FromFcitxPreedit(clauses, cursor));
}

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
  longestPage = texts.empty() ? 0 : std::max(longestPage, static_cast<int>(texts.size()));
  ReportCandidates(ime::FromFcitxPanel(texts, index, JoinedText(auxUp), longestPage));
  g_variant_unref(auxUp);
  g_variant_unref(candidates);
}

void OnSignal(GDBusConnection*, const char*, const char*, const char*, const char* member,
              GVariant* parameters, gpointer) {
  std::string_view name = member;
  if (name == "CommitString" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(s)"))) {
    const char* text = nullptr;
    g_variant_get(parameters, "(&s)", &text);
    ReportCommit(text);
  } else if (name == "UpdateFormattedPreedit" &&
             g_variant_is_of_type(parameters, G_VARIANT_TYPE("(a(si)i)"))) {
    OnPreedit(parameters);
  } else if (name == "UpdateClientSideUI" &&
             g_variant_is_of_type(parameters, G_VARIANT_TYPE("(a(si)ia(si)a(si)a(ss)iibb)"))) {
    OnPanel(parameters);
  } else if (name == "CurrentIM" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sss)"))) {
    const char* uniqueName = nullptr;
    g_variant_get(parameters, "(&s&s&s)", nullptr, &uniqueName, nullptr);
    ReportMode({.known = true, .open = ime::FcitxInputMethodIsOpen(uniqueName)});
  } else if (name == "ForwardKey" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uub)"))) {
    guint32 keysym = 0, state = 0;
    gboolean release = FALSE;
    g_variant_get(parameters, "(uub)", &keysym, &state, &release);
    if (!release) ReportKeyTyped(keysym, state);
  }
}

void OnKeyAnswered(GObject* source, GAsyncResult* result, gpointer serial) {
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
  gboolean handled = FALSE;
  if (reply != nullptr) {
    g_variant_get(reply, "(b)", &handled);
    g_variant_unref(reply);
  }
  KeyAnswered(GPOINTER_TO_INT(serial), handled != 0);
}

// Fcitx5 left the bus, or the bus itself went.
void OnServiceGone(GDBusConnection*, const char*, const char*, const char*, const char*,
                   GVariant* parameters, gpointer) {
  const char* newOwner = "";
  g_variant_get(parameters, "(&s&s&s)", nullptr, nullptr, &newOwner);
  if (newOwner[0] == 0) ReportDisconnected();
}

void OnConnectionClosed(GDBusConnection*, gboolean, GError*, gpointer) {
  ReportDisconnected();
}

bool OpenFcitx() {
  connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (connection == nullptr) return false;
  // The shared connection would end the process when the bus goes; the program goes on without.
  g_dbus_connection_set_exit_on_close(connection, FALSE);
  // Only a running Fcitx5: the bus would otherwise try to start one.
  GVariant* owned = g_dbus_connection_call_sync(
      connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "NameHasOwner", g_variant_new("(s)", kService), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
      kCallTimeoutMs, nullptr, nullptr);
  gboolean running = FALSE;
  if (owned != nullptr) {
    g_variant_get(owned, "(b)", &running);
    g_variant_unref(owned);
  }
  GVariant* created = nullptr;
  if (running) {
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE("a(ss)"));
    g_variant_builder_add(&arguments, "(ss)", "program", "tokinura");
    created = g_dbus_connection_call_sync(
        connection, kService, "/org/freedesktop/portal/inputmethod", "org.fcitx.Fcitx.InputMethod1",
        "CreateInputContext", g_variant_new("(a(ss))", &arguments), G_VARIANT_TYPE("(oay)"),
        G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr);
  }
  if (created == nullptr) {
    g_object_unref(connection);
    connection = nullptr;
    return false;
  }
  const char* objectPath = nullptr;
  g_variant_get(created, "(&o@ay)", &objectPath, nullptr);
  path = objectPath;
  g_variant_unref(created);
  subscription = g_dbus_connection_signal_subscribe(
      connection, kService, kInputContextInterface, nullptr, path.c_str(), nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, OnSignal, nullptr, nullptr);
  ownerSubscription = g_dbus_connection_signal_subscribe(
      connection, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
      "/org/freedesktop/DBus", kService, G_DBUS_SIGNAL_FLAGS_NONE, OnServiceGone, nullptr, nullptr);
  g_signal_connect(connection, "closed", G_CALLBACK(OnConnectionClosed), nullptr);
  Call("SetCapability", g_variant_new("(t)", kCapabilities));
  return true;
}

void CloseFcitx() {
  if (connection == nullptr) return;
  g_dbus_connection_signal_unsubscribe(connection, subscription);
  g_dbus_connection_signal_unsubscribe(connection, ownerSubscription);
  g_signal_handlers_disconnect_by_func(connection, reinterpret_cast<gpointer>(OnConnectionClosed),
                                       nullptr);
  Call("DestroyIC", nullptr);
  g_dbus_connection_flush_sync(connection, nullptr, nullptr);
  g_object_unref(connection);
  connection = nullptr;
  path.clear();
}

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

void ProcessFcitxKey(const Key& key, int serial) {
  g_dbus_connection_call(
      connection, kService, path.c_str(), kInputContextInterface, "ProcessKeyEvent",
      g_variant_new("(uuubu)", key.keysym, key.keycode, key.state, key.release, key.time),
      G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, OnKeyAnswered,
      GINT_TO_POINTER(serial));
}

}  // namespace

const Framework& FcitxFramework() {
  static const Framework kFcitx{"Fcitx5",
                                OpenFcitx,
                                CloseFcitx,
                                SetFcitxFocus,
                                ResetFcitx,
                                SetFcitxCursorRect,
                                ActivateFcitxProperty,
                                ProcessFcitxKey};
  return kFcitx;
}

}  // namespace platform::input_context
