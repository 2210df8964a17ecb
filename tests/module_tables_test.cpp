// What every module is handed and how its table is checked: the one session bus rule, and the
// accessibility module refusing a host of another layout as the loader refuses a module of one.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/linux/accessibility/accessibility_module.h"
#include "platform/linux/modules/module_loader.h"
#include "platform/linux/modules/session_bus.h"

namespace {

namespace a11y = platform::accessibility;

// Runs the session bus lookup against a throwaway runtime folder and the process environment, then
// loads the accessibility module with hosts whose version or size is varied. Each bus test gets a
// fresh folder from the fixture and plants a socket or a plain file named bus in it before asking
// for the address. The module test needs no fixture: it builds a host table, hands it to the
// loader and looks at whether a module comes back.
class SessionBusRuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/session-bus-XXXXXX";
    // mkdtemp writes the final name over the X's, so the template has to be a writable array.
    ASSERT_NE(mkdtemp(folder), nullptr);
    runtime = folder;
  }
  void TearDown() override {
    // rmdir removes only an empty folder, so bus has to go first.
    unlink((runtime + "/bus").c_str());
    rmdir(runtime.c_str());
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("XDG_RUNTIME_DIR");
  }
  // bind alone creates the socket file, and it stays on disk after close. Nothing accepts
  // connections on it, so the expected addresses rest on the file being a socket.
  void ListenOnUserBus() {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = runtime + "/bus";
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
  }
  std::string runtime;
};

TEST_F(SessionBusRuleTest, TheGivenAddressWinsWithoutLaunchingAndTheUserBusServesOtherwise) {
  ListenOnUserBus();
  struct Case {
    const char* given;  // DBUS_SESSION_BUS_ADDRESS, null for unset
    bool runtimeSet;
    std::string expected;  // "user" for the user bus of the runtime folder
  };
  // The user bus exists in all cases. A lone "autolaunch:" still gives no address rather than
  // falling back to it, while a variable set to nothing counts as unset.
  const Case cases[] = {
      {"unix:path=/run/other", true, "unix:path=/run/other"},
      {"autolaunch:;unix:path=/run/other", true, "unix:path=/run/other"},
      {"autolaunch:", true, ""},
      {nullptr, true, "user"},
      {"", true, "user"},
      {nullptr, false, ""},
  };
  for (const Case& c : cases) {
    if (c.given != nullptr)
      setenv("DBUS_SESSION_BUS_ADDRESS", c.given, 1);
    else
      unsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (c.runtimeSet)
      setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
    std::string expected = c.expected == "user" ? "unix:path=" + runtime + "/bus" : c.expected;
    EXPECT_EQ(platform::SessionBusAddress(), expected) << (c.given ? c.given : "(unset)");
    // What a module is handed is the same address.
    EXPECT_EQ(std::string(platform::SessionBusAddressForModules()), expected);
  }
}

TEST_F(SessionBusRuleTest, ANonSocketInTheRuntimeFolderIsNoBus) {
  std::string path = runtime + "/bus";
  // Same name as the user bus but a regular file, so existence alone must not be enough.
  FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  EXPECT_EQ(platform::SessionBusAddress(), "");
}

a11y::AccessibilityHost HostOfLayout(int version, std::size_t size) {
  a11y::AccessibilityHost host{};
  host.version = version;
  host.size = size;
  host.sessionBusAddress = [] { return ""; };
  host.log = [](const char*) {};
  return host;
}

// The version asked for stays the current one whatever host.version says, so a mismatch lies in
// the host alone.
const a11y::AccessibilityModule* Load(const a11y::AccessibilityHost& host) {
  return platform::LoadModule<a11y::AccessibilityModule>(
      "accessibility", "a11y", a11y::kAccessibilityEntry, host,
      a11y::kAccessibilityInterfaceVersion, {TOKINURA_MODULE_DIR});
}

TEST(AccessibilityModuleTableTest, TheModuleTakesOnlyAHostOfItsOwnLayout) {
  const a11y::AccessibilityHost older =
      HostOfLayout(a11y::kAccessibilityInterfaceVersion - 1, sizeof(a11y::AccessibilityHost));
  EXPECT_EQ(Load(older), nullptr);
  // The version is right here, so only the size can cause the refusal.
  const a11y::AccessibilityHost smaller =
      HostOfLayout(a11y::kAccessibilityInterfaceVersion, sizeof(a11y::AccessibilityHost) - 8);
  EXPECT_EQ(Load(smaller), nullptr);
  const a11y::AccessibilityHost current =
      HostOfLayout(a11y::kAccessibilityInterfaceVersion, sizeof(a11y::AccessibilityHost));
  // This load succeeding shows that the nulls above did not come from a module that cannot be
  // found.
  const a11y::AccessibilityModule* module = Load(current);
  ASSERT_NE(module, nullptr);
  EXPECT_TRUE(a11y::SameLayout(module));
}

}  // namespace
