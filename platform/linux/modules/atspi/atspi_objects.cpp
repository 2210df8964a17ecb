// The program's objects as the accessibility bus sees them: the application, its frame and
// the program's objects by index, with their paths, roles, states, interfaces, bounds and texts.
// Uses: GLib's variants and UTF-8 functions, the host's tree of objects.
// Cannot: hold an object of its own: every answer is read from the host's tree when asked.
#include <string>
#include <vector>

#include "platform/linux/modules/atspi/atspi_bridge.h"
#include "platform/linux/modules/atspi/atspi_offsets.h"

namespace platform::accessibility::atspi {
namespace {

// Roles and states as the bus numbers them.
constexpr guint32 kRoleApplication = 75;
constexpr guint32 kRoleFrame = 23;
constexpr guint32 kRolePushButton = 43;
constexpr guint32 kRoleText = 61;
constexpr guint32 kRoleEntry = 79;
constexpr guint32 kRoleLabel = 29;
constexpr guint32 kRoleNotification = 101;
constexpr guint32 kRelationLabelFor = 1;
constexpr guint32 kRelationLabelledBy = 2;
// Each value is a bit position across the two 32-bit words that States packs, so it must stay
// below 64.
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

// Notice nodes count downwards from kNotice, so the slot is the distance from it. The node must
// satisfy IsNotice, as nothing here checks the index.
Notice& NoticeAt(int node) {
  return bridge.notices[kNotice - node];
}

// The notice of a serial while it is kept, else none.
int NoticeOf(const std::string& serial) {
  // Serials wrap before their ninth digit (AddNotice).
  if (serial.empty() || serial.size() > 8 ||
      serial.find_first_not_of("0123456789") != std::string::npos)
    return kNone;
  // At most eight digits and nothing else are left by now, so the conversion can neither throw nor
  // overflow an int.
  const int number = std::stoi(serial);
  const int node = kNotice - number % kNotices;
  // Serials that are kNotices apart share a slot. Comparing the serial keeps the path of an
  // overwritten notice from answering with the newer message.
  return NoticeAt(node).serial == number ? node : kNone;
}

}  // namespace

bool IsNotice(int node) {
  return node <= kNotice && node > kNotice - kNotices;
}

int NewestNotice() {
  return kNotice - bridge.noticeSerial % kNotices;
}

// Overwrites the slot of the oldest notice kept, whose path then stops resolving in NodeOf. Serial
// 99999999 is followed by 0.
int AddNotice(const std::string& message) {
  // Wraps before a ninth digit: a path names a notice in at most eight.
  bridge.noticeSerial = (bridge.noticeSerial + 1) % 100000000;
  // Read after the serial has advanced, since NewestNotice derives the slot from it; earlier, it
  // would give the previous notice.
  const int node = NewestNotice();
  NoticeAt(node) = {.serial = bridge.noticeSerial, .message = message};
  return node;
}

// The reverse of PathOf for the last element of a path. Anything that names no present object
// gives kNone, a null pointer included.
int NodeOf(const char* node) {
  if (node == nullptr) return kNone;
  std::string name = node;
  if (name == "root") return kRoot;
  if (name == "frame") return kFrame;
  if (name.rfind("notice", 0) == 0) return NoticeOf(name.substr(6));
  int entry = host->entryIndex();
  // The serial grows each time an entry opens (Changed), so a path a client kept from an earlier
  // entry names nothing, even if the new one has the same index.
  if (name.rfind("entry", 0) == 0)
    return entry >= 0 && name == "entry" + std::to_string(bridge.entrySerial) ? entry : kNone;
  // The objects are few: a longer number names none of them.
  if (name.empty() || name.size() > 3 || name.find_first_not_of("0123456789") != std::string::npos)
    return kNone;
  int index = std::stoi(name);
  // The open entry is refused under its plain index: it answers only to its serial name, the one
  // PathOf gives out.
  return index >= 0 && index < host->objectCount() && index != entry ? index : kNone;
}

std::string PathOf(int node) {
  if (node == kRoot) return kRootPath;
  if (node == kFrame) return std::string(kPrefix) + "/frame";
  // The path carries the serial and not the slot, so that a reused slot gets a new path.
  if (IsNotice(node))
    return std::string(kPrefix) + "/notice" + std::to_string(NoticeAt(node).serial);
  // Tested before the plain number below, or the entry would be given a path that NodeOf refuses.
  if (node == host->entryIndex())
    return std::string(kPrefix) + "/entry" + std::to_string(bridge.entrySerial);
  return std::string(kPrefix) + "/" + std::to_string(node);
}

// The shift keeps object 0 from becoming a null pointer: 0 travels as 16, and NodeFromData takes
// the same 16 off again.
gpointer DataOfNode(int node) {
  return GINT_TO_POINTER(node + 16);
}
int NodeFromData(gpointer data) {
  return GPOINTER_TO_INT(data) - 16;
}

// Empty without a connection or a name, never null. The string belongs to the connection, so it
// must not be freed or kept after Stop lets the bus go.
const char* UniqueName() {
  const char* name = bridge.bus != nullptr ? g_dbus_connection_get_unique_name(bridge.bus) : "";
  return name != nullptr ? name : "";
}

// The result is a floating variant that the container or call it is put into takes over. The
// strings are copied, so the temporary path may go.
GVariant* Reference(int node) {
  return g_variant_new("(so)", UniqueName(), PathOf(node).c_str());
}

int ParentOf(int node) {
  return node == kFrame ? kRoot : kFrame;
}

// Must agree with ChildAt: with 5 objects the frame has 6 children, the objects at 0 to 4 and the
// newest notice at 5. Older notices are reached by their paths alone.
int ChildCount(int node) {
  if (node == kRoot) return 1;
  if (node == kFrame) return host->objectCount() + 1;  // the notice last
  return 0;
}

int ChildAt(int node, int index) {
  if (node == kRoot) return index == 0 ? kFrame : kNone;
  if (node == kFrame && index >= 0 && index < host->objectCount()) return index;
  if (node == kFrame && index == host->objectCount()) return NewestNotice();
  return kNone;
}

const accessible::Object* ObjectOf(int node) {
  return node >= 0 ? host->objectAt(node) : nullptr;
}

std::string NameOf(int node) {
  if (node == kRoot) return "tokinura";
  if (node == kFrame) return host->caption;
  if (IsNotice(node)) return NoticeAt(node).message;
  const accessible::Object* object = ObjectOf(node);
  return object != nullptr ? object->name : "";
}

// Past the first three tests the node must be a valid object index, because the object is used
// without a null check. A value, having no case of its own, is told as text.
guint32 RoleOf(int node) {
  if (node == kRoot) return kRoleApplication;
  if (node == kFrame) return kRoleFrame;
  if (IsNotice(node)) return kRoleNotification;
  switch (ObjectOf(node)->role) {
    case accessible::kLabel:
      return kRoleLabel;
    case accessible::kButton:
      return kRolePushButton;
    case accessible::kEntry:
      return kRoleEntry;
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
    case kRoleLabel:
      return "label";
    case kRoleNotification:
      return "notification";
    default:
      return "text";
  }
}

GVariant* States(int node) {
  std::vector<guint32> states;
  // The notice is never on the screen: it is shown only in the events that announce.
  if (IsNotice(node)) states = {kEnabled};
  if (node != kRoot && !IsNotice(node)) states = {kEnabled, kSensitive, kShowing, kVisible};
  int entry = host->entryIndex();
  const bool active = host->windowActive();
  if (node == kFrame) {
    if (active) states.push_back(kActive);
    states.push_back(kFocusable);
    // Focus is told only while the window is active, in line with AnnounceActivation, which takes
    // it away when the window is deactivated.
    if (FocusNode() == kFrame && active) states.push_back(kFocused);
  } else if (node >= 0) {
    states.push_back(kSingleLine);
    if (ObjectOf(node)->role == accessible::kValue) {
      states.push_back(kReadOnly);
      states.push_back(kFocusable);
      if (FocusNode() == node && active) states.push_back(kFocused);
    }
    if (node == entry) {
      states.push_back(kEditable);
      states.push_back(kFocusable);
      if (active) states.push_back(kFocused);
    }
  }
  guint32 words[2] = {0, 0};
  // A value without the focus sets bits 8, 11, 24, 25, 26 and 30 of the first word (0x47000900),
  // and read-only, 43, sets bit 11 of the second (0x800). A state listed twice does no harm, as
  // bits are only or-ed in.
  for (guint32 state : states) words[state / 32] |= 1u << (state % 32);
  return g_variant_new("(@au)",
                       g_variant_new_fixed_array(G_VARIANT_TYPE_UINT32, words, 2, sizeof words[0]));
}

GVariant* InterfacesOf(int node) {
  GVariantBuilder names;
  g_variant_builder_init(&names, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&names, "s", "org.a11y.atspi.Accessible");
  if (node == kRoot) g_variant_builder_add(&names, "s", "org.a11y.atspi.Application");
  if (node != kRoot) g_variant_builder_add(&names, "s", "org.a11y.atspi.Component");
  if (node >= 0) {
    bool button = ObjectOf(node)->role == accessible::kButton;
    g_variant_builder_add(&names, "s", button ? "org.a11y.atspi.Action" : "org.a11y.atspi.Text");
    if (ObjectOf(node)->role == accessible::kValue)
      g_variant_builder_add(&names, "s", "org.a11y.atspi.Value");
  }
  // Building the tuple also ends the builder and frees what it holds, so it needs no clearing.
  return g_variant_new("(as)", &names);
}

// Bounds in the coordinates asked for: the screen's (0) or the window's (1 and 2).
void Extents(int node, guint32 coordinates, int* x, int* y, int* width, int* height) {
  int windowX = 0;
  int windowY = 0;
  int scale = 1;
  host->windowPlace(&windowX, &windowY, &scale);
  // Null for the frame as well as for a notice, which is why the notice is tested first and the
  // frame falls to the last branch.
  const accessible::Object* object = ObjectOf(node);
  if (IsNotice(node)) {
    *x = *y = *width = *height = 0;
  } else if (object != nullptr) {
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
  // The window's place is added unscaled, after the scaling: an object at x 10, scale 2, in a
  // window at 100 is at 120 on the screen and at 20 in the window.
  if (coordinates == 0) {
    *x += windowX;
    *y += windowY;
  }
}

GVariant* Relations(int node) {
  GVariantBuilder relations;
  g_variant_builder_init(&relations, G_VARIANT_TYPE("a(ua(so))"));
  const accessible::Object* object = ObjectOf(node);
  auto add = [&](guint32 type, int target) {
    // An index outside the tree means that there is no such relation, and keeps a path to no
    // object from being sent.
    if (target < 0 || target >= host->objectCount()) return;
    GVariantBuilder targets;
    g_variant_builder_init(&targets, G_VARIANT_TYPE("a(so)"));
    g_variant_builder_add_value(&targets, Reference(target));
    g_variant_builder_add(&relations, "(ua(so))", type, &targets);
  };
  if (object != nullptr) {
    add(kRelationLabelFor, object->labelFor);
    add(kRelationLabelledBy, object->labelledBy);
  }
  return g_variant_builder_end(&relations);
}

std::string DescriptionOf(int node) {
  if (node == kFrame) return host->windowDescription();
  const accessible::Object* object = ObjectOf(node);
  return object != nullptr ? object->description : "";
}

// An open entry has the focus whatever the host's focus index says. An index out of range falls
// back to the frame, so the result is never kNone.
int FocusNode() {
  const int entry = host->entryIndex();
  if (entry >= 0) return entry;
  const int focus = host->focusIndex();
  return focus >= 0 && focus < host->objectCount() ? focus : kFrame;
}

std::string TextOf(int node) {
  const accessible::Object* object = ObjectOf(node);
  return object != nullptr ? object->text : "";
}

// Counts characters, not bytes, as the bus's offsets do: "né" is 2 characters in 3 bytes. The text
// must be valid UTF-8.
int Characters(const std::string& text) {
  return static_cast<int>(g_utf8_strlen(text.c_str(), -1));
}

// Characters [start, end) of a text, with the range kept inside it.
std::string Slice(const std::string& text, int start, int end) {
  int length = Characters(text);
  // A negative end means the end of the text. The end is settled before the start is clamped to
  // it, so the length below cannot be negative: (3, -1) of 5 characters gives the last two, (4, 2)
  // gives none.
  if (end < 0 || end > length) end = length;
  start = CLAMP(start, 0, end);
  // GLib does not check the offset against the text's end, so both must already be within it.
  const char* from = g_utf8_offset_to_pointer(text.c_str(), start);
  const char* to = g_utf8_offset_to_pointer(text.c_str(), end);
  return std::string(from, static_cast<size_t>(to - from));
}

// A single line: a character at a time, or the whole line for any larger unit.
GVariant* TextAround(const std::string& text, int offset, guint32 unit, int shift) {
  int length = Characters(text);
  if (unit == 0) {
    // A step off either end gives -1 and an empty answer: in "abc", offset 2 shifted by 1 is 3,
    // which is not below the length.
    const int at = ShiftedOffset(offset, shift, length);
    if (at < 0) return g_variant_new("(sii)", "", 0, 0);
    return g_variant_new("(sii)", Slice(text, at, at + 1).c_str(), at, at + 1);
  }
  // The one line has no line before or after it, so a shift finds nothing. Without one the offset
  // is ignored.
  if (shift != 0) return g_variant_new("(sii)", "", 0, 0);
  return g_variant_new("(sii)", text.c_str(), 0, length);
}

}  // namespace platform::accessibility::atspi
