// The input context with an IBus daemon, through libibus.
#include <ibus.h>

#include <string>
#include <vector>

#include "platform/linux/input_method_framework.h"

namespace platform::input_context {
namespace {

constexpr guint32 kCapabilities = IBUS_CAP_PREEDIT_TEXT | IBUS_CAP_AUXILIARY_TEXT |
                                  IBUS_CAP_LOOKUP_TABLE | IBUS_CAP_FOCUS | IBUS_CAP_PROPERTY;
constexpr int kKeyTimeoutMs = 2000;

IBusBus* bus = nullptr;
IBusInputContext* context = nullptr;

// What the engine shows, kept so that a show or hide, or the position in the auxiliary text
// arriving after its table, can be turned into the program's view again.
struct Preedit {
  std::string text;
  std::vector<ime::IbusAttribute> attributes;
  int cursor = 0;
  bool visible = false;
} preedit;

struct Table {
  std::vector<std::string> candidates;
  int cursor = 0;
  bool cursorVisible = false;
  bool visible = false;
  std::string auxiliaryText;
} table;

void SendPreedit() {
  static const std::vector<ime::IbusAttribute> kNone;
  ReportComposition(preedit.visible
                        ? ime::FromIbusPreedit(preedit.text, preedit.attributes, preedit.cursor)
                        : ime::FromIbusPreedit("", kNone, 0));
}

void SendTable() {
  ReportCandidates(table.visible
                       ? ime::FromIbusLookupTable(table.candidates, table.cursor,
                                                  table.cursorVisible, table.auxiliaryText)
                       : ime::CandidatePage{});
}

void OnCommit(IBusInputContext*, IBusText* text, gpointer) {
  ReportCommit(ibus_text_get_text(text));
}

void OnUpdatePreedit(IBusInputContext*, IBusText* text, guint cursor, gboolean visible, gpointer) {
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
  table.auxiliaryText = ibus_text_get_text(text);
  SendTable();
}

void ReportProperty(IBusProperty* property) {
  const char* key = ibus_property_get_key(property);
  IBusText* symbol = ibus_property_get_symbol(property);
  std::string_view keyView = key != nullptr ? key : "";
  if (keyView != "InputMode" && ibus_property_get_state(property) != PROP_STATE_CHECKED) return;
  ReportMode(ime::FromIbusProperty(keyView, symbol != nullptr ? ibus_text_get_text(symbol) : ""));
}

// A new engine registers its properties: one without an input mode is a plain keyboard.
void OnRegisterProperties(IBusInputContext*, IBusPropList* properties, gpointer) {
  for (guint i = 0; IBusProperty* property = ibus_prop_list_get(properties, i); ++i) {
    const char* key = ibus_property_get_key(property);
    if (key != nullptr && std::string_view(key) == "InputMode") {
      ReportProperty(property);
      return;
    }
  }
  ReportMode({.known = true, .open = false});
}

void OnUpdateProperty(IBusInputContext*, IBusProperty* property, gpointer) {
  const char* key = ibus_property_get_key(property);
  if (key != nullptr && std::string_view(key).substr(0, 9) == "InputMode") ReportProperty(property);
}

void OnForwardKey(IBusInputContext*, guint keysym, guint, guint state, gpointer) {
  if (!(state & IBUS_RELEASE_MASK)) ReportKeyTyped(keysym, state);
}

void OnDisconnected(IBusBus*, gpointer) {
  ReportDisconnected();
}

void OnKeyAnswered(GObject* source, GAsyncResult* result, gpointer serial) {
  GError* error = nullptr;
  gboolean handled =
      ibus_input_context_process_key_event_async_finish(IBUS_INPUT_CONTEXT(source), result, &error);
  if (error != nullptr) g_error_free(error);
  KeyAnswered(GPOINTER_TO_INT(serial), handled != 0);
}

bool OpenIbus() {
  ibus_init();
  // No address: no daemon for this display, and nothing to wait for.
  if (ibus_get_address() == nullptr) return false;
  bus = ibus_bus_new();
  if (bus == nullptr || !ibus_bus_is_connected(bus)) {
    if (bus != nullptr) g_object_unref(bus);
    bus = nullptr;
    return false;
  }
  context = ibus_bus_create_input_context(bus, "tokinura");
  if (context == nullptr) {
    g_object_unref(bus);
    bus = nullptr;
    return false;
  }
  g_signal_connect(bus, "disconnected", G_CALLBACK(OnDisconnected), nullptr);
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
  return true;
}

void CloseIbus() {
  if (context != nullptr) {
    g_signal_handlers_disconnect_by_data(context, nullptr);
    ibus_proxy_destroy(IBUS_PROXY(context));
    g_object_unref(context);
  }
  if (bus != nullptr) {
    g_signal_handlers_disconnect_by_data(bus, nullptr);
    g_object_unref(bus);
  }
  context = nullptr;
  bus = nullptr;
  preedit = {};
  table = {};
}

void SetIbusFocus(bool focused) {
  if (focused)
    ibus_input_context_focus_in(context);
  else
    ibus_input_context_focus_out(context);
}

void ResetIbus() {
  ibus_input_context_reset(context);
}

void SetIbusCursorRect(int x, int y, int width, int height) {
  ibus_input_context_set_cursor_location(context, x, y, width, height);
}

void ActivateIbusProperty(const char* name) {
  ibus_input_context_property_activate(context, name, PROP_STATE_CHECKED);
}

void ProcessIbusKey(const Key& key, int serial) {
  // IBus counts keycodes from the evdev code, 8 below X's.
  guint32 state = key.state | (key.release ? IBUS_RELEASE_MASK : 0);
  ibus_input_context_process_key_event_async(context, key.keysym, key.keycode - 8, state,
                                             kKeyTimeoutMs, nullptr, OnKeyAnswered,
                                             GINT_TO_POINTER(serial));
}

}  // namespace

const Framework& IbusFramework() {
  static const Framework kIbus{"IBus",
                               OpenIbus,
                               CloseIbus,
                               SetIbusFocus,
                               ResetIbus,
                               SetIbusCursorRect,
                               ActivateIbusProperty,
                               ProcessIbusKey};
  return kIbus;
}

}  // namespace platform::input_context
