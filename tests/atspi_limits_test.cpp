// The calls a client of the accessibility bus may have waiting, on a message bus of the test's
// own (dbus-daemon): past its bound a client's calls are refused at once and never reach the
// module; answered calls make room again, a call that asks for no answer included.
#include "platform/linux/modules/atspi/atspi_limits.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/private_bus.h"

namespace {

namespace atspi = platform::accessibility::atspi;

constexpr char kXml[] = R"xml(<node><interface name="org.test.Waiting">
<method name="Hold"/></interface></node>)xml";

GDBusConnection* Connect(const std::string& address) {
  return g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
}

std::vector<GDBusMethodInvocation*> held;  // the calls that reached the module, unanswered

void Hold(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*,
          GDBusMethodInvocation* invocation, gpointer) {
  held.push_back(invocation);
}
const GDBusInterfaceVTable kVTable{Hold, nullptr, nullptr, {}};

struct Answers {
  int replies = 0;
  int refusals = 0;
};

void Answered(GObject* source, GAsyncResult* result, gpointer data) {
  auto* answers = static_cast<Answers*>(data);
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply != nullptr) {
    ++answers->replies;
    g_variant_unref(reply);
    return;
  }
  gchar* remote = g_dbus_error_get_remote_error(error);
  if (g_strcmp0(remote, "org.freedesktop.DBus.Error.LimitsExceeded") == 0) ++answers->refusals;
  g_free(remote);
  g_error_free(error);
}

class AtspiLimitsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    busAddress = StartPrivateBus(&bus);
    if (busAddress.empty()) return;
  }

  static void TearDownTestSuite() { StopPrivateBus(&bus); }

  void SetUp() override {
    if (busAddress.empty()) {
      if (g_getenv("CI") != nullptr) FAIL() << "no dbus-daemon to run a message bus";
      GTEST_SKIP() << "no dbus-daemon";
    }
    module = Connect(busAddress);
    client = Connect(busAddress);
    ASSERT_NE(module, nullptr);
    ASSERT_NE(client, nullptr);
    info = g_dbus_node_info_new_for_xml(kXml, nullptr);
    filter = atspi::LimitCalls(module);
    g_dbus_connection_register_object(module, "/waiting", info->interfaces[0], &kVTable, nullptr,
                                      nullptr, nullptr);
    held.clear();
  }

  void TearDown() override {
    AnswerHeld();
    if (module != nullptr) atspi::StopLimitingCalls(module, filter);
    for (GDBusConnection** connection : {&module, &client}) {
      if (*connection == nullptr) continue;
      g_dbus_connection_close_sync(*connection, nullptr, nullptr);
      g_clear_object(connection);
    }
    if (info != nullptr) g_dbus_node_info_unref(info);
  }

  static bool RunUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 10000; ++i) {
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
      if (done()) return true;
      g_usleep(1000);
    }
    return false;
  }

  void Call(Answers* answers) {
    g_dbus_connection_call(client, g_dbus_connection_get_unique_name(module), "/waiting",
                           "org.test.Waiting", "Hold", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                           nullptr, Answered, answers);
  }

  // A call as the client's own message, with the serial and flags given.
  void Send(guint32 serial, bool noReply) {
    GDBusMessage* message = g_dbus_message_new_method_call(
        g_dbus_connection_get_unique_name(module), "/waiting", "org.test.Waiting", "Hold");
    g_dbus_message_set_serial(message, serial);
    if (noReply) g_dbus_message_set_flags(message, G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED);
    g_dbus_connection_send_message(client, message, G_DBUS_SEND_MESSAGE_FLAGS_PRESERVE_SERIAL,
                                   nullptr, nullptr);
    g_object_unref(message);
  }

  void AnswerHeld() {
    for (GDBusMethodInvocation* invocation : held)
      g_dbus_method_invocation_return_value(invocation, nullptr);
    held.clear();
  }

  static inline GSubprocess* bus = nullptr;
  static inline std::string busAddress;
  GDBusConnection* module = nullptr;
  GDBusConnection* client = nullptr;
  GDBusNodeInfo* info = nullptr;
  guint filter = 0;
};

TEST_F(AtspiLimitsTest, CallsPastAClientsBoundAreRefusedAndAnswersMakeRoom) {
  constexpr int kBound = atspi::kCallsWaitingPerClient;
  Answers first;
  for (int i = 0; i < kBound + 8; ++i) Call(&first);
  ASSERT_TRUE(RunUntil([&] { return first.refusals == 8; })) << first.refusals << " refused";
  // The refusals left after the calls they answer: every call admitted has arrived.
  ASSERT_TRUE(RunUntil([&] { return static_cast<int>(held.size()) == kBound; })) << held.size();
  AnswerHeld();
  ASSERT_TRUE(RunUntil([&] { return first.replies == kBound; }));

  // Room again for as many, after a call that asked for no answer was answered all the same.
  Send(1000000, true);
  ASSERT_TRUE(RunUntil([&] { return held.size() == 1; }));
  AnswerHeld();
  // Its answer is written (and counted) before the next calls are sent.
  ASSERT_TRUE(g_dbus_connection_flush_sync(module, nullptr, nullptr));
  Answers third;
  for (int i = 0; i < kBound; ++i) Call(&third);
  ASSERT_TRUE(RunUntil([&] { return static_cast<int>(held.size()) == kBound; })) << held.size();
  EXPECT_EQ(third.refusals, 0);
}

}  // namespace
