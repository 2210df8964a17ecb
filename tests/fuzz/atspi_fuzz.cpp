// What a client of the accessibility bus may send: any method of the interfaces offered, for
// any object, with any parameters of the method's own type (GDBus refuses the others before
// they reach the module), and any property read or written. Every answer has the method's
// own type, and the ranges it gives lie within their text.
#include <gio/gio.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/linux/modules/atspi/atspi_bridge.h"
#include "tests/fuzz/fuzz_input.h"

namespace platform::accessibility::atspi {

// The module's state, which atspi_module.cpp keeps in the module.
const AccessibilityHost* host = nullptr;
Bridge bridge;

}  // namespace platform::accessibility::atspi

namespace {

namespace a11y = platform::accessibility;
namespace atspi = platform::accessibility::atspi;
using fuzz::Require;
using platform::accessible::Object;

// The program's objects of this case: texts of any characters, on the program's picture.
std::vector<Object> objects;
// Index of the entry in objects, -1 for none. Each case sets it and scale before its calls, and
// the host's functions read them when called.
int entry = -1;
int scale = 1;

// The lambdas capture nothing, so they convert to plain function pointers and reach the case
// through the globals above. One host therefore serves every case, whatever objects holds at the
// time.
a11y::AccessibilityHost MakeHost() {
  a11y::AccessibilityHost host{};
  host.version = a11y::kAccessibilityInterfaceVersion;
  host.size = sizeof host;
  host.sessionBusAddress = [] { return ""; };
  host.objectCount = [] { return static_cast<int>(objects.size()); };
  // The pointer leads into the vector, so it holds only until the next case assigns objects anew.
  host.objectAt = [](int index) -> const Object* {
    return index >= 0 && index < static_cast<int>(objects.size())
               ? &objects[static_cast<std::size_t>(index)]
               : nullptr;
  };
  host.entryIndex = [] { return entry; };
  host.requestAction = [](int) { return 0; };
  host.windowPlace = [](int* x, int* y, int* windowScale) {
    *x = 37;
    *y = 59;
    *windowScale = scale;
  };
  host.windowActive = [] { return true; };
  host.caption = "トキヌラ";
  host.log = [](const char*) {};
  // The last object has the focus; with no objects this gives -1.
  host.focusIndex = [] { return static_cast<int>(objects.size()) - 1; };
  host.windowDescription = [] { return "a window"; };
  host.announcement = [] { return "an announcement"; };
  host.keyAnswered = [](int, bool) {};
  return host;
}
const a11y::AccessibilityHost kHost = MakeHost();
GDBusNodeInfo* info = nullptr;

// A text as the program holds it: valid UTF-8, of any characters.
std::string TextOf(fuzz::Input& input) {
  std::string bytes = input.Text();
  gchar* valid = g_utf8_make_valid(bytes.c_str(), static_cast<gssize>(bytes.size()));
  std::string text = valid;
  g_free(valid);
  return text;
}

// Builds one tuple for a whole argument list: the signatures "s" and "i" become "(si)", and a null
// list becomes "()". The caller owns the value returned and must unref it.
GVariant* ArgumentsOf(GDBusArgInfo** arguments, fuzz::Input& input) {
  std::string signature = "(";
  for (GDBusArgInfo** argument = arguments; argument != nullptr && *argument != nullptr; ++argument)
    signature += (*argument)->signature;
  signature += ")";
  // Any bytes as a value of that type: GVariant reads what it cannot use as the type's default.
  std::vector<std::uint8_t> bytes;
  for (unsigned length = input.Byte(); length > 0 && !input.Empty(); --length)
    bytes.push_back(static_cast<std::uint8_t>(input.Byte()));
  GBytes* data = g_bytes_new(bytes.data(), bytes.size());
  // FALSE marks the bytes as not known to be in normal form, so GVariant checks them as it reads.
  // Sinking turns the floating reference into one the caller can release.
  GVariant* value =
      g_variant_ref_sink(g_variant_new_from_bytes(G_VARIANT_TYPE(signature.c_str()), data, FALSE));
  g_bytes_unref(data);
  return value;
}

// A D-Bus reply is a tuple even when it holds one value, so a lone "i" is expected as "(i)".
std::string OutSignature(GDBusArgInfo** arguments) {
  std::string signature = "(";
  for (GDBusArgInfo** argument = arguments; argument != nullptr && *argument != nullptr; ++argument)
    signature += (*argument)->signature;
  return signature + ")";
}

// Applies only to methods with Offset in their name that answer with a text, a start and an end;
// other replies pass unexamined. Offsets count characters, not bytes: a range from 2 to 5 needs a
// text of three characters, however many bytes they take.
void CheckRange(const char* method, GVariant* reply, int length) {
  const std::string name = method;
  if (name.find("Offset") == std::string::npos ||
      !g_variant_is_of_type(reply, G_VARIANT_TYPE("(sii)")))
    return;
  const char* text = nullptr;
  gint32 start = 0, end = 0;
  // "&s" borrows the string from the reply, so it is not freed here and is valid only while the
  // reply lives.
  g_variant_get(reply, "(&sii)", &text, &start, &end);
  Require(0 <= start && start <= end && end <= length, "a range lies within its text");
  Require(g_utf8_strlen(text, -1) == end - start, "a range's text is as long as the range");
}

}  // namespace

// The input first builds up to four objects, then picks up to eight calls on them, so one input
// can exercise a sequence. The interface description is made once and kept for later inputs.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (info == nullptr) info = atspi::NewInterfaceInfo();
  atspi::host = &kHost;
  fuzz::Input input(data, size);
  objects.assign(input.Byte() % 5, Object{});
  for (Object& object : objects) {
    object.role = static_cast<platform::accessible::Role>(1 + input.Byte() % 3);
    object.name = TextOf(input);
    object.text = TextOf(input);
    // The places are the program's own, on its picture of 640 by 480.
    object.x = static_cast<int>(input.Byte() * 2 % 640);
    object.y = static_cast<int>(input.Byte() * 2 % 480);
    object.width = static_cast<int>(input.Byte());
    object.height = static_cast<int>(input.Byte());
    // Nothing here ties the caret to the length of the text, so the module also meets carets
    // outside it.
    object.caret = static_cast<int>(input.Offset());
  }
  // With three objects the remainder is 0 to 3, so entry runs from -1 to 2.
  entry = objects.empty() ? -1 : static_cast<int>(input.Byte() % (objects.size() + 1)) - 1;
  scale = 1 + static_cast<int>(input.Byte() % 3);
  int interfaces = 0;
  while (info->interfaces[interfaces] != nullptr) ++interfaces;
  for (int call = 0; call < 8 && !input.Empty(); ++call) {
    // Three objects give nodes -2 to 2. The negative ones stand for no element of objects; their
    // text is taken as empty, so a range they answer with can only be 0 to 0.
    const int node = static_cast<int>(input.Byte() % (objects.size() + 2)) - 2;
    const GDBusInterfaceInfo* interface = info->interfaces[input.Byte() % interfaces];
    const std::string text = node >= 0 ? objects[static_cast<std::size_t>(node)].text : "";
    const int length = static_cast<int>(g_utf8_strlen(text.c_str(), -1));
    // Three values in four lead to a method call, the fourth to a property.
    if (input.Byte() % 4 != 0) {
      int methods = 0;
      while (interface->methods != nullptr && interface->methods[methods] != nullptr) ++methods;
      if (methods == 0) continue;
      const GDBusMethodInfo* method = interface->methods[input.Byte() % methods];
      GVariant* parameters = ArgumentsOf(method->in_args, input);
      GVariant* reply = atspi::Answer(node, interface->name, method->name, parameters);
      // No reply is an accepted outcome; only a reply that is given has to match its type.
      if (reply != nullptr) {
        g_variant_ref_sink(reply);
        const std::string out = OutSignature(method->out_args);
        Require(g_variant_is_of_type(reply, G_VARIANT_TYPE(out.c_str())),
                "an answer has its method's type");
        CheckRange(method->name, reply, length);
        g_variant_unref(reply);
      }
      g_variant_unref(parameters);
    } else {
      int properties = 0;
      while (interface->properties != nullptr && interface->properties[properties] != nullptr)
        ++properties;
      if (properties == 0) continue;
      const GDBusPropertyInfo* property = interface->properties[input.Byte() % properties];
      // The connection, sender and path passed below are null or empty, so this pointer is what
      // tells the handlers which node is meant.
      gpointer userData = atspi::DataOfNode(node);
      GError* error = nullptr;
      GVariant* value = atspi::kVTable.get_property(nullptr, "", "", interface->name,
                                                    property->name, &error, userData);
      if (value != nullptr) {
        g_variant_ref_sink(value);
        Require(g_variant_is_of_type(value, G_VARIANT_TYPE(property->signature)),
                "a property has its own type");
        g_variant_unref(value);
      }
      // Also sets error back to null, which GLib requires before the same variable is handed to
      // the setter.
      g_clear_error(&error);
      if (property->flags & G_DBUS_PROPERTY_INFO_FLAGS_WRITABLE) {
        // A list of one argument lets ArgumentsOf make the value: for "s" it builds "(s)", and
        // child 0 is the string itself. The child comes with its own reference, so both it and the
        // tuple are released.
        GDBusArgInfo argument{-1, nullptr, property->signature, nullptr};
        GDBusArgInfo* arguments[] = {&argument, nullptr};
        GVariant* wrapped = ArgumentsOf(arguments, input);
        GVariant* written = g_variant_get_child_value(wrapped, 0);
        atspi::kVTable.set_property(nullptr, "", "", interface->name, property->name, written,
                                    &error, userData);
        g_clear_error(&error);
        g_variant_unref(written);
        g_variant_unref(wrapped);
      }
    }
  }
  return 0;
}
