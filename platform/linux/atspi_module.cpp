// The accessibility module: the program's objects on the desktop's accessibility bus, in the
// bus's own D-Bus interfaces, through GDBus. Everything runs in a main context of its own that
// the program's pump runs; GDBus's own thread only moves the messages.
// Uses: GIO's GDBus, the Accessible, Application, Component, Text, Action, Value and Cache
// interfaces of the accessibility bus.
// Cannot: serve a desktop whose accessibility bus cannot be reached: the program runs without.
#include <gio/gio.h>

#include <string>
#include <vector>

#include "platform/linux/accessibility_module.h"

namespace platform::accessibility {
namespace {

// Each object's path is this prefix plus one name: root, frame, a decimal index, or entryN for the
// open entry. The subtree is registered here, so NodeOf sees just that last name and PathOf has to
// build names that NodeOf reads back.
constexpr char kPrefix[] = "/org/a11y/atspi/accessible";
constexpr char kRootPath[] = "/org/a11y/atspi/accessible/root";
// Stands for "no object" in replies that must still hold a valid path, paired with the program's
// own bus name.
constexpr char kNullPath[] = "/org/a11y/atspi/null";
constexpr char kEventObject[] = "org.a11y.atspi.Event.Object";

// Roles and states as the bus numbers them.
constexpr guint32 kRoleApplication = 75;
constexpr guint32 kRoleFrame = 23;
constexpr guint32 kRolePushButton = 43;
constexpr guint32 kRoleText = 61;
constexpr guint32 kRoleEntry = 79;
// These are bit positions, not masks. States packs them into two 32-bit words, so a value must
// stay below 64.
enum State : guint32 {
  kActive = 1,
  kEditable = 7,
  kEnabled = 8,
  kFocusable = 11,
  kFocused = 12,
  kSensitive = 24,
  kShowing = 25,
  kSingleLine = 26,
  kVisible = 30,
  kReadOnly = 43,
};

// Parsed once, by the first Start. GDBus checks an incoming call's arguments against these
// signatures before MethodCall runs, so the format strings given to g_variant_get and the shape of
// each reply must change together with this text.
constexpr char kInterfaces[] = R"xml(<node>
<interface name="org.a11y.atspi.Accessible">
 <property name="Name" type="s" access="read"/>
 <property name="Description" type="s" access="read"/>
 <property name="Parent" type="(so)" access="read"/>
 <property name="ChildCount" type="i" access="read"/>
 <property name="Locale" type="s" access="read"/>
 <property name="AccessibleId" type="s" access="read"/>
 <property name="HelpText" type="s" access="read"/>
 <method name="GetChildAtIndex"><arg direction="in" type="i"/><arg direction="out" type="(so)"/></method>
 <method name="GetChildren"><arg direction="out" type="a(so)"/></method>
 <method name="GetIndexInParent"><arg direction="out" type="i"/></method>
 <method name="GetRelationSet"><arg direction="out" type="a(ua(so))"/></method>
 <method name="GetRole"><arg direction="out" type="u"/></method>
 <method name="GetRoleName"><arg direction="out" type="s"/></method>
 <method name="GetLocalizedRoleName"><arg direction="out" type="s"/></method>
 <method name="GetState"><arg direction="out" type="au"/></method>
 <method name="GetAttributes"><arg direction="out" type="a{ss}"/></method>
 <method name="GetApplication"><arg direction="out" type="(so)"/></method>
 <method name="GetInterfaces"><arg direction="out" type="as"/></method>
</interface>
<interface name="org.a11y.atspi.Application">
 <property name="ToolkitName" type="s" access="read"/>
 <property name="Version" type="s" access="read"/>
 <property name="AtspiVersion" type="s" access="read"/>
 <property name="Id" type="i" access="readwrite"/>
 <method name="GetLocale"><arg direction="in" type="u"/><arg direction="out" type="s"/></method>
 <method name="GetApplicationBusAddress"><arg direction="out" type="s"/></method>
</interface>
<interface name="org.a11y.atspi.Component">
 <method name="Contains"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="b"/></method>
 <method name="GetAccessibleAtPoint"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="(so)"/></method>
 <method name="GetExtents"><arg direction="in" type="u"/><arg direction="out" type="(iiii)"/></method>
 <method name="GetPosition"><arg direction="in" type="u"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
 <method name="GetSize"><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
 <method name="GetLayer"><arg direction="out" type="u"/></method>
 <method name="GetMDIZOrder"><arg direction="out" type="n"/></method>
 <method name="GrabFocus"><arg direction="out" type="b"/></method>
 <method name="GetAlpha"><arg direction="out" type="d"/></method>
</interface>
<interface name="org.a11y.atspi.Text">
 <property name="CharacterCount" type="i" access="read"/>
 <property name="CaretOffset" type="i" access="read"/>
 <method name="GetText"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="out" type="s"/></method>
 <method name="SetCaretOffset"><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
 <method name="GetTextBeforeOffset"><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="s"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
 <method name="GetTextAtOffset"><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="s"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
 <method name="GetTextAfterOffset"><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="s"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
 <method name="GetStringAtOffset"><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="s"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
 <method name="GetCharacterAtOffset"><arg direction="in" type="i"/><arg direction="out" type="i"/></method>
 <method name="GetAttributeValue"><arg direction="in" type="i"/><arg direction="in" type="s"/><arg direction="out" type="s"/></method>
 <method name="GetAttributes"><arg direction="in" type="i"/><arg direction="out" type="a{ss}"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
 <method name="GetAttributeRun"><arg direction="in" type="i"/><arg direction="in" type="b"/><arg direction="out" type="a{ss}"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
 <method name="GetDefaultAttributes"><arg direction="out" type="a{ss}"/></method>
 <method name="GetDefaultAttributeSet"><arg direction="out" type="a{ss}"/></method>
 <method name="GetCharacterExtents"><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="i"/><arg direction="out" type="i"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
 <method name="GetRangeExtents"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="i"/><arg direction="out" type="i"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
 <method name="GetOffsetAtPoint"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="i"/></method>
 <method name="GetNSelections"><arg direction="out" type="i"/></method>
 <method name="GetSelection"><arg direction="in" type="i"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
</interface>
<interface name="org.a11y.atspi.Action">
 <property name="NActions" type="i" access="read"/>
 <method name="GetDescription"><arg direction="in" type="i"/><arg direction="out" type="s"/></method>
 <method name="GetName"><arg direction="in" type="i"/><arg direction="out" type="s"/></method>
 <method name="GetLocalizedName"><arg direction="in" type="i"/><arg direction="out" type="s"/></method>
 <method name="GetKeyBinding"><arg direction="in" type="i"/><arg direction="out" type="s"/></method>
 <method name="GetActions"><arg direction="out" type="a(sss)"/></method>
 <method name="DoAction"><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
</interface>
<interface name="org.a11y.atspi.Value">
 <property name="MinimumValue" type="d" access="read"/>
 <property name="MaximumValue" type="d" access="read"/>
 <property name="MinimumIncrement" type="d" access="read"/>
 <property name="CurrentValue" type="d" access="read"/>
 <property name="Text" type="s" access="read"/>
</interface>
<interface name="org.a11y.atspi.Cache">
 <method name="GetItems"><arg direction="out" type="a((so)(so)(so)iiassusau)"/></method>
</interface>
</node>)xml";

// Set by tokinura_accessibility. The functions below use it without a null check, so that call has
// to come before anything in the module's table.
const AccessibilityHost* host = nullptr;

// The state shared by the connection steps, the object handlers and the event senders. Start fills
// it step by step and Stop takes it back, except for the context, the parsed interfaces, the entry
// serial and the application id, which outlive a stop.
struct Bridge {
  // Made by the first Start and kept, so that callbacks still due after a Stop can be delivered by
  // a later Pump.
  GMainContext* context = nullptr;
  GDBusNodeInfo* info = nullptr;
  GCancellable* cancellable = nullptr;  // of the attempt under way
  GDBusConnection* session = nullptr;
  GDBusConnection* bus = nullptr;
  // This id and the next two are 0 while nothing is registered; Stop tests them before undoing a
  // registration.
  guint subtree = 0;
  guint cache = 0;
  guint closedHandler = 0;
  // Set once the registry has answered Embed. AnnounceActivation stays silent until then.
  bool embedded = false;
  int announcedActive = -1;  // the window's activation as last announced: 1, 0, or -1 none yet
  std::string desktopName;   // the registry's desktop, our root's parent, once embedded
  std::string desktopPath = kNullPath;
  int applicationId = 0;
  guint attempt = 0;               // each start is an attempt; replies to an older one are dropped
  int entrySerial = 0;             // names each entry opened, so that an old one is stale
  std::vector<std::string> shown;  // each object's text as last announced
} bridge;

// The objects: the application, its frame, the program's objects by index.
constexpr int kRoot = -2;
// The special nodes are negative, so that a node of 0 or more is directly an index into the host's
// objects; many tests below are just node >= 0.
constexpr int kFrame = -1;
constexpr int kNone = -3;

// Turns the last part of a path into a node, or kNone. It is asked again for each introspection
// and dispatch, so a path is judged by what the host shows at that moment.
int NodeOf(const char* node) {
  if (node == nullptr) return kNone;
  std::string name = node;
  if (name == "root") return kRoot;
  if (name == "frame") return kFrame;
  int entry = host->entryIndex();
  // An entry's name holds only while an entry is open and the serial is the current one. With
  // serial 3, "entry3" gives the entry's index and "entry2" gives kNone, so a reference kept from
  // an earlier entry cannot reach the new one.
  if (name.rfind("entry", 0) == 0)
    return entry >= 0 && name == "entry" + std::to_string(bridge.entrySerial) ? entry : kNone;
  // The objects are few: a longer number names none of them.
  if (name.empty() || name.size() > 3 || name.find_first_not_of("0123456789") != std::string::npos)
    return kNone;
  // At most three digits get here, so stoi can neither throw nor overflow.
  int index = std::stoi(name);
  // The object being edited is not found under its plain number: while it is the entry, its entry
  // name is the only one that leads to it.
  return index >= 0 && index < host->objectCount() && index != entry ? index : kNone;
}

// The reverse of NodeOf. With the entry at index 4 and serial 2, node 4 gives ".../entry2", and
// ".../4" again once the entry is closed. kNone has no path, so callers must sort it out first.
std::string PathOf(int node) {
  if (node == kRoot) return kRootPath;
  if (node == kFrame) return std::string(kPrefix) + "/frame";
  if (node == host->entryIndex())
    return std::string(kPrefix) + "/entry" + std::to_string(bridge.entrySerial);
  return std::string(kPrefix) + "/" + std::to_string(node);
}

// A node travels with a call as its user data.
gpointer DataOfNode(int node) {
  // The shift keeps the negative nodes positive and no node a null pointer: kNone travels as 13,
  // the frame as 15, object 0 as 16. NodeFromData takes the same 16 off.
  return GINT_TO_POINTER(node + 16);
}
int NodeFromData(gpointer data) {
  return GPOINTER_TO_INT(data) - 16;
}

// Gives "" instead of null when there is no connection or name yet, because the result goes into a
// GVariant string, which may not be null.
const char* UniqueName() {
  const char* name = bridge.bus != nullptr ? g_dbus_connection_get_unique_name(bridge.bus) : "";
  return name != nullptr ? name : "";
}

// The bus's way to name an object: the connection's unique name and the path. The result is
// floating, so the container or reply it is put into takes it over.
GVariant* Reference(int node) {
  return g_variant_new("(so)", UniqueName(), PathOf(node).c_str());
}

// The tree has three levels: root, frame, objects. The root's own parent is the registry's
// desktop, which GetProperty answers before it would come here.
int ParentOf(int node) {
  return node == kFrame ? kRoot : kFrame;
}

int ChildCount(int node) {
  if (node == kRoot) return 1;
  if (node == kFrame) return host->objectCount();
  return 0;
}

// Under the frame a child's position is its node number. An index out of range gives kNone, which
// callers turn into the null path.
int ChildAt(int node, int index) {
  if (node == kRoot) return index == 0 ? kFrame : kNone;
  if (node == kFrame && index >= 0 && index < host->objectCount()) return index;
  return kNone;
}

// Null for the root and the frame, which the host has no object for. Code that uses the result
// without a test must know that node is 0 or more.
const accessible::Object* ObjectOf(int node) {
  return node >= 0 ? host->objectAt(node) : nullptr;
}

std::string NameOf(int node) {
  if (node == kRoot) return "tokinura";
  if (node == kFrame) return host->caption;
  const accessible::Object* object = ObjectOf(node);
  return object != nullptr ? object->name : "";
}

// Must not be given kNone: past the two tests the node is taken to be one of the host's objects
// and is dereferenced.
guint32 RoleOf(int node) {
  if (node == kRoot) return kRoleApplication;
  if (node == kFrame) return kRoleFrame;
  switch (ObjectOf(node)->role) {
    case accessible::kButton:
      return kRolePushButton;
    case accessible::kEntry:
      return kRoleEntry;
    // Everything that is neither a button nor an entry is told as text, including values, which
    // differ by their read-only state and the Value interface.
    default:
      return kRoleText;
  }
}

const char* RoleName(guint32 role) {
  switch (role) {
    case kRoleApplication:
      return "application";
    case kRoleFrame:
      return "frame";
    case kRolePushButton:
      return "push button";
    case kRoleEntry:
      return "entry";
    default:
      return "text";
  }
}

// Collects the states as numbers and then packs them into bits. While the window is active exactly
// one node has kFocused: the open entry, or the frame when there is none. The root has no states,
// so both its words are 0.
GVariant* States(int node) {
  std::vector<guint32> states;
  if (node != kRoot) states = {kEnabled, kSensitive, kShowing, kVisible};
  int entry = host->entryIndex();
  const bool active = host->windowActive();
  if (node == kFrame) {
    if (active) states.push_back(kActive);
    states.push_back(kFocusable);
    if (entry < 0 && active) states.push_back(kFocused);
  } else if (node >= 0) {
    states.push_back(kSingleLine);
    if (ObjectOf(node)->role == accessible::kValue) states.push_back(kReadOnly);
    if (node == entry) {
      states.push_back(kEditable);
      states.push_back(kFocusable);
      if (active) states.push_back(kFocused);
    }
  }
  guint32 words[2] = {0, 0};
  // The word is state / 32 and the bit state % 32: kVisible, 30, is bit 30 of the first word;
  // kReadOnly, 43, is bit 11 of the second.
  for (guint32 state : states) words[state / 32] |= 1u << (state % 32);
  return g_variant_new("(@au)",
                       g_variant_new_fixed_array(G_VARIANT_TYPE_UINT32, words, 2, sizeof words[0]));
}

// What a node says it offers. Introspect decides what is really served, so a change here needs the
// same change there.
GVariant* InterfacesOf(int node) {
  GVariantBuilder names;
  g_variant_builder_init(&names, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&names, "s", "org.a11y.atspi.Accessible");
  if (node == kRoot) g_variant_builder_add(&names, "s", "org.a11y.atspi.Application");
  if (node != kRoot) g_variant_builder_add(&names, "s", "org.a11y.atspi.Component");
  if (node >= 0) {
    bool button = ObjectOf(node)->role == accessible::kButton;
    // A button has an action and no text; any other object has text. A value has both Text and
    // Value.
    g_variant_builder_add(&names, "s", button ? "org.a11y.atspi.Action" : "org.a11y.atspi.Text");
    if (ObjectOf(node)->role == accessible::kValue)
      g_variant_builder_add(&names, "s", "org.a11y.atspi.Value");
  }
  return g_variant_new("(as)", &names);
}

// Bounds in the coordinates asked for: the screen's (0) or the window's (1 and 2).
void Extents(int node, guint32 coordinates, int* x, int* y, int* width, int* height) {
  int windowX = 0;
  int windowY = 0;
  int scale = 1;
  host->windowPlace(&windowX, &windowY, &scale);
  const accessible::Object* object = ObjectOf(node);
  // The host's objects are in unscaled units. At scale 2 an object at x 10, 100 wide, gives 20 and
  // 200; with the window at x 300, the screen's x is then 320, as the window's place is added
  // without scaling.
  if (object != nullptr) {
    *x = object->x * scale;
    *y = object->y * scale;
    *width = object->width * scale;
    *height = object->height * scale;
  } else {
    // The frame holds the picture, 640 by 480.
    *x = 0;
    *y = 0;
    *width = 640 * scale;
    *height = 480 * scale;
  }
  // Any number other than 0 leaves the bounds relative to the window, so an unknown coordinate
  // system is answered like the window's.
  if (coordinates == 0) {
    *x += windowX;
    *y += windowY;
  }
}

std::string TextOf(int node) {
  const accessible::Object* object = ObjectOf(node);
  return object != nullptr ? object->text : "";
}

// Counts Unicode characters, not bytes, as the bus's text offsets do: "押す" is 2 characters and 6
// bytes of UTF-8.
int Characters(const std::string& text) {
  return static_cast<int>(g_utf8_strlen(text.c_str(), -1));
}

// Characters [start, end) of a text, with the range kept inside it.
std::string Slice(const std::string& text, int start, int end) {
  int length = Characters(text);
  // A negative end means the end of the text. The end is settled first, since the start is then
  // held between 0 and it: of a three-character text, 5 to -1 becomes 3 to 3, and 2 to 1 becomes 1
  // to 1, both empty.
  if (end < 0 || end > length) end = length;
  start = CLAMP(start, 0, end);
  // Character offsets are turned into byte positions here, so a slice cannot cut through a
  // character.
  const char* from = g_utf8_offset_to_pointer(text.c_str(), start);
  const char* to = g_utf8_offset_to_pointer(text.c_str(), end);
  return std::string(from, static_cast<size_t>(to - from));
}

// A single line: a character at a time, or the whole line for any larger unit.
GVariant* TextAround(const std::string& text, int offset, guint32 unit, int shift) {
  int length = Characters(text);
  // Unit 0 is a single character, and shift picks the one before (-1), at (0) or after (1) the
  // offset. For "abc" with offset 2 and shift -1 the reply is "b", 1, 2. A position outside the
  // text gives an empty string and 0, 0.
  if (unit == 0) {
    int at = offset + shift;
    if (at < 0 || at >= length) return g_variant_new("(sii)", "", 0, 0);
    return g_variant_new("(sii)", Slice(text, at, at + 1).c_str(), at, at + 1);
  }
  // The text is one line, so nothing lies before or after it; for the line itself the offset does
  // not matter.
  if (shift != 0) return g_variant_new("(sii)", "", 0, 0);
  return g_variant_new("(sii)", text.c_str(), 0, length);
}

// An array without elements cannot tell its own type, so the element type has to be given.
GVariant* EmptyAttributes() {
  return g_variant_new_array(G_VARIANT_TYPE("{ss}"), nullptr, 0);
}

// Sends one event signal from a node's path to everyone listening on the bus. It takes over data,
// which callers pass floating. It asks only for a connection, not for the registry's answer, so
// events can go out before the program is embedded.
void Emit(int node, const char* interface, const char* member, const char* detail, int detail1,
          int detail2, GVariant* data) {
  if (bridge.bus == nullptr) {
    // Nothing will consume the floating value here, so it is sunk and released; without this each
    // event raised while off the bus would leak its value.
    g_variant_unref(g_variant_ref_sink(data));
    return;
  }
  g_dbus_connection_emit_signal(
      bridge.bus, nullptr, PathOf(node).c_str(), interface, member,
      g_variant_new("(siiv@a{sv})", detail, detail1, detail2, data,
                    g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)),
      nullptr);
}

// Gaining the focus is told twice, as a state change and as a Focus event; losing it is a state
// change alone.
void EmitFocus(int node, bool focused) {
  Emit(node, kEventObject, "StateChanged", "focused", focused ? 1 : 0, 0, g_variant_new_int32(0));
  if (focused) Emit(node, "org.a11y.atspi.Event.Focus", "Focus", "", 0, 0, g_variant_new_int32(0));
}

// Tells a change as the whole old text deleted and the whole new one inserted, with no search for
// the part that differs: "12" becoming "13" sends delete 0, 2, "12" and then insert 0, 2, "13".
// The old text comes from bridge.shown, as the host holds only the new one. The node must be an
// object's index.
void EmitTextChange(int node) {
  auto index = static_cast<size_t>(node);
  // The list grows on demand and Stop empties it, so an object's first change on a connection
  // finds an empty old text and sends only the insertion.
  if (bridge.shown.size() <= index) bridge.shown.resize(index + 1);
  std::string& before = bridge.shown[index];
  std::string now = TextOf(node);
  if (!before.empty())
    Emit(node, kEventObject, "TextChanged", "delete", 0, Characters(before),
         g_variant_new_string(before.c_str()));
  if (!now.empty())
    Emit(node, kEventObject, "TextChanged", "insert", 0, Characters(now),
         g_variant_new_string(now.c_str()));
  // Remembered even when Emit had no bus to send to.
  before = now;
  // A value's change is also sent as a number, read the same way as CurrentValue in GetProperty:
  // with a dot whatever the locale, and 0 when the text does not start with a number.
  if (ObjectOf(node)->role == accessible::kValue)
    Emit(node, kEventObject, "PropertyChange", "accessible-value", 0, 0,
         g_variant_new_double(g_ascii_strtod(now.c_str(), nullptr)));
}

// Answers the calls to all nodes and to the cache object. The node comes from Dispatch as user
// data; the interface and method choose a branch, which fills reply. A branch that leaves it null
// ends in the error at the bottom, so each invocation is answered once.
void MethodCall(GDBusConnection*, const char*, const char*, const char* interface,
                const char* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                gpointer userData) {
  const int node = NodeFromData(userData);
  if (node == kNone) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.a11y.atspi.Error.Stale",
                                               "This object is gone");
    return;
  }
  std::string name = method;
  std::string in = interface;
  GVariant* reply = nullptr;
  if (in == "org.a11y.atspi.Accessible") {
    if (name == "GetChildAtIndex") {
      int index = 0;
      g_variant_get(parameters, "(i)", &index);
      int child = ChildAt(node, index);
      // The method's single result is itself a pair, hence the outer parentheses round (so). A
      // child that does not exist is answered with the null path, not with an error.
      reply =
          g_variant_new("(@(so))", child == kNone ? g_variant_new("(so)", UniqueName(), kNullPath)
                                                  : Reference(child));
    } else if (name == "GetChildren") {
      GVariantBuilder children;
      g_variant_builder_init(&children, G_VARIANT_TYPE("a(so)"));
      for (int i = 0; i < ChildCount(node); ++i)
        g_variant_builder_add_value(&children, Reference(ChildAt(node, i)));
      reply = g_variant_new("(a(so))", &children);
    } else if (name == "GetIndexInParent") {
      // An object's node number is its place under the frame. The frame is the root's only child,
      // so 0, and the root gives -1.
      reply = g_variant_new("(i)", node == kRoot ? -1 : node == kFrame ? 0 : node);
    } else if (name == "GetRelationSet") {
      reply = g_variant_new("(@a(ua(so)))",
                            g_variant_new_array(G_VARIANT_TYPE("(ua(so))"), nullptr, 0));
    } else if (name == "GetRole") {
      reply = g_variant_new("(u)", RoleOf(node));
    } else if (name == "GetRoleName" || name == "GetLocalizedRoleName") {
      reply = g_variant_new("(s)", RoleName(RoleOf(node)));
    } else if (name == "GetState") {
      reply = States(node);
    } else if (name == "GetAttributes") {
      reply = g_variant_new("(@a{ss})", EmptyAttributes());
    } else if (name == "GetApplication") {
      reply = g_variant_new("(@(so))", Reference(kRoot));
    } else if (name == "GetInterfaces") {
      reply = InterfacesOf(node);
    }
  } else if (in == "org.a11y.atspi.Application") {
    if (name == "GetLocale") reply = g_variant_new("(s)", "ja_JP.UTF-8");
    if (name == "GetApplicationBusAddress") reply = g_variant_new("(s)", "");
  } else if (in == "org.a11y.atspi.Component") {
    int x = 0, y = 0, width = 0, height = 0;
    guint32 coordinates = 0;
    if (name == "GetExtents") {
      g_variant_get(parameters, "(u)", &coordinates);
      Extents(node, coordinates, &x, &y, &width, &height);
      reply = g_variant_new("((iiii))", x, y, width, height);
    } else if (name == "GetPosition") {
      g_variant_get(parameters, "(u)", &coordinates);
      Extents(node, coordinates, &x, &y, &width, &height);
      reply = g_variant_new("(ii)", x, y);
    } else if (name == "GetSize") {
      // Only the size is used, and it is the same in either coordinate system.
      Extents(node, 1, &x, &y, &width, &height);
      reply = g_variant_new("(ii)", width, height);
    } else if (name == "Contains" || name == "GetAccessibleAtPoint") {
      int px = 0, py = 0;
      g_variant_get(parameters, "(iiu)", &px, &py, &coordinates);
      // The right and bottom edges are outside: bounds starting at 20 and 200 wide hold 20 to 219.
      // The lambda writes to the x, y, width and height shared by this branch, so they hold the
      // last node tried.
      auto inside = [&](int n) {
        Extents(n, coordinates, &x, &y, &width, &height);
        return px >= x && py >= y && px < x + width && py < y + height;
      };
      if (name == "Contains") {
        reply = g_variant_new("(b)", inside(node));
      } else {
        int found = kNone;
        // Goes from the last child to the first, so where bounds overlap the higher index wins.
        // Only direct children are tried: asked of the root, it finds the frame and not an object
        // in it.
        for (int i = ChildCount(node) - 1; i >= 0 && found == kNone; --i)
          if (inside(ChildAt(node, i))) found = ChildAt(node, i);
        reply =
            g_variant_new("(@(so))", found == kNone ? g_variant_new("(so)", UniqueName(), kNullPath)
                                                    : Reference(found));
      }
    } else if (name == "GetLayer") {
      reply = g_variant_new("(u)", node == kFrame ? 7u : 3u);  // window, widget
    } else if (name == "GetMDIZOrder") {
      reply = g_variant_new("(n)", static_cast<gint16>(0));
    } else if (name == "GrabFocus") {
      // The call moves no focus; it only compares the node with the host's entry index.
      reply = g_variant_new("(b)", node == host->entryIndex());
    } else if (name == "GetAlpha") {
      reply = g_variant_new("(d)", 1.0);
    }
  } else if (in == "org.a11y.atspi.Text") {
    std::string text = TextOf(node);
    // In characters, as are the offsets in this branch.
    int length = Characters(text);
    int offset = 0;
    int end = 0;
    guint32 unit = 0;
    if (name == "GetText") {
      g_variant_get(parameters, "(ii)", &offset, &end);
      reply = g_variant_new("(s)", Slice(text, offset, end).c_str());
    } else if (name == "SetCaretOffset") {
      // Refused: the caret is not moved from the bus.
      reply = g_variant_new("(b)", FALSE);
    } else if (name == "GetTextAtOffset" || name == "GetStringAtOffset" ||
               name == "GetTextBeforeOffset" || name == "GetTextAfterOffset") {
      g_variant_get(parameters, "(iu)", &offset, &unit);
      // GetTextAtOffset and GetStringAtOffset share the shift of 0 and so give the same reply for
      // the same numbers.
      int shift = name == "GetTextBeforeOffset" ? -1 : name == "GetTextAfterOffset" ? 1 : 0;
      reply = TextAround(text, offset, unit, shift);
    } else if (name == "GetCharacterAtOffset") {
      g_variant_get(parameters, "(i)", &offset);
      // The character's code point, or 0 for an offset outside the text. The bounds are tested
      // first because the pointer arithmetic would otherwise run past the string.
      gunichar c = offset >= 0 && offset < length
                       ? g_utf8_get_char(g_utf8_offset_to_pointer(text.c_str(), offset))
                       : 0;
      reply = g_variant_new("(i)", static_cast<gint32>(c));
    } else if (name == "GetAttributeValue") {
      reply = g_variant_new("(s)", "");
    } else if (name == "GetAttributes" || name == "GetAttributeRun") {
      // One run without attributes covers the whole text, whatever offset was asked about.
      reply = g_variant_new("(@a{ss}ii)", EmptyAttributes(), 0, length);
    } else if (name == "GetDefaultAttributes" || name == "GetDefaultAttributeSet") {
      reply = g_variant_new("(@a{ss})", EmptyAttributes());
    } else if (name == "GetCharacterExtents" || name == "GetRangeExtents") {
      int x = 0, y = 0, width = 0, height = 0;
      guint32 coordinates = 0;
      if (name == "GetCharacterExtents") {
        g_variant_get(parameters, "(iu)", &offset, &coordinates);
        // One character is the range from its offset to the next, so both methods share the
        // arithmetic below.
        end = offset + 1;
      } else {
        g_variant_get(parameters, "(iiu)", &offset, &end, &coordinates);
      }
      Extents(node, coordinates, &x, &y, &width, &height);
      // Half-width characters of half the line's height, from the value's left edge.
      int cell = height / 2;
      offset = CLAMP(offset, 0, length);
      end = CLAMP(end, offset, length);
      reply = g_variant_new("(iiii)", x + offset * cell, y, (end - offset) * cell, height);
    } else if (name == "GetOffsetAtPoint") {
      reply = g_variant_new("(i)", -1);
    } else if (name == "GetNSelections") {
      reply = g_variant_new("(i)", 0);
    } else if (name == "GetSelection") {
      reply = g_variant_new("(ii)", 0, 0);
    }
  } else if (in == "org.a11y.atspi.Action") {
    int index = 0;
    // GetActions is the one method of this interface without an argument, so it is settled before
    // the index is read from the parameters.
    if (name == "GetActions") {
      reply = g_variant_new_parsed("([('click', '', '')],)");
    } else {
      g_variant_get(parameters, "(i)", &index);
      // The only action has index 0; for another index the host is not asked at all. The host's 0
      // counts as success.
      if (name == "DoAction")
        reply = g_variant_new("(b)", index == 0 && host->requestAction(node) == 0);
      else if (name == "GetName")
        reply = g_variant_new("(s)", index == 0 ? "click" : "");
      else if (name == "GetLocalizedName")
        reply = g_variant_new("(s)", index == 0 ? "押す" : "");
      else
        reply = g_variant_new("(s)", "");
    }
  } else if (in == "org.a11y.atspi.Cache" && name == "GetItems") {
    // An empty list of the declared type: no object is described ahead through the cache, so a
    // client has to ask the objects themselves.
    reply =
        g_variant_new("(@a((so)(so)(so)iiassusau))",
                      g_variant_new_array(G_VARIANT_TYPE("((so)(so)(so)iiassusau)"), nullptr, 0));
  }
  // Reached by any method that its branch does not know, so one added to kInterfaces and not
  // handled above gives this error and does not leave the caller waiting.
  if (reply == nullptr) {
    g_dbus_method_invocation_return_dbus_error(
        invocation, "org.freedesktop.DBus.Error.UnknownMethod", "Not offered here");
    return;
  }
  // Consumes both the floating reply and the invocation; neither may be used after this.
  g_dbus_method_invocation_return_value(invocation, reply);
}

// Answers property reads for the same nodes as MethodCall. A floating value is handed over to
// GDBus; when null is returned, the error must be set, as the last lines do.
GVariant* GetProperty(GDBusConnection*, const char*, const char*, const char* interface,
                      const char* property, GError** error, gpointer userData) {
  const int node = NodeFromData(userData);
  std::string name = property;
  std::string in = interface;
  if (node != kNone) {
    if (in == "org.a11y.atspi.Accessible") {
      if (name == "Name") return g_variant_new_string(NameOf(node).c_str());
      if (name == "Parent") {
        // The desktop's name and path come from the registry's reply to Embed. Until then the name
        // is empty and the path is kNullPath, since an empty string would not be a valid object
        // path.
        if (node == kRoot)
          return g_variant_new("(so)", bridge.desktopName.c_str(), bridge.desktopPath.c_str());
        return Reference(ParentOf(node));
      }
      if (name == "ChildCount") return g_variant_new_int32(ChildCount(node));
      if (name == "Locale") return g_variant_new_string("ja_JP.UTF-8");
      // Description, AccessibleId and HelpText end here, as properties that exist but say nothing.
      return g_variant_new_string("");
    }
    if (in == "org.a11y.atspi.Application") {
      if (name == "ToolkitName") return g_variant_new_string("tokinura");
      if (name == "Version") return g_variant_new_string("1");
      if (name == "AtspiVersion") return g_variant_new_string("2.1");
      // The number last written through SetProperty, 0 before the first write. Stop does not reset
      // it.
      if (name == "Id") return g_variant_new_int32(bridge.applicationId);
    }
    if (in == "org.a11y.atspi.Text") {
      const accessible::Object* object = ObjectOf(node);
      if (name == "CharacterCount") return g_variant_new_int32(Characters(TextOf(node)));
      // Only the open entry has a caret to tell; other objects answer 0.
      if (name == "CaretOffset")
        return g_variant_new_int32(object != nullptr && node == host->entryIndex() ? object->caret
                                                                                   : 0);
    }
    if (in == "org.a11y.atspi.Action" && name == "NActions") return g_variant_new_int32(1);
    // A value's number, within the range of the program's numbers; 0 before it is shown.
    if (in == "org.a11y.atspi.Value") {
      if (name == "MinimumValue") return g_variant_new_double(-2147483648.0);
      if (name == "MaximumValue") return g_variant_new_double(2147483647.0);
      if (name == "MinimumIncrement") return g_variant_new_double(1.0);
      // The text is parsed as in EmitTextChange, so the number read here and the one sent with an
      // event agree for the same text.
      if (name == "CurrentValue")
        return g_variant_new_double(g_ascii_strtod(TextOf(node).c_str(), nullptr));
      if (name == "Text") return g_variant_new_string(TextOf(node).c_str());
    }
  }
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", property);
  return nullptr;
}

// Id is the one property declared writable. GDBus has compared the value's type with the declared
// "i" by now, so it can be read as an int32 directly.
gboolean SetProperty(GDBusConnection*, const char*, const char*, const char* interface,
                     const char* property, GVariant* value, GError** error, gpointer) {
  if (g_strcmp0(interface, "org.a11y.atspi.Application") == 0 && g_strcmp0(property, "Id") == 0) {
    bridge.applicationId = g_variant_get_int32(value);
    return TRUE;
  }
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_PROPERTY_READ_ONLY, "%s is read-only", property);
  return FALSE;
}

const GDBusInterfaceVTable kVTable = {MethodCall, GetProperty, SetProperty, {}};

// The subtree under the accessible prefix: each call carries the node it is for.
char** Enumerate(GDBusConnection*, const char*, const char*, gpointer) {
  GPtrArray* names = g_ptr_array_new();
  g_ptr_array_add(names, g_strdup("root"));
  g_ptr_array_add(names, g_strdup("frame"));
  // The names are taken from PathOf, so an open entry is listed as entryN and not by its number.
  for (int i = 0; i < host->objectCount(); ++i)
    g_ptr_array_add(names, g_path_get_basename(PathOf(i).c_str()));
  g_ptr_array_add(names, nullptr);
  return reinterpret_cast<char**>(g_ptr_array_free(names, FALSE));
}

// Tells GDBus which interfaces a node has, or null for a node that does not exist. The choice by
// role must stay the same as in InterfacesOf.
GDBusInterfaceInfo** Introspect(GDBusConnection*, const char*, const char*, const char* node,
                                gpointer) {
  int found = NodeOf(node);
  if (found == kNone) return nullptr;
  GPtrArray* infos = g_ptr_array_new();
  auto add = [&](const char* name) {
    // GDBus releases each description after use, so each is given a reference of its own; without
    // it the ones owned by bridge.info would be freed too early.
    g_ptr_array_add(
        infos, g_dbus_interface_info_ref(g_dbus_node_info_lookup_interface(bridge.info, name)));
  };
  add("org.a11y.atspi.Accessible");
  if (found == kRoot) add("org.a11y.atspi.Application");
  if (found != kRoot) add("org.a11y.atspi.Component");
  if (found >= 0 && host->objectAt(found)->role == accessible::kValue) add("org.a11y.atspi.Value");
  if (found >= 0)
    add(host->objectAt(found)->role == accessible::kButton ? "org.a11y.atspi.Action"
                                                           : "org.a11y.atspi.Text");
  g_ptr_array_add(infos, nullptr);
  return reinterpret_cast<GDBusInterfaceInfo**>(g_ptr_array_free(infos, FALSE));
}

// Chooses the handler for a call: an unknown or stale name gives null and the call is refused, any
// other gets the shared table with its node as the user data.
const GDBusInterfaceVTable* Dispatch(GDBusConnection*, const char*, const char*, const char*,
                                     const char* node, gpointer* outUserData, gpointer) {
  int found = NodeOf(node);
  if (found == kNone) return nullptr;
  *outUserData = DataOfNode(found);
  return &kVTable;
}

const GDBusSubtreeVTable kSubtree = {Enumerate, Introspect, Dispatch, {}};

void Log(const std::string& text) {
  host->log(("accessibility: " + text).c_str());
}

// Each asynchronous step carries the attempt's number as its user data. Start and Stop both raise
// the number, so a reply from before either of them no longer matches and must leave the bridge
// alone.
bool Current(gpointer attempt) {
  return GPOINTER_TO_UINT(attempt) == bridge.attempt;
}

// The number itself is packed into the pointer, so nothing has to be freed when a reply is
// dropped.
gpointer ThisAttempt() {
  return GUINT_TO_POINTER(bridge.attempt);
}

// The last step of connecting: the registry's answer names the desktop, which becomes the root's
// parent. On a failure the connection stays open, but embedded stays false and activation is not
// announced.
void Embedded(GObject* source, GAsyncResult* result, gpointer attempt) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply =
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  // Tested only after the call is finished, so that the reply or error of an old attempt is still
  // collected and freed.
  if (!Current(attempt)) return;
  if (reply == nullptr) {
    if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
      Log(std::string("the registry did not take the program: ") + error->message);
    return;
  }
  const char* name = nullptr;
  const char* path = nullptr;
  // The & forms borrow the strings from the reply, which is freed on return; the assignments below
  // copy them.
  g_variant_get(reply, "((&s&o))", &name, &path);
  bridge.desktopName = name;
  bridge.desktopPath = path;
  bridge.embedded = true;
  // Differs from both 1 and 0, so the next AnnounceActivation tells the window's present state,
  // also on a second connection when it has not changed since the first.
  bridge.announcedActive = -1;
  Log("on the accessibility bus");
}

void Stop();

// Runs from within Pump when the connection closes from elsewhere. It only cleans up; nothing
// connects again until Start is called.
void BusClosed(GDBusConnection*, gboolean, GError*, gpointer) {
  Log("the accessibility bus went away");
  Stop();
}

// The connection made for a step of the attempt, or null: one made for an attempt given up
// meanwhile is let go, and a failure other than a cancellation is logged after `failure`.
GDBusConnection* FinishConnection(GAsyncResult* result, gpointer attempt, const char* failure) {
  g_autoptr(GError) error = nullptr;
  GDBusConnection* made = g_dbus_connection_new_for_address_finish(result, &error);
  // The connection was made although nobody wants it any more. It must not be stored, as the
  // bridge may already belong to a newer attempt.
  if (!Current(attempt)) {
    if (made != nullptr) g_object_unref(made);
    return nullptr;
  }
  if (made == nullptr && !g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
    Log(std::string(failure) + error->message);
  // The caller owns the connection; null here means a failure that has been dealt with.
  return made;
}

// The third step: the accessibility bus is connected. The objects are registered before Embed is
// sent, so that they can already answer when the registry learns of the root.
void BusConnected(GObject*, GAsyncResult* result, gpointer attempt) {
  GDBusConnection* bus = FinishConnection(result, attempt, "no accessibility bus: ");
  if (bus == nullptr) return;
  bridge.bus = bus;
  // Losing the bus must not end the program's process; the closed signal leads to Stop instead.
  // The session connection is set the same way.
  g_dbus_connection_set_exit_on_close(bus, FALSE);
  bridge.closedHandler = g_signal_connect(bus, "closed", G_CALLBACK(BusClosed), nullptr);
  // With this flag a call goes to Dispatch without its node being looked up in Enumerate's list
  // first, so NodeOf alone decides what exists.
  bridge.subtree = g_dbus_connection_register_subtree(
      bus, kPrefix, &kSubtree, G_DBUS_SUBTREE_FLAGS_DISPATCH_TO_UNENUMERATED_NODES, nullptr,
      nullptr, nullptr);
  // The cache lies outside the prefix and is registered by itself. Its calls carry the root as
  // their node, so that MethodCall has a valid one.
  bridge.cache = g_dbus_connection_register_object(
      bus, "/org/a11y/atspi/cache",
      g_dbus_node_info_lookup_interface(bridge.info, "org.a11y.atspi.Cache"), &kVTable,
      DataOfNode(kRoot), nullptr, nullptr);
  // Hands the registry a reference to the program's root and gets the desktop's in return, which
  // Embedded stores.
  g_dbus_connection_call(bus, "org.a11y.atspi.Registry", kRootPath, "org.a11y.atspi.Socket",
                         "Embed", g_variant_new("((so))", UniqueName(), kRootPath),
                         G_VARIANT_TYPE("((so))"), G_DBUS_CALL_FLAGS_NONE, -1, bridge.cancellable,
                         Embedded, ThisAttempt());
}

// The second step: the session bus has told the accessibility bus's address, and a connection to
// that address is begun.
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
  // The message bus flag makes GDBus say hello to the bus and so get the unique name that each
  // Reference needs.
  g_dbus_connection_new_for_address(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, bridge.cancellable, BusConnected, ThisAttempt());
}

// The first step: the session bus is connected and asked where the accessibility bus is. Its
// connection is kept until Stop.
void SessionConnected(GObject*, GAsyncResult* result, gpointer attempt) {
  GDBusConnection* session = FinishConnection(result, attempt, "no session bus: ");
  if (session == nullptr) return;
  bridge.session = session;
  g_dbus_connection_set_exit_on_close(session, FALSE);
  g_dbus_connection_call(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                         nullptr, G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, -1,
                         bridge.cancellable, AddressKnown, ThisAttempt());
}

// Begins a new attempt, giving up any earlier one, and returns without waiting for the connection.
// The rest follows as Pump delivers the replies: SessionConnected, AddressKnown, BusConnected,
// Embedded. The connections are made by address and not shared with other users of GDBus, so Stop
// can close them.
void Start() {
  Stop();
  if (bridge.context == nullptr) {
    bridge.context = g_main_context_new();
    bridge.info = g_dbus_node_info_new_for_xml(kInterfaces, nullptr);
  }
  g_autofree char* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  // Without a session bus address nothing is begun, and the bridge stays as Stop left it.
  if (address == nullptr) return;
  bridge.cancellable = g_cancellable_new();
  ++bridge.attempt;
  // GDBus delivers a reply in the context that is the thread's default when the operation starts.
  // Without this push the replies would go to the global default context, which Pump does not run.
  g_main_context_push_thread_default(bridge.context);
  g_dbus_connection_new_for_address(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, bridge.cancellable, SessionConnected, ThisAttempt());
  g_main_context_pop_thread_default(bridge.context);
}

// Undoes whatever the attempt has reached, so it may be called at any step, twice, or with nothing
// started. It does not wait: cancelled calls still report back later and are dropped by Current.
void Stop() {
  // Comes first, so that whatever is still under way counts as old from here on.
  ++bridge.attempt;
  if (bridge.cancellable != nullptr) {
    g_cancellable_cancel(bridge.cancellable);
    g_clear_object(&bridge.cancellable);
  }
  if (bridge.bus != nullptr) {
    // Taken off before the close below, or the program's own closing would come back as BusClosed,
    // be logged as a lost bus and run Stop again.
    if (bridge.closedHandler != 0) g_signal_handler_disconnect(bridge.bus, bridge.closedHandler);
    if (bridge.subtree != 0) g_dbus_connection_unregister_subtree(bridge.bus, bridge.subtree);
    if (bridge.cache != 0) g_dbus_connection_unregister_object(bridge.bus, bridge.cache);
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
  // The next connection has announced no text yet, so its first change must not delete anything.
  bridge.shown.clear();
}

// Turns a change in the host's objects into events. The index must be an object's. Without a bus
// Emit drops the events, but the entry serial and the remembered texts are still kept up.
void Changed(int index, accessible::Change change) {
  switch (change) {
    case accessible::kTextChanged:
      EmitTextChange(index);
      // The entry's caret is sent after its new text, so that the offset refers to text already
      // announced.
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
      // Raised before any path is built, so that the events below carry the new name and paths of
      // an earlier entry stop matching. PathOf uses the entry's name only if the host already
      // reports this index as its entry.
      ++bridge.entrySerial;
      // The object may have been announced with a text before; the entry is a new object to the
      // reader, so its first text is sent as an insertion only.
      if (bridge.shown.size() > static_cast<size_t>(index)) bridge.shown[index].clear();
      Emit(kFrame, kEventObject, "ChildrenChanged", "add", index, 0, Reference(index));
      // The frame loses the focus before the entry gains it, so that two nodes are not told as
      // focused at once.
      EmitFocus(kFrame, false);
      EmitFocus(index, true);
      break;
    case accessible::kEntryClosing:
      // Opening in reverse: the entry loses the focus, is removed, and the frame gets the focus
      // back. Reference names it as the entry only while the host still reports it as one.
      EmitFocus(index, false);
      Emit(kFrame, kEventObject, "ChildrenChanged", "remove", index, 0, Reference(index));
      EmitFocus(kFrame, true);
      if (bridge.shown.size() > static_cast<size_t>(index)) bridge.shown[index].clear();
      break;
  }
}

// The window gaining or losing the desktop's focus, as window managers report it to screen
// readers: the frame is activated, and the focus inside it is told again.
void AnnounceActivation() {
  const int active = host->windowActive() ? 1 : 0;
  // Sends once per change and not before the registry has taken the program. The state is not
  // recorded while waiting, so the first call after Embedded announces it.
  if (!bridge.embedded || active == bridge.announcedActive) return;
  bridge.announcedActive = active;
  const std::string name = NameOf(kFrame);
  Emit(kFrame, "org.a11y.atspi.Event.Window", active ? "Activate" : "Deactivate", "", 0, 0,
       g_variant_new_string(name.c_str()));
  Emit(kFrame, kEventObject, "StateChanged", "active", active, 0, g_variant_new_int32(0));
  const int entry = host->entryIndex();
  // The focus follows the window: it is gained on activation and lost on deactivation, by the
  // entry if one is open, else by the frame, the same choice as in States.
  EmitFocus(entry >= 0 ? entry : kFrame, active == 1);
}

// The replies and calls that arrived are handled here, and what they start belongs to the
// same context.
void Pump() {
  // Before the first Start there is no context and nothing to announce.
  if (bridge.context == nullptr) return;
  // Callbacks run below start further calls, such as AddressKnown's connection, and their replies
  // must come back to this context too.
  g_main_context_push_thread_default(bridge.context);
  // FALSE means not to block: the loop handles what is ready and ends when nothing more is.
  while (g_main_context_iteration(bridge.context, FALSE)) {
  }
  g_main_context_pop_thread_default(bridge.context);
  // Comes after the traffic, so that an Embed answered in this very call is followed by the
  // window's state at once.
  AnnounceActivation();
}

// Filled by position, so the order has to match the fields of AccessibilityModule.
const AccessibilityModule kModule{Start, Stop, Changed, Pump};

}  // namespace
}  // namespace platform::accessibility

// The module's one entry point, with an unmangled, exported name so that it can be looked up by
// that name. It keeps the host's pointer, not a copy, so the host must live as long as the module
// is used. The parameter hides the variable of the same name, hence the full qualification in the
// assignment.
extern "C" __attribute__((visibility("default")))
const platform::accessibility::AccessibilityModule*
tokinura_accessibility(const platform::accessibility::AccessibilityHost* host) {
  platform::accessibility::host = host;
  return &platform::accessibility::kModule;
}
