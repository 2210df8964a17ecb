// The real IBus and Fcitx5 modules against framework services played by this test on a message
// bus of its own: services that never answer, that answer after the attempt was given up, and
// that appear on the bus and leave it. Each attempt's calls must finish on their own
// connection and report nothing once the attempt is closed.
#include <dlfcn.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <ibus.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/linux/input_method/framework.h"
#include "tests/private_bus.h"

namespace ic = platform::input_context;

namespace {

// What the module told the program.
struct Heard {
  std::vector<bool> connected;
  int disconnected = 0;
  std::vector<std::pair<int, bool>> keys;
  std::vector<std::string> commits;
} heard;

ic::FrameworkHost MakeHost() {
  ic::FrameworkHost host{};
  host.version = ic::kFrameworkInterfaceVersion;
  host.size = sizeof host;
  host.sessionBusAddress = [] {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return address != nullptr ? address : "";
  };
  host.connected = [](bool ready) { heard.connected.push_back(ready); };
  host.disconnected = [] { ++heard.disconnected; };
  host.keyAnswered = [](int serial, bool handled) { heard.keys.emplace_back(serial, handled); };
  host.commit = [](std::string_view text) { heard.commits.emplace_back(text); };
  host.keyTyped = [](unsigned, unsigned) {};
  host.hideComposition = [] {};
  host.hideCandidates = [] {};
  host.ibusPreedit = [](std::string_view, const std::vector<platform::ime::IbusAttribute>&, int) {};
  host.ibusLookupTable = [](const std::vector<std::string>&, int, bool, std::string_view) {};
  host.ibusMode = [](std::string_view, std::string_view) {};
  host.fcitxPreedit = [](const std::vector<platform::ime::FcitxSegment>&, int) {};
  host.fcitxPanel = [](const std::vector<std::string>&, int, std::string_view, int) {};
  host.fcitxInputMethod = [](std::string_view) {};
  return host;
}
const ic::FrameworkHost kHost = MakeHost();

// GLib's complaints (a call finished on the wrong object, a null connection): each is a fault.
std::vector<std::string> complaints;

void OnComplaint(const gchar* domain, GLogLevelFlags, const gchar* message, gpointer) {
  complaints.push_back(std::string(domain != nullptr ? domain : "") + ": " + message);
}

constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.fcitx.Fcitx.InputMethod1">
    <method name="CreateInputContext">
      <arg type="a(ss)" direction="in"/><arg type="o" direction="out"/><arg type="ay" direction="out"/>
    </method>
  </interface>
  <interface name="org.fcitx.Fcitx.InputContext1">
    <method name="ProcessKeyEvent">
      <arg type="u" direction="in"/><arg type="u" direction="in"/><arg type="u" direction="in"/>
      <arg type="b" direction="in"/><arg type="u" direction="in"/><arg type="b" direction="out"/>
    </method>
    <method name="FocusIn"/><method name="FocusOut"/><method name="Reset"/><method name="DestroyIC"/>
    <method name="SetCapability"><arg type="t" direction="in"/></method>
    <method name="SetCursorRect">
      <arg type="i" direction="in"/><arg type="i" direction="in"/><arg type="i" direction="in"/>
      <arg type="i" direction="in"/>
    </method>
  </interface>
  <interface name="org.fcitx.Fcitx.Controller1">
    <method name="SetCurrentIM"><arg type="s" direction="in"/></method>
  </interface>
  <interface name="org.freedesktop.IBus">
    <method name="CreateInputContext"><arg type="s" direction="in"/><arg type="o" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.IBus.InputContext">
    <method name="ProcessKeyEvent">
      <arg type="u" direction="in"/><arg type="u" direction="in"/><arg type="u" direction="in"/>
      <arg type="b" direction="out"/>
    </method>
    <method name="SetCapabilities"><arg type="u" direction="in"/></method>
    <method name="FocusIn"/><method name="FocusOut"/><method name="Reset"/><method name="Destroy"/>
    <method name="SetCursorLocation">
      <arg type="i" direction="in"/><arg type="i" direction="in"/><arg type="i" direction="in"/>
      <arg type="i" direction="in"/>
    </method>
  </interface>
</node>)xml";

// The framework's side of the bus, served from the same main context the modules pump.
struct FakeService {
  GDBusConnection* connection = nullptr;
  GDBusNodeInfo* node = nullptr;
  std::vector<guint> registrations;
  bool holdCreate = false;  // context requests wait in created until answered by the test
  bool holdKeys = false;    // keys wait in keys
  std::vector<GDBusMethodInvocation*> created;
  std::vector<GDBusMethodInvocation*> keys;
  std::vector<std::string> calls;  // "Member" of every call received, in order
  int contexts = 0;
  std::string client;  // the unique name of the connection that asked for the latest context
};
FakeService service;

void AnswerCreate(GDBusMethodInvocation* invocation) {
  std::string interface = g_dbus_method_invocation_get_interface_name(invocation);
  ++service.contexts;
  if (interface == "org.freedesktop.IBus") {
    std::string path = "/org/freedesktop/IBus/InputContext_" + std::to_string(service.contexts);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", path.c_str()));
  } else {
    std::string path = "/org/freedesktop/portal/inputcontext/" + std::to_string(service.contexts);
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(o@ay)", path.c_str(),
                                  g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1)));
  }
}

void OnMethod(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
              const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
              gpointer) {
  std::string name = method;
  if (name == "CreateInputContext") service.client = sender;
  if (name == "SetCurrentIM") {
    const char* im = nullptr;
    g_variant_get(parameters, "(&s)", &im);
    name += std::string(" ") + im;
  }
  service.calls.push_back(name);
  if (name == "CreateInputContext") {
    if (service.holdCreate)
      service.created.push_back(invocation);
    else
      AnswerCreate(invocation);
  } else if (name == "ProcessKeyEvent") {
    if (service.holdKeys)
      service.keys.push_back(invocation);
    else
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", TRUE));
  } else {
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
}

const GDBusInterfaceVTable kVTable{OnMethod, nullptr, nullptr, {}};

// Every object under a path the modules use: the input method, the contexts, the controller.
gchar** Children(GDBusConnection*, const gchar*, const gchar*, gpointer) {
  gchar** none = g_new0(gchar*, 1);
  return none;
}

GDBusInterfaceInfo** Interfaces(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                gpointer) {
  GDBusInterfaceInfo** all = g_new0(GDBusInterfaceInfo*, 6);
  for (int i = 0; i < 5; ++i) all[i] = g_dbus_interface_info_ref(service.node->interfaces[i]);
  return all;
}

const GDBusInterfaceVTable* Dispatch(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                     const gchar*, gpointer*, gpointer) {
  return &kVTable;
}

const GDBusSubtreeVTable kSubtree{Children, Interfaces, Dispatch, {}};

bool Own(const char* name, bool own) {
  GVariant* reply = g_dbus_connection_call_sync(
      service.connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      own ? "RequestName" : "ReleaseName",
      own ? g_variant_new("(su)", name, 4u) : g_variant_new("(s)", name), nullptr,
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  if (reply == nullptr) return false;
  g_variant_unref(reply);
  return true;
}

const ic::Framework* LoadModule(const char* name) {
  std::string path = std::string(TOKINURA_MODULE_DIR) + "/tokinura-" + name + ".so";
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  auto entry = reinterpret_cast<ic::FrameworkEntry>(dlsym(handle, ic::kFrameworkEntry));
  return entry != nullptr ? entry(&kHost) : nullptr;
}

class FakeBusTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    busAddress = StartPrivateBus(&bus);
    if (busAddress.empty()) return;
    // Where the modules look: Fcitx5 on the session bus, IBus at its own address.
    g_setenv("DBUS_SESSION_BUS_ADDRESS", busAddress.c_str(), TRUE);
    g_setenv("IBUS_ADDRESS", busAddress.c_str(), TRUE);
    service.connection = g_dbus_connection_new_for_address_sync(
        busAddress.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    service.node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    for (const char* root : {"/org/freedesktop/portal", "/org/freedesktop/portal/inputcontext",
                             "/controller", "/org/freedesktop/IBus"}) {
      service.registrations.push_back(g_dbus_connection_register_subtree(
          service.connection, root, &kSubtree, G_DBUS_SUBTREE_FLAGS_DISPATCH_TO_UNENUMERATED_NODES,
          nullptr, nullptr, nullptr));
    }
    g_log_set_handler("GLib-GIO",
                      static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
                      OnComplaint, nullptr);
    g_log_set_handler("GLib-GObject",
                      static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
                      OnComplaint, nullptr);
    g_log_set_handler("GLib",
                      static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
                      OnComplaint, nullptr);
    fcitx = LoadModule("fcitx");
    ibus = LoadModule("ibus");
  }

  static void TearDownTestSuite() { StopPrivateBus(&bus); }

  void SetUp() override {
    if (busAddress.empty()) {
      if (g_getenv("CI") != nullptr) FAIL() << "no dbus-daemon to run a message bus";
      GTEST_SKIP() << "no dbus-daemon";
    }
    ASSERT_NE(fcitx, nullptr);
    ASSERT_NE(ibus, nullptr);
    heard = {};
    complaints.clear();
    service.holdCreate = false;
    service.holdKeys = false;
    service.calls.clear();
  }

  void TearDown() override {
    fcitx->close();
    ibus->close();
    for (GDBusMethodInvocation* invocation : service.created)
      g_dbus_method_invocation_return_dbus_error(invocation, "org.test.Gone", "gone");
    for (GDBusMethodInvocation* invocation : service.keys)
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
    service.created.clear();
    service.keys.clear();
    Pump(fcitx, 50);
    Own("org.fcitx.Fcitx5", false);
    Own("org.freedesktop.IBus", false);
    Pump(fcitx, 50);
  }

  // Pumps as the program's frames do, until done() or about five seconds have passed.
  static bool PumpUntil(const ic::Framework* module, const std::function<bool()>& done) {
    for (int i = 0; i < 5000; ++i) {
      module->pump();
      if (done()) return true;
      g_usleep(1000);
    }
    return false;
  }

  static void Pump(const ic::Framework* module, int frames) {
    for (int i = 0; i < frames; ++i) {
      module->pump();
      g_usleep(1000);
    }
  }

  static bool Called(const std::string& name) {
    return std::find(service.calls.begin(), service.calls.end(), name) != service.calls.end();
  }

  static inline GSubprocess* bus = nullptr;
  static inline std::string busAddress;
  static inline const ic::Framework* fcitx = nullptr;
  static inline const ic::Framework* ibus = nullptr;
};

// A framework that never answers for a context: the attempt is given up and a fresh one made.
// What is still under way for the first must finish on its own objects and report nothing.
TEST_F(FakeBusTest, AnAttemptGivenUpWhileItsContextIsBeingMadeReportsNothing) {
  for (auto [owned, module] :
       {std::pair{"org.fcitx.Fcitx5", fcitx}, std::pair{"org.freedesktop.IBus", ibus}}) {
    SCOPED_TRACE(module->name);
    heard = {};
    ASSERT_TRUE(Own(owned, true));
    service.holdCreate = true;
    ASSERT_TRUE(module->connect());
    ASSERT_TRUE(PumpUntil(module, [] { return service.created.size() == 1; }));
    module->close();
    ASSERT_TRUE(module->connect());
    Pump(module, 30);
    // The framework answers the first attempt's question after all.
    AnswerCreate(service.created.front());
    service.created.erase(service.created.begin());
    Pump(module, 30);
    EXPECT_TRUE(heard.connected.empty()) << "the fresh attempt was told of the one given up";
    // The fresh attempt gets its context when its own question is answered.
    ASSERT_TRUE(PumpUntil(module, [] { return service.created.size() == 1; }));
    AnswerCreate(service.created.front());
    service.created.clear();
    ASSERT_TRUE(PumpUntil(module, [] { return !heard.connected.empty(); }));
    Pump(module, 20);
    EXPECT_EQ(heard.connected, std::vector<bool>{true});
    EXPECT_EQ(complaints, std::vector<std::string>{});
    module->close();
    service.holdCreate = false;
    Own(owned, false);
  }
}

// Keys the framework never answers: once the attempt is closed, none of them is answered, and
// the keys of a fresh attempt are answered as sent.
TEST_F(FakeBusTest, KeysOfAClosedAttemptAreNeverAnswered) {
  for (auto [owned, module] :
       {std::pair{"org.fcitx.Fcitx5", fcitx}, std::pair{"org.freedesktop.IBus", ibus}}) {
    SCOPED_TRACE(module->name);
    heard = {};
    ASSERT_TRUE(Own(owned, true));
    ASSERT_TRUE(module->connect());
    ASSERT_TRUE(PumpUntil(module, [] { return !heard.connected.empty(); }));
    ASSERT_EQ(heard.connected, std::vector<bool>{true});
    service.holdKeys = true;
    module->processKey({.keysym = 'a', .keycode = 38}, 1);
    ASSERT_TRUE(PumpUntil(module, [] { return service.keys.size() == 1; }))
        << testing::PrintToString(service.calls) << testing::PrintToString(complaints);
    module->close();
    heard.connected.clear();
    ASSERT_TRUE(module->connect());
    ASSERT_TRUE(PumpUntil(module, [] { return !heard.connected.empty(); }));
    g_dbus_method_invocation_return_value(service.keys.front(), g_variant_new("(b)", TRUE));
    service.keys.clear();
    service.holdKeys = false;
    module->processKey({.keysym = 'b', .keycode = 56}, 2);
    ASSERT_TRUE(PumpUntil(module, [] { return !heard.keys.empty(); }));
    Pump(module, 20);
    EXPECT_EQ(heard.keys, (std::vector<std::pair<int, bool>>{{2, true}}));
    EXPECT_EQ(complaints, std::vector<std::string>{});
    module->close();
    Own(owned, false);
  }
}

// Fcitx5 is not running when asked; the attempt is closed. A Fcitx5 that then appears and
// leaves again is no business of the program's.
TEST_F(FakeBusTest, AFrameworkThatAppearsAndLeavesAfterItsAttemptWasClosedIsNotReported) {
  ASSERT_TRUE(fcitx->connect());
  ASSERT_TRUE(PumpUntil(fcitx, [] { return !heard.connected.empty(); }));
  EXPECT_EQ(heard.connected, std::vector<bool>{false});
  EXPECT_FALSE(Called("CreateInputContext")) << "a name without an owner may start a daemon";
  fcitx->close();
  ASSERT_TRUE(Own("org.fcitx.Fcitx5", true));
  Pump(fcitx, 30);
  ASSERT_TRUE(Own("org.fcitx.Fcitx5", false));
  Pump(fcitx, 30);
  EXPECT_EQ(heard.disconnected, 0);
  EXPECT_EQ(complaints, std::vector<std::string>{});
}

// While its context is in use, Fcitx5 leaving is reported once.
TEST_F(FakeBusTest, TheFrameworkLeavingWhileItsContextIsInUseIsReported) {
  ASSERT_TRUE(Own("org.fcitx.Fcitx5", true));
  ASSERT_TRUE(fcitx->connect());
  ASSERT_TRUE(PumpUntil(fcitx, [] { return !heard.connected.empty(); }));
  ASSERT_EQ(heard.connected, std::vector<bool>{true});
  ASSERT_TRUE(Own("org.fcitx.Fcitx5", false));
  ASSERT_TRUE(PumpUntil(fcitx, [] { return heard.disconnected > 0; }));
  Pump(fcitx, 20);
  EXPECT_EQ(heard.disconnected, 1);
}

// A fresh Fcitx5 context starts with the input method off: it is given the one the user had,
// after the focus, since Fcitx5 switches the context that has it.
TEST_F(FakeBusTest, AFreshFcitxContextGetsTheInputMethodBackAfterItsFocus) {
  ASSERT_TRUE(Own("org.fcitx.Fcitx5", true));
  ASSERT_TRUE(fcitx->connect());
  ASSERT_TRUE(PumpUntil(fcitx, [] { return !heard.connected.empty(); }));
  fcitx->restoreInputMethod("mozc");
  fcitx->setFocus(true);
  ASSERT_TRUE(PumpUntil(fcitx, [] { return Called("SetCurrentIM mozc"); }));
  auto focus = std::find(service.calls.begin(), service.calls.end(), "FocusIn");
  auto restore = std::find(service.calls.begin(), service.calls.end(), "SetCurrentIM mozc");
  EXPECT_LT(focus, restore) << testing::PrintToString(service.calls);
  // Only once: a later focus leaves the user's choice alone.
  fcitx->setFocus(false);
  fcitx->setFocus(true);
  Pump(fcitx, 30);
  EXPECT_EQ(std::count(service.calls.begin(), service.calls.end(), "SetCurrentIM mozc"), 1);
}

// The text a framework commits on a context, as its own signal: Fcitx5's CommitString, or
// IBus's CommitText carrying a serialized IBusText.
GVariant* CommitOf(bool ibus, const char* text) {
  if (!ibus) return g_variant_new("(s)", text);
  IBusText* made = ibus_text_new_from_string(text);
  GVariant* serialized = ibus_serializable_serialize_object(IBUS_SERIALIZABLE(made));
  g_object_unref(made);
  return g_variant_new("(v)", serialized);
}

// Another client of the bus sends the program's connection a commit, on the context's own path
// and interface, as if it were the framework, and tells it that the framework left: nothing is
// committed and the context stays. The framework's own commit, sent after them, is taken.
TEST_F(FakeBusTest, SignalsFromAnotherConnectionAreNotTaken) {
  GDBusConnection* other = g_dbus_connection_new_for_address_sync(
      busAddress.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  for (auto [owned, module] :
       {std::pair{"org.fcitx.Fcitx5", fcitx}, std::pair{"org.freedesktop.IBus", ibus}}) {
    SCOPED_TRACE(module->name);
    heard = {};
    const bool isIbus = module == ibus;
    ASSERT_TRUE(Own(owned, true));
    ASSERT_TRUE(module->connect());
    ASSERT_TRUE(PumpUntil(module, [] { return !heard.connected.empty(); }));
    ASSERT_EQ(heard.connected, std::vector<bool>{true});
    const std::string path =
        isIbus ? "/org/freedesktop/IBus/InputContext_" + std::to_string(service.contexts)
               : "/org/freedesktop/portal/inputcontext/" + std::to_string(service.contexts);
    const char* interface =
        isIbus ? "org.freedesktop.IBus.InputContext" : "org.fcitx.Fcitx.InputContext1";
    const char* member = isIbus ? "CommitText" : "CommitString";
    ASSERT_TRUE(g_dbus_connection_emit_signal(other, service.client.c_str(), path.c_str(),
                                              interface, member, CommitOf(isIbus, "spoofed"),
                                              nullptr));
    // Nor can it say that the framework left the bus: only the bus daemon tells that.
    ASSERT_TRUE(g_dbus_connection_emit_signal(
        other, service.client.c_str(), "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameOwnerChanged",
        g_variant_new("(sss)", owned, g_dbus_connection_get_unique_name(service.connection), ""),
        nullptr));
    // Once the bus has answered the other client, it has passed its signal on.
    GVariant* id = g_dbus_connection_call_sync(
        other, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId",
        nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    ASSERT_NE(id, nullptr);
    g_variant_unref(id);
    ASSERT_TRUE(g_dbus_connection_emit_signal(service.connection, service.client.c_str(),
                                              path.c_str(), interface, member,
                                              CommitOf(isIbus, "typed"), nullptr));
    ASSERT_TRUE(PumpUntil(module, [] { return !heard.commits.empty(); }));
    Pump(module, 20);
    EXPECT_EQ(heard.commits, std::vector<std::string>{"typed"});
    EXPECT_EQ(heard.disconnected, 0);
    EXPECT_EQ(complaints, std::vector<std::string>{});
    module->close();
    Own(owned, false);
  }
  g_dbus_connection_close_sync(other, nullptr, nullptr);
  g_object_unref(other);
}

}  // namespace
