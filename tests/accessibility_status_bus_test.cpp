// The accessibility status read from a message bus of the test's own (dbus-daemon): the owner
// of org.a11y.Bus, played here, switches accessibility on and off; an ordinary connection
// that sends the same signals to the reader changes nothing.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "platform/linux/accessibility/accessibility_status.h"
#include "tests/private_bus.h"

namespace {

namespace a11y = platform::accessibility;

constexpr char kStatusXml[] = R"xml(<node>
<interface name="org.a11y.Status"><property name="IsEnabled" type="b" access="readwrite"/></interface>
</node>)xml";

GDBusConnection* Connect(const std::string& address) {
  return g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
}

GVariant* CallBus(GDBusConnection* connection, const char* method, GVariant* parameters) {
  return g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                     "org.freedesktop.DBus", method, parameters, nullptr,
                                     G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
}

// A connection that can own org.a11y.Bus and says whether accessibility is on. Its questions
// are counted as they arrive; while `silent`, they are left unanswered.
struct StatusOwner {
  GDBusConnection* connection = nullptr;
  bool enabled = false;
  std::atomic<int> asked{0};
  std::atomic<bool> silent{false};
};

GDBusMessage* CountQuestion(GDBusConnection*, GDBusMessage* message, gboolean incoming,
                            gpointer data) {
  auto* owner = static_cast<StatusOwner*>(data);
  if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL ||
      g_strcmp0(g_dbus_message_get_member(message), "Get") != 0)
    return message;
  ++owner->asked;
  if (!owner->silent) return message;
  g_object_unref(message);
  return nullptr;
}

GVariant* GetEnabled(GDBusConnection*, const char*, const char*, const char*, const char*, GError**,
                     gpointer data) {
  return g_variant_new_boolean(static_cast<StatusOwner*>(data)->enabled);
}

const GDBusInterfaceVTable kStatusVTable{nullptr, GetEnabled, nullptr, {}};

class AccessibilityStatusBusTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    busAddress = StartPrivateBus(&bus);
    if (busAddress.empty()) return;
    info = g_dbus_node_info_new_for_xml(kStatusXml, nullptr);
  }

  static void TearDownTestSuite() { StopPrivateBus(&bus); }

  void SetUp() override {
    if (busAddress.empty()) {
      if (g_getenv("CI") != nullptr) FAIL() << "no dbus-daemon to run a message bus";
      GTEST_SKIP() << "no dbus-daemon";
    }
    for (StatusOwner* owner : {&first, &second}) {
      owner->connection = Connect(busAddress);
      ASSERT_NE(owner->connection, nullptr);
      g_dbus_connection_add_filter(owner->connection, CountQuestion, owner, nullptr);
      g_dbus_connection_register_object(owner->connection, "/org/a11y/bus", info->interfaces[0],
                                        &kStatusVTable, owner, nullptr, nullptr);
    }
    peer = Connect(busAddress);
    ASSERT_NE(peer, nullptr);
  }

  void TearDown() override {
    a11y::StopStatus();
    for (GDBusConnection** connection : {&first.connection, &second.connection, &peer}) {
      if (*connection == nullptr) continue;
      g_dbus_connection_close_sync(*connection, nullptr, nullptr);
      g_clear_object(connection);
    }
  }

  // Runs the reader and the test's own connections until done() or about ten seconds passed.
  static bool PollUntil(const std::function<bool(int)>& done) {
    for (int i = 0; i < 10000; ++i) {
      const int status = a11y::PollStatus();
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
      if (done(status)) return true;
      g_usleep(1000);
    }
    return false;
  }

  // The owner takes org.a11y.Bus from whoever has it, as a restarted accessibility bus does;
  // a reader that runs then asks it.
  static bool TakeName(StatusOwner* owner, bool asked = true) {
    const int before = owner->asked;
    // Allowed to be replaced, and replacing the owner before.
    GVariant* reply = CallBus(owner->connection, "RequestName",
                              g_variant_new("(su)", "org.a11y.Bus", 1u | 2u | 4u));
    if (reply == nullptr) return false;
    g_variant_unref(reply);
    return !asked || PollUntil([&](int) { return owner->asked > before; });
  }

  // The reader's unique name: the one connection on the bus that is not the test's own.
  std::string ReaderName() {
    std::vector<std::string> own;
    for (GDBusConnection* connection : {first.connection, second.connection, peer})
      own.emplace_back(g_dbus_connection_get_unique_name(connection));
    GVariant* names = CallBus(peer, "ListNames", nullptr);
    std::string reader;
    GVariantIter* iter = nullptr;
    g_variant_get(names, "(as)", &iter);
    const char* name = nullptr;
    while (g_variant_iter_next(iter, "&s", &name)) {
      if (name[0] == ':' && std::find(own.begin(), own.end(), name) == own.end()) reader = name;
    }
    g_variant_iter_free(iter);
    g_variant_unref(names);
    return reader;
  }

  // What an ordinary connection sends to the reader alone: the status changed to `on`, and
  // the accessibility bus gone (switching off) or owned by the peer (switching on). Once the
  // bus has answered the peer's next call, it has passed them on.
  void Spoof(bool on) {
    const std::string reader = ReaderName();
    ASSERT_FALSE(reader.empty());
    GVariantBuilder changed;
    g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&changed, "{sv}", "IsEnabled", g_variant_new_boolean(on));
    ASSERT_TRUE(g_dbus_connection_emit_signal(
        peer, reader.c_str(), "/org/a11y/bus", "org.freedesktop.DBus.Properties",
        "PropertiesChanged",
        g_variant_new("(sa{sv}@as)", "org.a11y.Status", &changed, g_variant_new_strv(nullptr, 0)),
        nullptr));
    const char* owner = g_dbus_connection_get_unique_name(first.connection);
    const char* self = g_dbus_connection_get_unique_name(peer);
    ASSERT_TRUE(g_dbus_connection_emit_signal(
        peer, reader.c_str(), "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameOwnerChanged",
        g_variant_new("(sss)", "org.a11y.Bus", on ? "" : owner, on ? self : ""), nullptr));
    GVariant* id = CallBus(peer, "GetId", nullptr);
    ASSERT_NE(id, nullptr);
    g_variant_unref(id);
  }

  static inline GSubprocess* bus = nullptr;
  static inline std::string busAddress;
  static inline GDBusNodeInfo* info = nullptr;
  StatusOwner first;
  StatusOwner second;
  GDBusConnection* peer = nullptr;
};

// The spoofed signals reach the reader before the bus tells it of a new owner: once that new
// owner has been asked, the reader has read them, and the status is still the owner's.
TEST_F(AccessibilityStatusBusTest, AnOrdinaryConnectionCannotSwitchAccessibilityOnOrOff) {
  for (bool on : {true, false}) {
    SCOPED_TRACE(on ? "on at the start" : "off at the start");
    first.enabled = on;
    second.silent = true;
    ASSERT_TRUE(TakeName(&first, false));
    a11y::StartStatus(busAddress);
    ASSERT_TRUE(PollUntil([&](int status) { return status == (on ? 1 : 0); }));
    Spoof(!on);
    ASSERT_TRUE(TakeName(&second)) << "the new owner was not asked";
    EXPECT_EQ(a11y::PollStatus(), on ? 1 : 0) << "the peer's signals were taken";
    // The owner's own change counts; so does the name going back to the first owner.
    second.enabled = !on;
    GVariantBuilder changed;
    g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&changed, "{sv}", "IsEnabled", g_variant_new_boolean(!on));
    ASSERT_TRUE(g_dbus_connection_emit_signal(
        second.connection, nullptr, "/org/a11y/bus", "org.freedesktop.DBus.Properties",
        "PropertiesChanged",
        g_variant_new("(sa{sv}@as)", "org.a11y.Status", &changed, g_variant_new_strv(nullptr, 0)),
        nullptr));
    EXPECT_TRUE(PollUntil([&](int status) { return status == (on ? 0 : 1); }));
    ASSERT_TRUE(TakeName(&first));
    EXPECT_TRUE(PollUntil([&](int status) { return status == (on ? 1 : 0); }));
    // The accessibility bus leaving for good is off.
    GVariant* released =
        CallBus(first.connection, "ReleaseName", g_variant_new("(s)", "org.a11y.Bus"));
    ASSERT_NE(released, nullptr);
    g_variant_unref(released);
    EXPECT_TRUE(PollUntil([](int status) { return status == 0; }));
    a11y::StopStatus();
    second.silent = false;
  }
}

}  // namespace
