// The name of the Wayland display a window is on, which keeps one copy of the program a display.
#include "platform/linux/single_copy/display_identity.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Each test gets a folder of its own under /tmp, with a runtime folder holding one file and a link
// to that folder, so the same path can be spelled in two ways.
class DisplayIdentityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tokinura-display-test-XXXXXX";
    // mkdtemp writes over the X's in place, so the pattern has to be a writable array. The
    // canonical form is kept because identities are compared as strings: if /tmp were itself a
    // link, a resolved answer would not match root_.
    root_ = fs::canonical(mkdtemp(pattern)).string();
    fs::create_directory(root_ + "/runtime");
    std::ofstream(root_ + "/runtime/wayland-1").put('\n');  // stands for the socket
    fs::create_directory_symlink(root_ + "/runtime", root_ + "/link");
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string root_;
};

// The bool beside each string tells an unset value, passed as null, from an empty one. Both rows
// through the link expect the /runtime spelling, so two spellings of one socket give one identity.
// No file exists for wayland-0 or wayland-2, yet each still gets its path.
TEST_F(DisplayIdentityTest, NamesTheSocketByItsPath) {
  const std::string runtime = root_ + "/runtime";
  struct Case {
    const char* what;
    std::string display;
    bool displaySet;
    std::string runtimeDir;
    bool runtimeSet;
    std::string identity;
  } cases[] = {
      {"a name in the runtime folder", "wayland-1", true, runtime, true, runtime + "/wayland-1"},
      {"the default name", "", false, runtime, true, runtime + "/wayland-0"},
      {"an empty name is the default", "", true, runtime, true, runtime + "/wayland-0"},
      {"a full path, whatever the runtime folder", runtime + "/wayland-1", true, "", false,
       runtime + "/wayland-1"},
      {"a runtime folder through a link", "wayland-1", true, root_ + "/link", true,
       runtime + "/wayland-1"},
      {"a path through a link", root_ + "/link/wayland-1", true, runtime, true,
       runtime + "/wayland-1"},
      {"another display", "wayland-2", true, runtime, true, runtime + "/wayland-2"},
      {"no runtime folder", "wayland-1", true, "", false, ""},
      {"a relative runtime folder", "wayland-1", true, "runtime", true, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::WaylandDisplayIdentity(c.displaySet ? c.display.c_str() : nullptr,
                                               c.runtimeSet ? c.runtimeDir.c_str() : nullptr),
              c.identity)
        << c.what;
  }
}

TEST_F(DisplayIdentityTest, ALongPathIsShortenedAndStaysDistinct) {
  // The slash, 150 letters and the 12 characters of /a/wayland-0 make 163, well over the 120
  // allowed below.
  const std::string deep = "/" + std::string(150, 'd');
  std::string first = platform::WaylandDisplayIdentity((deep + "/a/wayland-0").c_str(), nullptr);
  std::string second = platform::WaylandDisplayIdentity((deep + "/b/wayland-0").c_str(), nullptr);
  EXPECT_LE(first.size(), 120u);
  // rfind from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(first.rfind("wayland-0-", 0), 0u) << first;
  EXPECT_NE(first, second);
  EXPECT_EQ(first, platform::WaylandDisplayIdentity((deep + "/a/wayland-0").c_str(), nullptr));
}

}  // namespace

namespace {

// Only the first name of a list counts: "wayland,x11" goes to Wayland, "x11,wayland" does not,
// even with no X display. "waylandx" shows that the whole name is compared.
TEST(WindowDisplayTest, WaylandWhereAskedForOrWithoutAnXDisplay) {
  struct Case {
    const char* videoDriver;
    const char* display;
    bool wayland;
  } cases[] = {
      {nullptr, nullptr, true},        {nullptr, "", true},
      {nullptr, ":0", false},          {"", ":0", false},
      {"wayland", ":0", true},         {"wayland,x11", ":0", true},
      {"x11,wayland", nullptr, false}, {"x11", nullptr, false},
      {"waylandx", nullptr, false},    {"kmsdrm", nullptr, false},
      {"wayland", nullptr, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::WindowGoesToWayland(c.videoDriver, c.display), c.wayland)
        << (c.videoDriver ? c.videoDriver : "(unset)") << " / "
        << (c.display ? c.display : "(unset)");
}

}  // namespace
