// The socket that the accessibility status is asked over, from the session bus's address.
#include "platform/linux/accessibility/accessibility_status.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using platform::accessibility::UnixSocketOf;

// A null byte can stand inside the expected name, so it is a std::string; the empty string means
// that the address offers no socket to use.
struct AddressCase {
  const char* address;
  std::string socket;
};

TEST(AccessibilityStatusTest, TheFirstUnixSocketOfTheAddressIsUsed) {
  // An abstract name starts with a null byte, hence the explicit length: 1 for the null and 13 for
  // "/tmp/dbus-XYZ" make 14. Keys may stand in any order, %20 and %2c decode to a space and a
  // comma, and an entry without a path or an abstract name is passed over for the next. A broken
  // or cut-off escape gives no socket at all, not a partly decoded path.
  const AddressCase cases[] = {
      {"unix:path=/run/user/1000/bus", "/run/user/1000/bus"},
      {"unix:abstract=/tmp/dbus-XYZ,guid=0123", std::string("\0/tmp/dbus-XYZ", 14)},
      {"unix:guid=0123,path=/tmp/a%20b%2cc", "/tmp/a b,c"},
      {"tcp:host=localhost,port=1;unix:path=/tmp/bus", "/tmp/bus"},
      {"unix:tmpdir=/tmp;unix:path=/tmp/second", "/tmp/second"},
      {"tcp:host=localhost,port=1", ""},
      {"disabled:", ""},
      {"", ""},
      {"unix:path=", ""},
      {"unix:path=/tmp/%zz", ""},
      {"unix:path=/tmp/%4", ""},
      {"unix:path=/tmp/%4A%", ""},
  };
  for (const AddressCase& c : cases) EXPECT_EQ(UnixSocketOf(c.address), c.socket) << c.address;
}

// Without a bus the answer is off at once, and asking again changes nothing.
TEST(AccessibilityStatusTest, NoBusIsOff) {
  // No address, an address without a unix socket, and a well-formed one whose socket cannot be
  // reached.
  for (const char* address : {"", "disabled:", "unix:path=/nonexistent/bus"}) {
    platform::accessibility::StartStatus(address);
    EXPECT_EQ(platform::accessibility::PollStatus(), 0) << address;
    EXPECT_EQ(platform::accessibility::PollStatus(), 0) << address;
    platform::accessibility::StopStatus();
  }
}

}  // namespace

namespace {

using platform::accessibility::TakeStatusBytes;

// A message as the bus daemon delivers it, in either byte order.
std::string Blob(GDBusMessage* message, const char* sender, bool big = false) {
  // On a real bus the daemon fills in the sender; setting it here lets a test speak as the daemon,
  // the owner or another peer.
  g_dbus_message_set_sender(message, sender);
  // D-Bus forbids a serial of 0. Answers are matched by their reply serial, not by this number.
  g_dbus_message_set_serial(message, 77);
  g_dbus_message_set_byte_order(message, big ? G_DBUS_MESSAGE_BYTE_ORDER_BIG_ENDIAN
                                             : G_DBUS_MESSAGE_BYTE_ORDER_LITTLE_ENDIAN);
  gsize size = 0;
  guchar* bytes = g_dbus_message_to_blob(message, &size, G_DBUS_CAPABILITY_FLAGS_NONE, nullptr);
  // The size is passed because the wire format contains null bytes, at which a plain C string
  // would end.
  std::string blob(reinterpret_cast<char*>(bytes), size);
  g_free(bytes);
  // Blob takes over the caller's reference, so a message must not be used after it.
  g_object_unref(message);
  return blob;
}

std::string Reply(guint32 serial, GVariant* body, const char* sender) {
  GDBusMessage* message = g_dbus_message_new();
  g_dbus_message_set_message_type(message, G_DBUS_MESSAGE_TYPE_METHOD_RETURN);
  // Ties the answer to the question with this serial: 4 asks for the owner, 5 and then 6 for the
  // status.
  g_dbus_message_set_reply_serial(message, serial);
  g_dbus_message_set_body(message, body);
  return Blob(message, sender);
}

std::string Error(guint32 serial, const char* sender) {
  GDBusMessage* message = g_dbus_message_new();
  g_dbus_message_set_message_type(message, G_DBUS_MESSAGE_TYPE_ERROR);
  g_dbus_message_set_reply_serial(message, serial);
  // D-Bus requires an error message to carry a name besides its reply serial.
  g_dbus_message_set_error_name(message, "org.freedesktop.DBus.Error.NameHasNoOwner");
  return Blob(message, sender);
}

std::string Owner(const char* name, const char* sender = "org.freedesktop.DBus") {
  return Reply(4, g_variant_new("(s)", name), sender);
}

std::string Enabled(guint32 serial, bool on, const char* sender) {
  // The boolean is wrapped in a variant, the form in which a property's value is returned.
  return Reply(serial, g_variant_new("(v)", g_variant_new_boolean(on)), sender);
}

std::string StatusChanged(bool on, const char* sender, bool big = false) {
  GVariantBuilder changed;
  g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
  // Another property of another type comes first, so the reader has to step over it to reach
  // IsEnabled.
  g_variant_builder_add(&changed, "{sv}", "ScreenReaderEnabled", g_variant_new_string("x"));
  g_variant_builder_add(&changed, "{sv}", "IsEnabled", g_variant_new_boolean(on));
  GDBusMessage* message = g_dbus_message_new_signal(
      "/org/a11y/bus", "org.freedesktop.DBus.Properties", "PropertiesChanged");
  g_dbus_message_set_body(message, g_variant_new("(sa{sv}@as)", "org.a11y.Status", &changed,
                                                 g_variant_new_strv(nullptr, 0)));
  return Blob(message, sender, big);
}

// An empty new owner means that the name is no longer owned.
std::string OwnerChanged(const char* old, const char* now, const char* sender) {
  GDBusMessage* message = g_dbus_message_new_signal("/org/freedesktop/DBus", "org.freedesktop.DBus",
                                                    "NameOwnerChanged");
  g_dbus_message_set_body(message, g_variant_new("(sss)", "org.a11y.Bus", old, now));
  return Blob(message, sender);
}

struct Step {
  const char* what;
  std::string bytes;
  // -1 while nothing is known yet, 0 for off, 1 for on.
  int status;  // after the step
};

// The status counts only from the accessibility bus's current owner, its owner's changes only
// from the bus daemon, answers only for the latest questions; a peer that sends the same
// messages changes nothing.
TEST(AccessibilityStatusTest, TheStatusIsTakenOnlyFromItsRealSenders) {
  const char* kBus = "org.freedesktop.DBus";
  // Each step builds on the state left by those before it, so their order matters. When :1.8 takes
  // over, the status stays 1 until question 6 is answered; an answer to 5 is stale even from the
  // right sender. When the owner leaves, the status is 0 at once.
  const Step steps[] = {
      {"the owner from another peer", Owner(":1.66", ":1.66"), -1},
      {"the status from a peer before the owner is known", StatusChanged(true, ":1.66"), -1},
      {"the owner, from the bus", Owner(":1.7"), -1},
      {"the answer from another peer", Enabled(5, true, ":1.66"), -1},
      {"the answer from the owner", Enabled(5, true, ":1.7"), 1},
      {"a change from another peer", StatusChanged(false, ":1.66"), 1},
      {"the owner leaving, said by another peer", OwnerChanged(":1.7", "", ":1.66"), 1},
      {"a new owner, said by another peer", OwnerChanged(":1.7", ":1.66", ":1.66"), 1},
      {"a change from the owner", StatusChanged(false, ":1.7", true), 0},
      {"the owner's change back", StatusChanged(true, ":1.7"), 1},
      {"a new owner, from the bus", OwnerChanged(":1.7", ":1.8", kBus), 1},
      {"the old answer from the new owner", Enabled(5, false, ":1.8"), 1},
      {"a change from the old owner", StatusChanged(false, ":1.7"), 1},
      {"the new owner's answer", Enabled(6, false, ":1.8"), 0},
      {"the new owner's change", StatusChanged(true, ":1.8"), 1},
      {"the owner leaving, from the bus", OwnerChanged(":1.8", "", kBus), 0},
      {"a change from the owner that left", StatusChanged(true, ":1.8"), 0},
  };
  // Forgets the owner and the questions asked, so that the serials start from 4 again.
  platform::accessibility::StopStatus();
  for (const Step& step : steps) EXPECT_EQ(TakeStatusBytes(step.bytes), step.status) << step.what;
  platform::accessibility::StopStatus();
}

// Where the name has no owner the answer is an error from the bus: off. Messages split
// anywhere, longer than the reader takes, or not of the bus's format are no fault.
TEST(AccessibilityStatusTest, TheReaderTakesAnyBytesInAnyPieces) {
  platform::accessibility::StopStatus();
  // Both messages arrive in one call, so the reader must go on to the second after the first.
  EXPECT_EQ(TakeStatusBytes(Error(4, "org.freedesktop.DBus") + Error(5, "org.freedesktop.DBus")),
            0);
  platform::accessibility::StopStatus();

  // Byte by byte; then an overlong message, dropped as it comes, and one after it.
  const std::string start = Owner(":1.7") + Enabled(5, true, ":1.7");
  int status = -1;
  for (char c : start) status = TakeStatusBytes(std::string(1, c));
  EXPECT_EQ(status, 1);
  GDBusMessage* longOne =
      g_dbus_message_new_signal("/org/a11y/bus", "org.freedesktop.DBus.Properties", "Other");
  g_dbus_message_set_body(longOne, g_variant_new("(s)", std::string(200000, 'x').c_str()));
  const std::string overlong = Blob(longOne, ":1.7");
  // The status must hold at every piece, not just after the last.
  for (size_t at = 0; at < overlong.size(); at += 3000)
    EXPECT_EQ(TakeStatusBytes(overlong.substr(at, 3000)), 1);
  // This is understood only if exactly the overlong message's bytes were dropped and reading
  // resumed at the next message's start.
  EXPECT_EQ(TakeStatusBytes(StatusChanged(false, ":1.7")), 0);

  // A header whose lengths are near 2^32.
  std::string huge = Owner(":1.7");
  // Bytes 12 to 15 hold the length of the header fields, lowest byte first, here 0xFFFFFFF8. In 32
  // bits, adding the 16 bytes before them would wrap round to 8.
  huge[12] = static_cast<char>(0xF8);
  huge[13] = huge[14] = huge[15] = static_cast<char>(0xFF);
  EXPECT_EQ(TakeStatusBytes(huge), 0);
  platform::accessibility::StopStatus();
  // After the reset the status would be -1, so 0 shows that the bytes were rejected: a message
  // must start with 'l' or 'B' for its byte order.
  EXPECT_EQ(TakeStatusBytes("not a message of the bus at all"), 0) << "ends the reading: off";
  platform::accessibility::StopStatus();
}

}  // namespace
