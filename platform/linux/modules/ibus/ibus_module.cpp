// The input context with an IBus daemon, through libibus: the module tokinura-ibus.so. Each
// attempt connects asynchronously (a stopped daemon never answers its authentication) on a
// private connection of its own, closed with the attempt (bus_connection.h).
// Uses: libibus's input context proxy over GDBus.
// Cannot: restore an engine: the engine is the daemon's, and a fresh context keeps it.
#include <ibus.h>

#include <string>
#include <vector>

#include "platform/linux/input_method/framework.h"
#include "platform/linux/modules/bus_connection.h"

namespace platform::input_context {
namespace {

constexpr guint32 kCapabilities = IBUS_CAP_PREEDIT_TEXT | IBUS_CAP_AUXILIARY_TEXT |
                                  IBUS_CAP_LOOKUP_TABLE | IBUS_CAP_FOCUS | IBUS_CAP_PROPERTY;

const FrameworkHost* host = nullptr;

// What the engine shows, kept so that a show or hide, or the position in the auxiliary text
// arriving after its table, can be turned into the program's view again.
struct Preedit {
  std::string text;
  std::vector<ime::IbusAttribute> attributes;
  int cursor = 0;
  bool visible = false;
};

struct Table {
  std::vector<std::string> candidates;
  int cursor = 0;
  bool cursorVisible = false;
  bool visible = false;
  std::string auxiliaryText;
};

// One attempt at a context; alive while the module or a call made for it holds it.
struct Attempt {
  int holders = 1;
  GCancellable* cancellable = g_cancellable_new();
  GDBusConnection* connection = nullptr;
  IBusInputContext* context = nullptr;
  Preedit preedit;
  Table table;
};

Attempt* current = nullptr;  // the attempt in use, or none

// A signal of the context: its handlers are disconnected when the attempt closes, and carry it.
Attempt* Of(gpointer data) {
  return static_cast<Attempt*>(data);
}

void SendPreedit(const Preedit& preedit) {
  if (preedit.visible)
    host->ibusPreedit(preedit.text, preedit.attributes, preedit.cursor);
  else
    host->hideComposition();
}

void SendTable(const Table& table) {
  if (table.visible)
    host->ibusLookupTable(table.candidates, table.cursor, table.cursorVisible, table.auxiliaryText);
  else
    host->hideCandidates();
}

// Every signal of the context, before libibus turns it into a commit, a preedit, a table:
// only the daemon's own connection, the owner of its name, may send them. Another client of
// the bus can send a signal to the program's connection alone, and it is dropped here.
void OnContextSignal(GDBusProxy* proxy, const char* sender, const char*, GVariant*, gpointer) {
  gchar* owner = g_dbus_proxy_get_name_owner(proxy);
  const bool fromDaemon = owner != nullptr && sender != nullptr && g_strcmp0(owner, sender) == 0;
  g_free(owner);
  if (fromDaemon) return;
  GSignalInvocationHint* hint = g_signal_get_invocation_hint(proxy);
  if (hint != nullptr) g_signal_stop_emission(proxy, hint->signal_id, hint->detail);
}

void OnCommit(IBusInputContext*, IBusText* text, gpointer data) {
  if (Of(data) == current) host->commit(ibus_text_get_text(text));
}

void OnUpdatePreedit(IBusInputContext*, IBusText* text, guint cursor, gboolean visible,
                     gpointer data) {
  if (Of(data) != current) return;
  Preedit& preedit = current->preedit;
  preedit.text = ibus_text_get_text(text);
  preedit.attributes.clear();
  preedit.cursor = static_cast<int>(cursor);
  preedit.visible = visible != 0;
  if (text->attrs != nullptr) {
    for (guint i = 0; IBusAttribute* attribute = ibus_attr_list_get(text->attrs, i); ++i) {
      preedit.attributes.push_back({.type = attribute->type,
                                    .value = attribute->value,
                                    .start = attribute->start_index,
                                    .end = attribute->end_index});
    }
  }
  SendPreedit(preedit);
}

void OnShowPreedit(IBusInputContext*, gpointer data) {
  if (Of(data) != current) return;
  current->preedit.visible = true;
  SendPreedit(current->preedit);
}

void OnHidePreedit(IBusInputContext*, gpointer data) {
  if (Of(data) != current) return;
  current->preedit.visible = false;
  SendPreedit(current->preedit);
}

void OnUpdateTable(IBusInputContext*, IBusLookupTable* lookup, gboolean visible, gpointer data) {
  if (Of(data) != current) return;
  Table& table = current->table;
  table.candidates.clear();
  guint count = ibus_lookup_table_get_number_of_candidates(lookup);
  for (guint i = 0; i < count; ++i)
    table.candidates.push_back(ibus_text_get_text(ibus_lookup_table_get_candidate(lookup, i)));
  table.cursor = static_cast<int>(ibus_lookup_table_get_cursor_pos(lookup));
  table.cursorVisible = ibus_lookup_table_is_cursor_visible(lookup) != 0;
  table.visible = visible != 0;
  SendTable(table);
}

void OnShowTable(IBusInputContext*, gpointer data) {
  if (Of(data) != current) return;
  current->table.visible = true;
  SendTable(current->table);
}

void OnHideTable(IBusInputContext*, gpointer data) {
  if (Of(data) != current) return;
  current->table.visible = false;
  SendTable(current->table);
}

// The text is kept whether shown or not: it carries the position in the list.
void OnUpdateAuxiliary(IBusInputContext*, IBusText* text, gboolean, gpointer data) {
  if (Of(data) != current) return;
  current->table.auxiliaryText = ibus_text_get_text(text);
  SendTable(current->table);
}

void ReportProperty(IBusProperty* property) {
  const char* key = ibus_property_get_key(property);
  IBusText* symbol = ibus_property_get_symbol(property);
  std::string_view keyView = key != nullptr ? key : "";
  if (keyView != "InputMode" && ibus_property_get_state(property) != PROP_STATE_CHECKED) return;
  host->ibusMode(keyView, symbol != nullptr ? ibus_text_get_text(symbol) : "");
}

// A new engine registers its properties: one without an input mode is a plain keyboard.
void OnRegisterProperties(IBusInputContext*, IBusPropList* properties, gpointer data) {
  if (Of(data) != current) return;
  for (guint i = 0; IBusProperty* property = ibus_prop_list_get(properties, i); ++i) {
    const char* key = ibus_property_get_key(property);
    if (key != nullptr && std::string_view(key) == "InputMode") {
      ReportProperty(property);
      return;
    }
  }
  host->ibusMode("", "");
}

void OnUpdateProperty(IBusInputContext*, IBusProperty* property, gpointer data) {
  if (Of(data) != current) return;
  const char* key = ibus_property_get_key(property);
  if (key != nullptr && std::string_view(key).substr(0, 9) == "InputMode") ReportProperty(property);
}

void OnForwardKey(IBusInputContext*, guint keysym, guint, guint state, gpointer data) {
  if (Of(data) == current && !(state & IBUS_RELEASE_MASK)) host->keyTyped(keysym, state);
}

void OnClosed(GDBusConnection*, gboolean, GError*, gpointer data) {
  if (Of(data) == current) host->disconnected();
}

void OnKeyAnswered(GObject* source, GAsyncResult* result, gpointer data) {
  int serial = 0;
  Attempt* attempt = TakeKeyCall<Attempt>(data, &serial);
  GError* error = nullptr;
  gboolean handled =
      ibus_input_context_process_key_event_async_finish(IBUS_INPUT_CONTEXT(source), result, &error);
  bool cancelled = Cancelled(error);
  // A key sent to an attempt that was closed is answered by no one.
  if (!StillCurrent(attempt, current) || cancelled) return;
  host->keyAnswered(serial, handled != 0);
}

// A step of making the context that gave no answer: no context can be made now.
void StepFailed(GError* error) {
  Cancelled(error);
  host->connected(false);
}

void OnContext(GObject*, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  IBusInputContext* made = ibus_input_context_new_async_finish(result, &error);
  Attempt* attempt = Of(data);
  if (!StillCurrent(attempt, current)) {
    if (made != nullptr) g_object_unref(made);
    if (error != nullptr) g_error_free(error);
    return;
  }
  if (made == nullptr) return StepFailed(error);
  attempt->context = made;
  g_signal_connect(made, "g-signal", G_CALLBACK(OnContextSignal), attempt);
  g_signal_connect(made, "commit-text", G_CALLBACK(OnCommit), attempt);
  g_signal_connect(made, "update-preedit-text", G_CALLBACK(OnUpdatePreedit), attempt);
  g_signal_connect(made, "show-preedit-text", G_CALLBACK(OnShowPreedit), attempt);
  g_signal_connect(made, "hide-preedit-text", G_CALLBACK(OnHidePreedit), attempt);
  g_signal_connect(made, "update-lookup-table", G_CALLBACK(OnUpdateTable), attempt);
  g_signal_connect(made, "show-lookup-table", G_CALLBACK(OnShowTable), attempt);
  g_signal_connect(made, "hide-lookup-table", G_CALLBACK(OnHideTable), attempt);
  g_signal_connect(made, "update-auxiliary-text", G_CALLBACK(OnUpdateAuxiliary), attempt);
  g_signal_connect(made, "register-properties", G_CALLBACK(OnRegisterProperties), attempt);
  g_signal_connect(made, "update-property", G_CALLBACK(OnUpdateProperty), attempt);
  g_signal_connect(made, "forward-key-event", G_CALLBACK(OnForwardKey), attempt);
  ibus_input_context_set_capabilities(made, kCapabilities);
  host->connected(true);
}

void OnCreated(GObject* source, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  Attempt* attempt = Of(data);
  if (!StillCurrent(attempt, current)) {
    if (reply != nullptr) g_variant_unref(reply);
    if (error != nullptr) g_error_free(error);
    return;
  }
  if (reply == nullptr) return StepFailed(error);
  const char* path = nullptr;
  g_variant_get(reply, "(&o)", &path);
  ibus_input_context_new_async(path, attempt->connection, attempt->cancellable, OnContext,
                               Hold(attempt));
  g_variant_unref(reply);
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
  g_signal_connect(made, "closed", G_CALLBACK(OnClosed), attempt);
  // No deadline here: the program waits on its own terms, typing through SDL meanwhile.
  g_dbus_connection_call(made, IBUS_SERVICE_IBUS, IBUS_PATH_IBUS, IBUS_INTERFACE_IBUS,
                         "CreateInputContext", g_variant_new("(s)", "tokinura"),
                         G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, G_MAXINT,
                         attempt->cancellable, OnCreated, Hold(attempt));
}

// Cancels what is under way for the attempt, disconnects its handlers and closes its
// connection; calls still under way keep the attempt's memory until their callbacks have run.
void CloseIbus() {
  Attempt* attempt = current;
  if (attempt == nullptr) return;
  current = nullptr;
  g_cancellable_cancel(attempt->cancellable);
  if (attempt->context != nullptr) {
    g_signal_handlers_disconnect_by_data(attempt->context, attempt);
    ibus_proxy_destroy(IBUS_PROXY(attempt->context));
    g_object_unref(attempt->context);
  }
  if (attempt->connection != nullptr) {
    g_signal_handlers_disconnect_by_data(attempt->connection, attempt);
    DropConnection(attempt->connection);
  }
  attempt->context = nullptr;
  attempt->connection = nullptr;
  Let(attempt);
}

bool ConnectIbus() {
  CloseIbus();
  static bool initialised = false;
  if (!initialised) ibus_init();
  initialised = true;
  // No address: no daemon for this display, and nothing to wait for.
  const char* address = ibus_get_address();
  if (address == nullptr) return false;
  current = NewAttempt<Attempt>();
  StartConnection(address, current->cancellable, OnConnection, Hold(current));
  return true;
}

IBusInputContext* Context() {
  return current != nullptr ? current->context : nullptr;
}

void SetIbusFocus(bool focused) {
  if (Context() == nullptr) return;
  if (focused)
    ibus_input_context_focus_in(Context());
  else
    ibus_input_context_focus_out(Context());
}

void ResetIbus() {
  if (Context() != nullptr) ibus_input_context_reset(Context());
}

void SetIbusCursorRect(int x, int y, int width, int height) {
  if (Context() != nullptr) ibus_input_context_set_cursor_location(Context(), x, y, width, height);
}

void ActivateIbusProperty(const char* name) {
  if (Context() != nullptr)
    ibus_input_context_property_activate(Context(), name, PROP_STATE_CHECKED);
}

// The engine is the daemon's, not the context's: a fresh context keeps it.
void RestoreIbusInputMethod(std::string_view) {}

void ProcessIbusKey(const Key& key, int serial) {
  if (Context() == nullptr) return;
  // IBus counts keycodes from the evdev code, 8 below X's.
  guint32 state = key.state | (key.release ? IBUS_RELEASE_MASK : 0);
  ibus_input_context_process_key_event_async(Context(), key.keysym, key.keycode - 8, state,
                                             G_MAXINT, current->cancellable, OnKeyAnswered,
                                             KeyCallData(Hold(current), serial));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const Framework* tokinura_input_method_framework(
    const FrameworkHost* programHost) {
  static const Framework kIbus{
      .version = kFrameworkInterfaceVersion,
      .size = sizeof(Framework),
      .name = "IBus",
      .connect = ConnectIbus,
      .close = CloseIbus,
      .setFocus = SetIbusFocus,
      .reset = ResetIbus,
      .setCursorRect = SetIbusCursorRect,
      .activateProperty = ActivateIbusProperty,
      .restoreInputMethod = RestoreIbusInputMethod,
      .processKey = ProcessIbusKey,
      .pump = PumpConnection,
      .pollFds = ConnectionPollFds,
  };
  if (!SameLayout(programHost)) return nullptr;
  host = programHost;
  return &kIbus;
}

}  // namespace platform::input_context
