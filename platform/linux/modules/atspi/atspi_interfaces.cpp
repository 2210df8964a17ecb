// The accessibility bus's interfaces as the program offers them, and the handlers that answer
// their methods and properties for each object, and the subtree that carries each call to its
// object.
// Uses: GIO's GDBus, the Accessible, Application, Component, Text, Action, Value and Cache
// interfaces of the accessibility bus.
// Cannot: change the program's objects: a button's action is the only request, and the host
// decides it.
#include <string>

#include "platform/linux/modules/atspi/atspi_bridge.h"
#include "platform/linux/modules/atspi/atspi_offsets.h"

namespace platform::accessibility::atspi {
namespace {

// The contract that GDBus holds calls to: it checks a call's arguments against these signatures
// before MethodCall runs, and a reply's type before it is sent. The format strings in Answer and
// GetProperty must therefore change together with the types here. GetExtents returns one struct,
// "(iiii)", while GetCharacterExtents returns four separate integers, so their replies are built
// as "((iiii))" and "(iiii)".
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

// An empty array has no element to infer its type from, so the element type is given. The result
// is floating: the "@" formats that take it in Answer also take its ownership.
GVariant* EmptyAttributes() {
  return g_variant_new_array(G_VARIANT_TYPE("{ss}"), nullptr, 0);
}

}  // namespace

// Builds the reply tuple for one method, chosen first by interface and then by method name. Null
// means that the pair is not answered here, and MethodCall turns that into an error. The formats
// given to g_variant_get are not checked at this point, so the parameters must already have the
// types declared in kInterfaces. The reply is newly made, and the caller hands it on to GDBus.
GVariant* Answer(int node, const char* interface, const char* method, GVariant* parameters) {
  std::string name = method;
  std::string in = interface;
  GVariant* reply = nullptr;
  if (in == "org.a11y.atspi.Accessible") {
    if (name == "GetChildAtIndex") {
      int index = 0;
      g_variant_get(parameters, "(i)", &index);
      // An index without a child comes back as kNone and is answered with the null path under the
      // program's own bus name. The signature demands a reference, so "no child" needs a value of
      // its own rather than an error.
      int child = ChildAt(node, index);
      reply =
          g_variant_new("(@(so))", child == kNone ? g_variant_new("(so)", UniqueName(), kNullPath)
                                                  : Reference(child));
    } else if (name == "GetChildren") {
      // The builder takes over each floating reference added to it, and g_variant_new empties the
      // builder through "a(so)", so nothing is left to free.
      GVariantBuilder children;
      g_variant_builder_init(&children, G_VARIANT_TYPE("a(so)"));
      for (int i = 0; i < ChildCount(node); ++i)
        g_variant_builder_add_value(&children, Reference(ChildAt(node, i)));
      reply = g_variant_new("(a(so))", &children);
    } else if (name == "GetIndexInParent") {
      // An older notice is no longer among the frame's children.
      reply = g_variant_new("(i)", node == kRoot            ? -1
                                   : node == kFrame         ? 0
                                   : node == NewestNotice() ? host->objectCount()
                                   : IsNotice(node)         ? -1
                                                            : node);
    } else if (name == "GetRelationSet") {
      reply = g_variant_new("(@a(ua(so)))", Relations(node));
    } else if (name == "GetRole") {
      reply = g_variant_new("(u)", RoleOf(node));
    } else if (name == "GetRoleName" || name == "GetLocalizedRoleName") {
      // The name is derived from the same RoleOf that GetRole sends, so number and name cannot
      // disagree. The localized name is the same string.
      reply = g_variant_new("(s)", RoleName(RoleOf(node)));
    } else if (name == "GetState") {
      // States returns the finished tuple, as InterfacesOf does below, so it is not wrapped again;
      // Relations returns the bare array and is.
      reply = States(node);
    } else if (name == "GetAttributes") {
      reply = g_variant_new("(@a{ss})", EmptyAttributes());
    } else if (name == "GetApplication") {
      reply = g_variant_new("(@(so))", Reference(kRoot));
    } else if (name == "GetInterfaces") {
      // This list should name the same interfaces that Introspect gives the node. A client that
      // trusts it would otherwise call an interface that GDBus does not find on the object, or
      // miss one that is there.
      reply = InterfacesOf(node);
    }
  } else if (in == "org.a11y.atspi.Application") {
    // The category in the argument is not read: the same locale is given for each, and it matches
    // the Locale property in GetProperty.
    if (name == "GetLocale") reply = g_variant_new("(s)", "ja_JP.UTF-8");
    if (name == "GetApplicationBusAddress") reply = g_variant_new("(s)", "");
  } else if (in == "org.a11y.atspi.Component") {
    // Shared by the branches below and overwritten by each call of Extents, including those made
    // through the lambda for hit tests.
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
      // This method has no coordinate argument, so a fixed one is passed; the position it yields
      // is dropped and only the size is sent.
      Extents(node, 1, &x, &y, &width, &height);
      reply = g_variant_new("(ii)", width, height);
    } else if (name == "Contains" || name == "GetAccessibleAtPoint") {
      int px = 0, py = 0;
      g_variant_get(parameters, "(iiu)", &px, &py, &coordinates);
      // Tests the point against one node's rectangle, taken in the coordinate type that the client
      // named, so that point and rectangle are measured from the same origin.
      auto inside = [&](int n) {
        Extents(n, coordinates, &x, &y, &width, &height);
        return Inside(px, py, x, y, width, height);
      };
      if (name == "Contains") {
        reply = g_variant_new("(b)", inside(node));
      } else {
        // Only direct children are tried, from the last to the first, so where rectangles overlap
        // the later child wins. If children 1 and 3 of 5 both contain the point, 4 is tested and
        // fails, 3 is found, and the loop ends before 1. The node itself is never the answer: a
        // point on none of its children gives the null path.
        int found = kNone;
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
      // Moves no focus: it answers true only for the object that the host already names as its
      // entry, and false for the others.
      reply = g_variant_new("(b)", node == host->entryIndex());
    } else if (name == "GetAlpha") {
      // The value travels through a variable argument list, so it has to be written as a double; a
      // plain 1 would be passed as an int and read wrongly.
      reply = g_variant_new("(d)", 1.0);
    }
  } else if (in == "org.a11y.atspi.Text") {
    std::string text = TextOf(node);
    // Counted in characters, not bytes, as are the offsets that clients send. For "あい" the length
    // is 2, although the string holds 6 bytes.
    int length = Characters(text);
    int offset = 0;
    int end = 0;
    guint32 unit = 0;
    if (name == "GetText") {
      g_variant_get(parameters, "(ii)", &offset, &end);
      reply = g_variant_new("(s)", Slice(text, offset, end).c_str());
    } else if (name == "SetCaretOffset") {
      // The caret is the program's own, so the request is refused by its result, not by an error.
      reply = g_variant_new("(b)", FALSE);
    } else if (name == "GetTextAtOffset" || name == "GetStringAtOffset" ||
               name == "GetTextBeforeOffset" || name == "GetTextAfterOffset") {
      g_variant_get(parameters, "(iu)", &offset, &unit);
      // Counts units from the one at the offset: -1 is the unit before, 0 the one that holds it, 1
      // the one after. TextAround returns the whole reply, text with start and end.
      int shift = name == "GetTextBeforeOffset" ? -1 : name == "GetTextAfterOffset" ? 1 : 0;
      reply = TextAround(text, offset, unit, shift);
    } else if (name == "GetCharacterAtOffset") {
      g_variant_get(parameters, "(i)", &offset);
      // The range is checked before the pointer is moved, because g_utf8_offset_to_pointer does
      // not stop at the end of the string. In "あい", offset 1 gives 12356, the code point of "い";
      // offsets 2 and -1 give 0.
      gunichar c = offset >= 0 && offset < length
                       ? g_utf8_get_char(g_utf8_offset_to_pointer(text.c_str(), offset))
                       : 0;
      reply = g_variant_new("(i)", static_cast<gint32>(c));
    } else if (name == "GetAttributeValue") {
      reply = g_variant_new("(s)", "");
    } else if (name == "GetAttributes" || name == "GetAttributeRun") {
      // One run without attributes spans the whole text, from 0 to its length, so the offset asked
      // for makes no difference and is not read.
      reply = g_variant_new("(@a{ss}ii)", EmptyAttributes(), 0, length);
    } else if (name == "GetDefaultAttributes" || name == "GetDefaultAttributeSet") {
      reply = g_variant_new("(@a{ss})", EmptyAttributes());
    } else if (name == "GetCharacterExtents" || name == "GetRangeExtents") {
      int x = 0, y = 0, width = 0, height = 0;
      guint32 coordinates = 0;
      if (name == "GetCharacterExtents") {
        g_variant_get(parameters, "(iu)", &offset, &coordinates);
      } else {
        g_variant_get(parameters, "(iiu)", &offset, &end, &coordinates);
      }
      // Both methods are reduced to a range of characters fitted to the text's length, so that the
      // geometry below is worked out in one place. For a single character, end stays unused.
      const CharacterRange range = name == "GetCharacterExtents" ? CharacterAt(offset, length)
                                                                 : RangeWithin(offset, end, length);
      // Extents first gives the rectangle of the whole node. CellsOf then replaces x and width
      // with those of the range, while y and height stay those of the line. A height of 20 passes
      // a cell width of 10, and so does 21, as the division drops the half.
      Extents(node, coordinates, &x, &y, &width, &height);
      // Half-width characters of half the line's height, from the value's left edge.
      CellsOf(x, height / 2, range, &x, &width);
      reply = g_variant_new("(iiii)", x, y, width, height);
    } else if (name == "GetOffsetAtPoint") {
      // Stands for "no character there", whatever the point.
      reply = g_variant_new("(i)", -1);
    } else if (name == "GetNSelections") {
      // No selection is ever reported, which is why GetSelection answers the empty range 0 to 0
      // for each index.
      reply = g_variant_new("(i)", 0);
    } else if (name == "GetSelection") {
      reply = g_variant_new("(ii)", 0, 0);
    }
  } else if (in == "org.a11y.atspi.Action") {
    int index = 0;
    // Has to be tested before the others: it takes no argument, while the remaining methods of
    // this interface each take one index, which the branch below reads without looking at the
    // name.
    if (name == "GetActions") {
      reply = g_variant_new_parsed("([('click', '', '')],)");
    } else {
      g_variant_get(parameters, "(i)", &index);
      // Index 0 is the only action. The index is tested first, so DoAction(1) answers false
      // without the host being asked; for 0, the host's result of 0 counts as accepted and
      // anything else as refused.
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
    // The cache is answered as empty, so a client learns of the objects by asking for children and
    // by the references it is sent. The element type must be spelled out, as there is no item to
    // take it from.
    reply =
        g_variant_new("(@a((so)(so)(so)iiassusau))",
                      g_variant_new_array(G_VARIANT_TYPE("((so)(so)(so)iiassusau)"), nullptr, 0));
  }
  // Still null when no branch matched, including a known interface with an unknown method.
  return reply;
}

namespace {

// Called by GDBus through kVTable. The invocation has to be answered exactly once, and each return
// call also gives up its ownership, so every path below ends right after one.
void MethodCall(GDBusConnection*, const char*, const char*, const char* interface,
                const char* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                gpointer userData) {
  // Reads back the node that Dispatch stored. It can have gone since then, and the client is told
  // so with an error of its own, distinct from that for an unknown method.
  const int node = NodeFromData(userData);
  if (node == kNone) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.a11y.atspi.Error.Stale",
                                               "This object is gone");
    return;
  }
  GVariant* reply = Answer(node, interface, method, parameters);
  if (reply == nullptr) {
    g_dbus_method_invocation_return_dbus_error(
        invocation, "org.freedesktop.DBus.Error.UnknownMethod", "Not offered here");
    return;
  }
  g_dbus_method_invocation_return_value(invocation, reply);
}

// Returns a new value that GDBus takes over, or null with the error set; GDBus needs one of the
// two. A stale node skips the lookups and ends in the same error as an unknown property.
GVariant* GetProperty(GDBusConnection*, const char*, const char*, const char* interface,
                      const char* property, GError** error, gpointer userData) {
  const int node = NodeFromData(userData);
  std::string name = property;
  std::string in = interface;
  if (node != kNone) {
    if (in == "org.a11y.atspi.Accessible") {
      if (name == "Name") return g_variant_new_string(NameOf(node).c_str());
      if (name == "Parent") {
        // The root's parent is the desktop object, which belongs to another bus name, so it is
        // built from what the bridge holds and not through Reference.
        if (node == kRoot)
          return g_variant_new("(so)", bridge.desktopName.c_str(), bridge.desktopPath.c_str());
        return Reference(ParentOf(node));
      }
      if (name == "ChildCount") return g_variant_new_int32(ChildCount(node));
      if (name == "Locale") return g_variant_new_string("ja_JP.UTF-8");
      if (name == "Description") return g_variant_new_string(DescriptionOf(node).c_str());
      // Catches the remaining properties of this interface, AccessibleId and HelpText, which are
      // strings. A property of another type added to the XML needs its own line above, or it would
      // be answered with the wrong type.
      return g_variant_new_string("");
    }
    if (in == "org.a11y.atspi.Application") {
      if (name == "ToolkitName") return g_variant_new_string("tokinura");
      if (name == "Version") return g_variant_new_string("1");
      if (name == "AtspiVersion") return g_variant_new_string("2.1");
      // The number last stored by SetProperty.
      if (name == "Id") return g_variant_new_int32(bridge.applicationId);
    }
    if (in == "org.a11y.atspi.Text") {
      // Can be null for a node that is not an object, such as the frame, so it is tested before
      // its caret is read. Only the host's entry reports a caret; other nodes give 0.
      const accessible::Object* object = ObjectOf(node);
      if (name == "CharacterCount") return g_variant_new_int32(Characters(TextOf(node)));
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
      // Parsed from the shown text with a decimal point whatever the process locale. Reading stops
      // at the first character that is not part of a number: "12 kg" gives 12, and text that
      // starts with no number gives 0.
      if (name == "CurrentValue")
        return g_variant_new_double(g_ascii_strtod(TextOf(node).c_str(), nullptr));
      if (name == "Text") return g_variant_new_string(TextOf(node).c_str());
    }
  }
  // Reached by each property that had no match above. Without the error set, GDBus would have
  // nothing to send in place of the value.
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", property);
  return nullptr;
}

// The node is left out because the id belongs to the program as a whole. Id is the one property
// declared as writable, with type "i", so the value can be read as an int32 without a test.
gboolean SetProperty(GDBusConnection*, const char*, const char*, const char* interface,
                     const char* property, GVariant* value, GError** error, gpointer) {
  if (g_strcmp0(interface, "org.a11y.atspi.Application") == 0 && g_strcmp0(property, "Id") == 0) {
    bridge.applicationId = g_variant_get_int32(value);
    return TRUE;
  }
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_PROPERTY_READ_ONLY, "%s is read-only", property);
  return FALSE;
}

}  // namespace

// One table serves every interface and node: the handlers tell them apart by the interface name
// and the user data.
const GDBusInterfaceVTable kVTable = {MethodCall, GetProperty, SetProperty, {}};

namespace {

// The subtree under the accessible prefix: each call carries the node it is for.
char** Enumerate(GDBusConnection*, const char*, const char*, gpointer) {
  // GDBus frees this list and each string in it, so fixed names are duplicated too. The names are
  // the last path elements, which come back to Introspect and Dispatch and must be understood by
  // NodeOf. Of the notices only the newest is listed.
  GPtrArray* names = g_ptr_array_new();
  g_ptr_array_add(names, g_strdup("root"));
  g_ptr_array_add(names, g_strdup("frame"));
  g_ptr_array_add(names, g_path_get_basename(PathOf(NewestNotice()).c_str()));
  for (int i = 0; i < host->objectCount(); ++i)
    g_ptr_array_add(names, g_path_get_basename(PathOf(i).c_str()));
  // The list is read up to a null entry. Freeing the array with FALSE below keeps its memory and
  // hands it to GDBus.
  g_ptr_array_add(names, nullptr);
  return reinterpret_cast<char**>(g_ptr_array_free(names, FALSE));
}

// Decides which interfaces exist on a node; Answer and GetProperty rely on that choice and do not
// check it again. A button gets Accessible, Component and Action; a value gets Accessible,
// Component, Value and Text; the root gets Accessible and Application. Null means that there is no
// such node.
GDBusInterfaceInfo** Introspect(GDBusConnection*, const char*, const char*, const char* node,
                                gpointer) {
  int found = NodeOf(node);
  if (found == kNone) return nullptr;
  GPtrArray* infos = g_ptr_array_new();
  // GDBus releases each entry it is given, so a reference is taken for it and the one in
  // bridge.info stays. The lookup gives null for a name that kInterfaces does not declare, so only
  // declared names may be passed.
  auto add = [&](const char* name) {
    g_ptr_array_add(
        infos, g_dbus_interface_info_ref(g_dbus_node_info_lookup_interface(bridge.info, name)));
  };
  add("org.a11y.atspi.Accessible");
  if (found == kRoot) add("org.a11y.atspi.Application");
  if (found != kRoot) add("org.a11y.atspi.Component");
  // Node numbers from 0 up are indexes into the host's objects; the test keeps the root and the
  // frame away from objectAt.
  if (found >= 0 && host->objectAt(found)->role == accessible::kValue) add("org.a11y.atspi.Value");
  if (found >= 0)
    add(host->objectAt(found)->role == accessible::kButton ? "org.a11y.atspi.Action"
                                                           : "org.a11y.atspi.Text");
  g_ptr_array_add(infos, nullptr);
  return reinterpret_cast<GDBusInterfaceInfo**>(g_ptr_array_free(infos, FALSE));
}

// Runs before the handlers and passes them the node as user data, which NodeFromData decodes
// again. The interface name is not needed here, since the table is the same for all of them.
const GDBusInterfaceVTable* Dispatch(GDBusConnection*, const char*, const char*, const char*,
                                     const char* node, gpointer* outUserData, gpointer) {
  int found = NodeOf(node);
  if (found == kNone) return nullptr;
  *outUserData = DataOfNode(found);
  return &kVTable;
}

}  // namespace

const GDBusSubtreeVTable kSubtree = {Enumerate, Introspect, Dispatch, {}};

// The caller owns the result. A mistake in the XML yields null without a message, as no error is
// asked for, and Introspect needs the parsed form in bridge.info.
GDBusNodeInfo* NewInterfaceInfo() {
  return g_dbus_node_info_new_for_xml(kInterfaces, nullptr);
}

}  // namespace platform::accessibility::atspi
