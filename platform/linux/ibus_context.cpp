// The input context with an IBus daemon, through libibus: the module tokinura-ibus.so. The
// connection is made asynchronously (a stopped daemon never answers its authentication), on a
// private connection of its own that is dropped with the context.
#include <ibus.h>

#include <string>
#include <vector>

#include "platform/linux/framework_connection.h"
#include "platform/linux/input_method_framework.h"

namespace platform::input_context {
namespace {

// Tells the engine what the client can show itself, so that preedit, auxiliary text and candidates
// come as the signals connected in OnContext.
constexpr guint32 kCapabilities = IBUS_CAP_PREEDIT_TEXT | IBUS_CAP_AUXILIARY_TEXT |
                                  IBUS_CAP_LOOKUP_TABLE | IBUS_CAP_FOCUS | IBUS_CAP_PROPERTY;

// Set by the module's entry function before any callback can run, and used without a null check.
// It points to the caller's object, which must outlive the module's use.
const FrameworkHost* host = nullptr;
GCancellable* cancellable = nullptr;  // of the connection being made and the keys sent on it
GDBusConnection* connection = nullptr;
// Null until OnContext and again after CloseIbus; the functions that the program calls test it and
// do nothing without a context.
IBusInputContext* context = nullptr;

// What the engine shows, kept so that a show or hide, or the position in the auxiliary text
// arriving after its table, can be turned into the program's view again.
struct Preedit {
  std::string text;
  std::vector<ime::IbusAttribute> attributes;
  int cursor = 0;
  // Kept apart from the text, so that hiding does not lose it: a later show without an update
  // brings the same preedit back.
  bool visible = false;
} preedit;

// The last lookup table received, with the auxiliary text that arrives by a signal of its own.
// SendTable always hands over both together.
struct Table {
  std::vector<std::string> candidates;
  int cursor = 0;
  bool cursorVisible = false;
  bool visible = false;
  std::string auxiliaryText;
} table;

// Sends the whole kept state, not a change, so each handler only has to update its part and call
// this.
void SendPreedit() {
  if (preedit.visible)
    host->ibusPreedit(preedit.text, preedit.attributes, preedit.cursor);
  else
    host->hideComposition();
}

void SendTable() {
  if (table.visible)
    host->ibusLookupTable(table.candidates, table.cursor, table.cursorVisible, table.auxiliaryText);
  else
    host->hideCandidates();
}

void OnCommit(IBusInputContext*, IBusText* text, gpointer) {
  host->commit(ibus_text_get_text(text));
}

// Replaces text, attributes and cursor together; attributes left from the former text would point
// at the wrong characters.
void OnUpdatePreedit(IBusInputContext*, IBusText* text, guint cursor, gboolean visible, gpointer) {
  preedit.text = ibus_text_get_text(text);
  preedit.attributes.clear();
  preedit.cursor = static_cast<int>(cursor);
  preedit.visible = visible != 0;
  if (text->attrs != nullptr) {
    // The list gives null past its last attribute, which ends the loop.
    for (guint i = 0; IBusAttribute* attribute = ibus_attr_list_get(text->attrs, i); ++i) {
      preedit.attributes.push_back({.type = attribute->type,
                                    .value = attribute->value,
                                    .start = attribute->start_index,
                                    .end = attribute->end_index});
    }
  }
  SendPreedit();
}

void OnShowPreedit(IBusInputContext*, gpointer) {
  preedit.visible = true;
  SendPreedit();
}

void OnHidePreedit(IBusInputContext*, gpointer) {
  preedit.visible = false;
  SendPreedit();
}

// Takes over the complete table even when it is not to be shown. With three candidates and visible
// false, the host is told to hide; a later show signal then sends those three without another
// update.
void OnUpdateTable(IBusInputContext*, IBusLookupTable* lookup, gboolean visible, gpointer) {
  table.candidates.clear();
  guint count = ibus_lookup_table_get_number_of_candidates(lookup);
  for (guint i = 0; i < count; ++i)
    table.candidates.push_back(ibus_text_get_text(ibus_lookup_table_get_candidate(lookup, i)));
  table.cursor = static_cast<int>(ibus_lookup_table_get_cursor_pos(lookup));
  table.cursorVisible = ibus_lookup_table_is_cursor_visible(lookup) != 0;
  table.visible = visible != 0;
  SendTable();
}

void OnShowTable(IBusInputContext*, gpointer) {
  table.visible = true;
  SendTable();
}

void OnHideTable(IBusInputContext*, gpointer) {
  table.visible = false;
  SendTable();
}

// The text is kept whether shown or not: it carries the position in the list.
void OnUpdateAuxiliary(IBusInputContext*, IBusText* text, gboolean, gpointer) {
  // The signal's own visibility flag is ignored. While the table is hidden, this only repeats
  // hideCandidates.
  table.auxiliaryText = ibus_text_get_text(text);
  SendTable();
}

// Reports an input mode by key and symbol. The property "InputMode" itself counts in any state,
// while others count only when checked: if a switch sends the old mode as unchecked and the new
// one as checked, only the new one gets through. A missing symbol is reported as empty text.
void ReportProperty(IBusProperty* property) {
  const char* key = ibus_property_get_key(property);
  IBusText* symbol = ibus_property_get_symbol(property);
  std::string_view keyView = key != nullptr ? key : "";
  if (keyView != "InputMode" && ibus_property_get_state(property) != PROP_STATE_CHECKED) return;
  host->ibusMode(keyView, symbol != nullptr ? ibus_text_get_text(symbol) : "");
}

// A new engine registers its properties: one without an input mode is a plain keyboard.
void OnRegisterProperties(IBusInputContext*, IBusPropList* properties, gpointer) {
  // Only the top level of the list is searched, and the first match ends the search. Falling out
  // of the loop reports an empty mode, which clears the one of the engine before.
  for (guint i = 0; IBusProperty* property = ibus_prop_list_get(properties, i); ++i) {
    const char* key = ibus_property_get_key(property);
    if (key != nullptr && std::string_view(key) == "InputMode") {
      ReportProperty(property);
      return;
    }
  }
  host->ibusMode("", "");
}

void OnUpdateProperty(IBusInputContext*, IBusProperty* property, gpointer) {
  const char* key = ibus_property_get_key(property);
  // Compares the 9 letters of "InputMode" as a prefix, so keys that continue after it pass too;
  // ReportProperty then decides by their state.
  if (key != nullptr && std::string_view(key).substr(0, 9) == "InputMode") ReportProperty(property);
}

void OnForwardKey(IBusInputContext*, guint keysym, guint, guint state, gpointer) {
  // Releases carry this bit in the state and are dropped, so one forwarded press and release types
  // one key.
  if (!(state & IBUS_RELEASE_MASK)) host->keyTyped(keysym, state);
}

// Hears a close from the other side only: CloseIbus disconnects the handler before it closes the
// connection itself.
void OnClosed(GDBusConnection*, gboolean, GError*, gpointer) {
  host->disconnected();
}

// Pairs the answer with its key by the serial carried as user data. An error other than
// cancellation leaves handled false, so the key is reported as not used.
void OnKeyAnswered(GObject* source, GAsyncResult* result, gpointer serial) {
  GError* error = nullptr;
  gboolean handled =
      ibus_input_context_process_key_event_async_finish(IBUS_INPUT_CONTEXT(source), result, &error);
  // A context that was dropped answers nothing.
  if (Cancelled(error)) return;
  host->keyAnswered(GPOINTER_TO_INT(serial), handled != 0);
}

// Last step of connecting. The handlers are in place before the capabilities are announced, and
// the host is told last, when the context can already take focus and keys.
void OnContext(GObject*, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  IBusInputContext* made = ibus_input_context_new_async_finish(result, &error);
  if (StepFailed(made, error, *host)) return;
  context = made;
  g_signal_connect(context, "commit-text", G_CALLBACK(OnCommit), nullptr);
  g_signal_connect(context, "update-preedit-text", G_CALLBACK(OnUpdatePreedit), nullptr);
  g_signal_connect(context, "show-preedit-text", G_CALLBACK(OnShowPreedit), nullptr);
  g_signal_connect(context, "hide-preedit-text", G_CALLBACK(OnHidePreedit), nullptr);
  g_signal_connect(context, "update-lookup-table", G_CALLBACK(OnUpdateTable), nullptr);
  g_signal_connect(context, "show-lookup-table", G_CALLBACK(OnShowTable), nullptr);
  g_signal_connect(context, "hide-lookup-table", G_CALLBACK(OnHideTable), nullptr);
  g_signal_connect(context, "update-auxiliary-text", G_CALLBACK(OnUpdateAuxiliary), nullptr);
  g_signal_connect(context, "register-properties", G_CALLBACK(OnRegisterProperties), nullptr);
  g_signal_connect(context, "update-property", G_CALLBACK(OnUpdateProperty), nullptr);
  g_signal_connect(context, "forward-key-event", G_CALLBACK(OnForwardKey), nullptr);
  ibus_input_context_set_capabilities(context, kCapabilities);
  host->connected(true);
}

void OnCreated(GObject*, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(connection, result, &error);
  if (StepFailed(reply, error, *host)) return;
  const char* path = nullptr;
  // The path is borrowed from the reply, so the reply is released only after the next step has
  // been started with it.
  g_variant_get(reply, "(&o)", &path);
  ibus_input_context_new_async(path, connection, cancellable, OnContext, nullptr);
  g_variant_unref(reply);
}

// First answer after ConnectIbus; OnCreated and OnContext follow, each started by the one before.
// A failure at any of them ends the chain.
void OnConnection(GObject*, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  GDBusConnection* made = g_dbus_connection_new_for_address_finish(result, &error);
  if (StepFailed(made, error, *host)) return;
  connection = made;
  g_signal_connect(connection, "closed", G_CALLBACK(OnClosed), nullptr);
  // No deadline here: the program waits on its own terms, typing through SDL meanwhile.
  g_dbus_connection_call(connection, IBUS_SERVICE_IBUS, IBUS_PATH_IBUS, IBUS_INTERFACE_IBUS,
                         "CreateInputContext", g_variant_new("(s)", "tokinura"),
                         G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, G_MAXINT,
                         cancellable, OnCreated, nullptr);
}

// Undoes whatever stage was reached, so it may be called at any time and repeatedly. Pending work
// is cancelled first, and the context goes before the connection that it speaks over.
void CloseIbus() {
  DropCancellable(&cancellable);
  if (context != nullptr) {
    // Matches handlers by their null user data, which is what every connect in this module passes.
    // A handler added with other data would not be removed here.
    g_signal_handlers_disconnect_by_data(context, nullptr);
    ibus_proxy_destroy(IBUS_PROXY(context));
    g_object_unref(context);
  }
  if (connection != nullptr) {
    g_signal_handlers_disconnect_by_data(connection, nullptr);
    g_dbus_connection_close(connection, nullptr, nullptr, nullptr);
    g_object_unref(connection);
  }
  context = nullptr;
  connection = nullptr;
  // The view is forgotten as well, so that a new context does not start with the old one's preedit
  // or candidates.
  preedit = {};
  table = {};
}

// True means that an attempt is under way, with the outcome reported through the host's connected.
// Any earlier context is closed first.
bool ConnectIbus() {
  CloseIbus();
  static bool initialised = false;
  // Done once for the life of the process, however often the program reconnects.
  if (!initialised) ibus_init();
  initialised = true;
  // No address: no daemon for this display, and nothing to wait for.
  const char* address = ibus_get_address();
  if (address == nullptr) return false;
  StartConnection(address, &cancellable, OnConnection);
  return true;
}

// Without a context the change is dropped and not remembered for a later one.
void SetIbusFocus(bool focused) {
  if (context == nullptr) return;
  if (focused)
    ibus_input_context_focus_in(context);
  else
    ibus_input_context_focus_out(context);
}

void ResetIbus() {
  if (context != nullptr) ibus_input_context_reset(context);
}

void SetIbusCursorRect(int x, int y, int width, int height) {
  if (context != nullptr) ibus_input_context_set_cursor_location(context, x, y, width, height);
}

void ActivateIbusProperty(const char* name) {
  if (context != nullptr) ibus_input_context_property_activate(context, name, PROP_STATE_CHECKED);
}

void ProcessIbusKey(const Key& key, int serial) {
  // A key sent without a context gets no answer for its serial.
  if (context == nullptr) return;
  // IBus counts keycodes from the evdev code, 8 below X's.
  guint32 state = key.state | (key.release ? IBUS_RELEASE_MASK : 0);
  // For example, the A key is 38 in X and 30 here. The release travels as a bit in state, since
  // the call has no argument for it.
  ibus_input_context_process_key_event_async(context, key.keysym, key.keycode - 8, state, G_MAXINT,
                                             cancellable, OnKeyAnswered, GINT_TO_POINTER(serial));
}

}  // namespace

// The loader finds this by its unmangled name. The entries are matched to Framework's fields by
// position, so their order must follow the declaration.
extern "C" __attribute__((visibility("default"))) const Framework* tokinura_input_method_framework(
    const FrameworkHost* programHost) {
  static const Framework kIbus{
      "IBus",
      ConnectIbus,
      CloseIbus,
      SetIbusFocus,
      ResetIbus,
      SetIbusCursorRect,
      ActivateIbusProperty,
      ProcessIbusKey,
      PumpConnection,
  };
  host = programHost;
  return &kIbus;
}

}  // namespace platform::input_context
