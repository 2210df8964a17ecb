// The real accessibility module (tokinura-a11y.so) on a message bus of this test's own
// (dbus-daemon), which the test plays as the session bus, the accessibility bus and its
// registry, and asks as a screen reader asks: where the objects are, which one says it has the
// focus, and what the entry's end names. The module reads the program's own tree of objects.
#include <dlfcn.h>
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/accessible_tree.h"
#include "platform/linux/accessibility/accessibility_module.h"
#include "platform/platform.h"
#include "tests/private_bus.h"

namespace {

namespace a11y = platform::accessibility;
namespace accessible = platform::accessible;

constexpr char kPrefix[] = "/org/a11y/atspi/accessible/";
constexpr guint32 kStateFocused = 12;
constexpr guint32 kRoleEntry = 79;

// The window's place on the screen and its scale, as the window would tell the module.
struct Window {
  int x = 100;
  int y = 50;
  int scale = 2;
  bool active = true;
} window;

std::string busAddress;
GDBusConnection* reader = nullptr;  // the registry and the screen reader
std::string moduleName;             // the module's name on the bus, from its Embed call
// What the module told of the focus, of its children and of the notices it showed, as
// "<object> <event>", objects by the last part of their path.
std::vector<std::string> told;

std::string LastPart(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

constexpr char kServices[] = R"xml(<node>
<interface name="org.a11y.Bus">
 <method name="GetAddress"><arg direction="out" type="s"/></method>
</interface>
<interface name="org.a11y.atspi.Socket">
 <method name="Embed"><arg direction="in" type="(so)"/><arg direction="out" type="(so)"/></method>
</interface>
</node>)xml";

void OnService(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
               const gchar* method, GVariant*, GDBusMethodInvocation* invocation, gpointer) {
  if (g_strcmp0(method, "GetAddress") == 0) {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", busAddress.c_str()));
    return;
  }
  moduleName = sender;
  g_dbus_method_invocation_return_value(
      invocation, g_variant_new("((so))", g_dbus_connection_get_unique_name(reader),
                                "/org/a11y/atspi/accessible/root"));
}

const GDBusInterfaceVTable kServiceVTable{OnService, nullptr, nullptr, {}};

void OnSignal(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
              const gchar* member, GVariant* parameters, gpointer) {
  if (moduleName != sender || !g_str_has_prefix(interface, "org.a11y.atspi.Event.")) return;
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(siiva{sv})"))) return;
  const char* detail = nullptr;
  int detail1 = 0;
  g_autoptr(GVariant) data = nullptr;
  g_variant_get(parameters, "(&siiv@a{sv})", &detail, &detail1, nullptr, &data, nullptr);
  std::string object = LastPart(path);
  std::string event = member;
  if (event == "StateChanged" && g_strcmp0(detail, "focused") == 0) {
    told.push_back(object + " focused " + std::to_string(detail1));
  } else if (event == "Focus") {
    told.push_back(object + " Focus");
  } else if (event == "ChildrenChanged" && g_variant_is_of_type(data, G_VARIANT_TYPE("(so)"))) {
    const char* child = nullptr;
    g_variant_get(data, "(&s&o)", nullptr, &child);
    told.push_back(object + " " + detail + " " + LastPart(child));
  } else if (event == "StateChanged" && g_strcmp0(detail, "showing") == 0 && detail1 == 1) {
    told.push_back(object + " shown");
  }
}

a11y::AccessibilityHost MakeHost() {
  a11y::AccessibilityHost host{};
  host.version = a11y::kAccessibilityInterfaceVersion;
  host.size = sizeof host;
  host.sessionBusAddress = [] { return busAddress.c_str(); };
  host.objectCount = accessible::ObjectCount;
  host.objectAt = accessible::ObjectAt;
  host.entryIndex = accessible::EntryIndex;
  host.requestAction = accessible::RequestAction;
  host.windowPlace = [](int* x, int* y, int* scale) {
    *x = window.x;
    *y = window.y;
    *scale = window.scale;
  };
  host.windowActive = [] { return window.active; };
  host.caption = "tokinura";
  host.log = [](const char*) {};
  host.focusIndex = accessible::FocusIndex;
  host.windowDescription = [] { return accessible::WindowDescription().c_str(); };
  host.announcement = [] { return accessible::Announcement().c_str(); };
  host.keyAnswered = [](int, bool) {};
  return host;
}
const a11y::AccessibilityHost kHost = MakeHost();

class AtspiModuleTest : public ::testing::Test {
 protected:
  int value = -1;  // the first object's handle
  static void SetUpTestSuite() {
    busAddress = StartPrivateBus(&bus);
    if (busAddress.empty()) return;
    reader = g_dbus_connection_new_for_address_sync(
        busAddress.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (reader == nullptr) return;
    GDBusNodeInfo* services = g_dbus_node_info_new_for_xml(kServices, nullptr);
    g_dbus_connection_register_object(reader, "/org/a11y/bus", services->interfaces[0],
                                      &kServiceVTable, nullptr, nullptr, nullptr);
    g_dbus_connection_register_object(reader, "/org/a11y/atspi/accessible/root",
                                      services->interfaces[1], &kServiceVTable, nullptr, nullptr,
                                      nullptr);
    g_dbus_node_info_unref(services);  // the registrations hold their interfaces
    for (const char* name : {"org.a11y.Bus", "org.a11y.atspi.Registry"}) {
      g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
          reader, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
          "RequestName", g_variant_new("(su)", name, 4u), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
          nullptr, nullptr);
    }
    g_dbus_connection_signal_subscribe(reader, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       G_DBUS_SIGNAL_FLAGS_NONE, OnSignal, nullptr, nullptr);
    void* handle =
        dlopen((std::string(TOKINURA_MODULE_DIR) + "/tokinura-a11y.so").c_str(), RTLD_NOW);
    auto entry =
        handle != nullptr
            ? reinterpret_cast<a11y::AccessibilityEntry>(dlsym(handle, a11y::kAccessibilityEntry))
            : nullptr;
    if (entry != nullptr) module = entry(&kHost);
  }

  static void TearDownTestSuite() { StopPrivateBus(&bus); }

  // The calculator's first value and the button beside it, then the module on the bus, embedded
  // by the registry: it says so by activating the frame.
  void SetUp() override {
    if (reader == nullptr) {
      if (g_getenv("CI") != nullptr) FAIL() << "no dbus-daemon to run a message bus";
      GTEST_SKIP() << "no dbus-daemon";
    }
    ASSERT_NE(module, nullptr) << dlerror();
    window = Window{};
    accessible::ResetTree();
    accessible::SetListener(module->changed);
    value = platform::AddAccessible(platform::kAccessibleValue, "value", 250, 35, 130, 32);
    ASSERT_GE(value, 0);
    ASSERT_GE(platform::AddAccessible(platform::kAccessibleButton, "plus", 213, 335, 32, 32), 0);
    told.clear();
    module->start();
    ASSERT_TRUE(PumpUntilFocusTold()) << "the module never reached the bus";
    told.clear();
  }

  void TearDown() override {
    if (module != nullptr) module->stop();
    accessible::SetListener(nullptr);
    accessible::ResetTree();
  }

  // Runs the module's pump and the test's side, as the program's frames do, until done() or
  // about ten seconds have passed.
  static bool PumpUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 10000; ++i) {
      module->pump();
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
      if (done()) return true;
      g_usleep(1000);
    }
    return false;
  }

  // Until the module has told of a focus.
  static bool PumpUntilFocusTold() {
    return PumpUntil([] {
      return !told.empty() && told.back().size() > 6 &&
             told.back().compare(told.back().size() - 6, 6, " Focus") == 0;
    });
  }

  // A call as a screen reader makes it; its reply printed, the module's name as "M", or the
  // error's name.
  static std::string Ask(const std::string& object, const char* interface, const char* method,
                         const char* parameters) {
    struct Answer {
      bool done = false;
      std::string text;
    } answer;
    g_dbus_connection_call(
        reader, moduleName.c_str(), (kPrefix + object).c_str(), interface, method,
        parameters != nullptr ? g_variant_new_parsed(parameters) : nullptr, nullptr,
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* answer = static_cast<Answer*>(data);
          g_autoptr(GError) error = nullptr;
          g_autoptr(GVariant) reply =
              g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
          if (reply != nullptr) {
            g_autofree gchar* printed = g_variant_print(reply, FALSE);
            answer->text = printed;
          } else {
            g_autofree gchar* name = g_dbus_error_get_remote_error(error);
            answer->text = name != nullptr ? name : error->message;
          }
          answer->done = true;
        },
        &answer);
    if (!PumpUntil([&answer] { return answer.done; })) return "(no answer)";
    for (size_t at; (at = answer.text.find(moduleName)) != std::string::npos;)
      answer.text.replace(at, moduleName.size(), "M");
    return answer.text;
  }

  static bool SaysFocused(const std::string& object) {
    std::string state = Ask(object, "org.a11y.atspi.Accessible", "GetState", nullptr);
    g_autoptr(GVariant) words =
        g_variant_parse(G_VARIANT_TYPE("(au)"), state.c_str(), nullptr, nullptr, nullptr);
    EXPECT_NE(words, nullptr) << object << ": " << state;
    if (words == nullptr) return false;
    g_autoptr(GVariant) array = g_variant_get_child_value(words, 0);
    gsize count = 0;
    const auto* bits =
        static_cast<const guint32*>(g_variant_get_fixed_array(array, &count, sizeof(guint32)));
    return count > 0 && (bits[0] & (1u << kStateFocused)) != 0;
  }

  // Opens the entry; the object it is on the bus, as the module names it when it is added.
  static std::string OpenEntry() {
    platform::OpenAccessibleEntry(300, 200, 40, 16);
    EXPECT_TRUE(PumpUntilFocusTold());
    if (told.empty() || told.front().rfind("frame add ", 0) != 0) return "(not added)";
    return told.front().substr(10);
  }

  static inline GSubprocess* bus = nullptr;
  static inline const a11y::AccessibilityModule* module = nullptr;
};

// Bounds in the window's pixels: the picture's times the scale, from the window's corner or,
// on the screen, from where the window is; hit tests use the same bounds.
TEST_F(AtspiModuleTest, BoundsAreThePicturesTimesTheScale) {
  const std::string entry = OpenEntry();
  struct Case {
    std::string object;
    const char* method;
    const char* parameters;
    const char* expected;
  };
  const Case cases[] = {
      {"0", "GetExtents", "(uint32 0,)", "((600, 120, 260, 64),)"},  // on the screen
      {"0", "GetExtents", "(uint32 1,)", "((500, 70, 260, 64),)"},   // in the window
      {"1", "GetPosition", "(uint32 0,)", "(526, 720)"},
      {"1", "GetSize", nullptr, "(64, 64)"},
      {entry, "GetExtents", "(uint32 0,)", "((700, 450, 80, 32),)"},
      {"frame", "GetExtents", "(uint32 0,)", "((100, 50, 1280, 960),)"},
      {"frame", "GetExtents", "(uint32 1,)", "((0, 0, 1280, 960),)"},
      // Inside the value as scaled and placed, outside it unscaled.
      {"0", "Contains", "(850, 180, uint32 0)", "(true,)"},
      {"frame", "GetAccessibleAtPoint", "(850, 180, uint32 0)",
       "(('M', '/org/a11y/atspi/accessible/0'),)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Ask(c.object, "org.a11y.atspi.Component", c.method, c.parameters), c.expected)
        << c.object << " " << c.method << (c.parameters != nullptr ? c.parameters : "");
  }
}

// While the entry is open it alone says it has the focus, also when the window comes back to
// the front; its end is told while it still stands: its focus loss and its removal name the
// object that the screen reader was given, and only then does the program's choice take it.
TEST_F(AtspiModuleTest, TheOpenEntryAloneHasTheFocusAndItsEndNamesIt) {
  EXPECT_TRUE(SaysFocused("frame"));
  const std::string entry = OpenEntry();
  EXPECT_EQ(told, (std::vector<std::string>{"frame add " + entry, "frame focused 0",
                                            entry + " focused 1", entry + " Focus"}));
  EXPECT_EQ(Ask(entry, "org.a11y.atspi.Accessible", "GetRole", nullptr),
            "(" + std::to_string(kRoleEntry) + ",)");
  EXPECT_TRUE(SaysFocused(entry));
  EXPECT_FALSE(SaysFocused("frame")) << "the frame says it is focused beside the entry";

  told.clear();
  window.active = false;
  ASSERT_TRUE(PumpUntil([] { return !told.empty(); }));
  window.active = true;
  ASSERT_TRUE(PumpUntilFocusTold());
  EXPECT_EQ(told, (std::vector<std::string>{entry + " focused 0", entry + " focused 1",
                                            entry + " Focus"}));
  EXPECT_FALSE(SaysFocused("frame"));

  // The program then gives the focus to the value that changed, not back to the window (whose
  // caption would be read again after every entry).
  told.clear();
  platform::CloseAccessibleEntry();
  platform::FocusAccessible(value);
  ASSERT_TRUE(PumpUntilFocusTold());
  EXPECT_EQ(told, (std::vector<std::string>{entry + " focused 0", "frame remove " + entry,
                                            "0 focused 1", "0 Focus"}));
  EXPECT_TRUE(SaysFocused("0"));
  EXPECT_FALSE(SaysFocused("frame"));
}

// Each announcement is a notification of its own that keeps its message: a screen reader that
// comes to the events only after later announcements still reads each one's own (for the last
// 16; an older one is gone), and the frame's last child is the newest.
TEST_F(AtspiModuleTest, EachAnnouncementKeepsItsOwnMessage) {
  constexpr size_t kKept = 16;
  std::vector<std::string> messages;
  for (size_t i = 0; i < kKept + 2; ++i) {
    messages.push_back("message " + std::to_string(i));
    platform::AnnounceAccessible(messages.back().c_str(), messages.back().c_str());
  }
  ASSERT_TRUE(PumpUntil([&messages] { return told.size() == messages.size(); }));
  std::vector<std::string> notices;
  for (const std::string& shown : told) notices.push_back(shown.substr(0, shown.find(' ')));
  for (size_t i = 0; i < messages.size(); ++i) {
    const bool kept = i >= messages.size() - kKept;
    EXPECT_EQ(Ask(notices[i], "org.freedesktop.DBus.Properties", "Get",
                  "('org.a11y.atspi.Accessible', 'Name')"),
              kept ? "(<'" + messages[i] + "'>,)" : "org.freedesktop.DBus.Error.UnknownMethod")
        << notices[i];
    if (kept) {
      EXPECT_EQ(Ask(notices[i], "org.a11y.atspi.Accessible", "GetIndexInParent", nullptr),
                i + 1 == messages.size() ? "(2,)" : "(-1,)")
          << notices[i];
    }
  }
  EXPECT_EQ(Ask("frame", "org.a11y.atspi.Accessible", "GetChildAtIndex", "(2,)"),
            "(('M', '/org/a11y/atspi/accessible/" + notices.back() + "'),)");
}

}  // namespace
