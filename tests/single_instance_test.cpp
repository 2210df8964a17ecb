// The per-user lock that keeps a second copy from starting: where it lives, and that nobody
// else can take its place first.
#include "platform/linux/single_copy/single_instance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/single_copy/display_name.h"

namespace {

namespace fs = std::filesystem;

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tokinura-lock-test-XXXXXX";
    root_ = mkdtemp(pattern);
    for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "HOME", "TMPDIR"}) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? value : "");
      unsetenv(name);
    }
    setenv("TMPDIR", (root_ + "/tmp").c_str(), 1);
    fs::create_directory(root_ + "/tmp");
  }

  void TearDown() override {
    platform::ReleaseSingleInstance();
    for (const auto& [name, value] : saved_) {
      if (value.empty())
        unsetenv(name.c_str());
      else
        setenv(name.c_str(), value.c_str(), 1);
    }
    fs::permissions(root_, fs::perms::owner_all);
    fs::remove_all(root_);
  }

  // Takes the lock in this process; *reason is what goes to the log.
  static int Acquire(std::string* reason) {
    return platform::AcquireSingleInstance("\xE3\x83\x88\xE3\x82\xAD", "", reason);
  }

  // What a second copy started now would get, on the display named.
  static int SecondCopy(const std::string& display = "") {
    pid_t child = fork();
    if (child == 0) {
      std::string reason;
      _exit(platform::AcquireSingleInstance("\xE3\x83\x88\xE3\x82\xAD", display, &reason) == 0 ? 0
                                                                                               : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : -1;
  }

  std::string root_;
  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(SingleInstanceTest, SecondCopyIsRefusedWhereverTheLockLives) {
  struct Place {
    const char* variable;
    std::string value;
    std::string folder;  // where the lock is expected
  };
  const Place places[] = {
      {"XDG_RUNTIME_DIR", root_ + "/runtime", root_ + "/runtime"},
      {"XDG_CACHE_HOME", root_ + "/cache", root_ + "/cache/tokinura"},
      {"HOME", root_ + "/home", root_ + "/home/.cache/tokinura"},
      {"TMPDIR", root_ + "/tmp", root_ + "/tmp/tokinura-" + std::to_string(getuid())},
  };
  for (const Place& place : places) {
    SCOPED_TRACE(place.variable);
    for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "HOME"}) unsetenv(name);
    fs::create_directories(place.value);
    if (std::string(place.variable) == "XDG_RUNTIME_DIR") chmod(place.value.c_str(), 0700);
    setenv(place.variable, place.value.c_str(), 1);
    std::string reason;
    ASSERT_EQ(Acquire(&reason), 0) << reason;
    EXPECT_NE(reason.find(place.folder + "/"), std::string::npos) << reason;
    struct stat info {};
    ASSERT_EQ(stat(place.folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u) << "the lock's folder is private";
    EXPECT_EQ(SecondCopy(), -1);
    platform::ReleaseSingleInstance();
    EXPECT_EQ(SecondCopy(), 0) << "the lock goes with its holder";
  }
}

// A folder or a file planted by someone else, or a runtime folder that others may write to, is
// passed over for the next place; it never stops the program.
TEST_F(SingleInstanceTest, PlantedOrSharedPlacesArePassedOver) {
  std::string runtime = root_ + "/runtime";
  fs::create_directory(runtime);
  chmod(runtime.c_str(), 0777);  // writable by everyone
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  std::string cache = root_ + "/cache";
  fs::create_directories(cache + "/tokinura");
  fs::create_symlink(root_ + "/elsewhere", cache + "/tokinura/\xE3\x83\x88\xE3\x82\xAD.lock");
  setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  std::string reason;
  ASSERT_EQ(Acquire(&reason), 0) << reason;
  std::string expected = root_ + "/tmp/tokinura-" + std::to_string(getuid()) + "/";
  EXPECT_NE(reason.find(expected), std::string::npos) << reason;
  EXPECT_FALSE(fs::exists(root_ + "/elsewhere")) << "no file made through a planted link";
  EXPECT_EQ(SecondCopy(), -1);
  platform::ReleaseSingleInstance();

  // Every place taken: the program still starts, and says so.
  fs::remove_all(expected);
  fs::create_symlink(root_ + "/elsewhere", root_ + "/tmp/tokinura-" + std::to_string(getuid()));
  ASSERT_EQ(Acquire(&reason), 0);
  EXPECT_NE(reason.find("no private folder"), std::string::npos) << reason;
}

// The same user with one home folder runs a copy on each display; a second copy on the same
// display, however its name is written, is refused.
TEST_F(SingleInstanceTest, OneCopyPerDisplay) {
  std::string runtime = root_ + "/runtime";
  fs::create_directory(runtime);
  chmod(runtime.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  std::string reason;
  ASSERT_EQ(platform::AcquireSingleInstance("\xE3\x83\x88\xE3\x82\xAD", ":0", &reason), 0)
      << reason;
  EXPECT_EQ(SecondCopy(platform::NormalX11DisplayName(":0")), -1);
  EXPECT_EQ(SecondCopy(platform::NormalX11DisplayName("unix:0.0")), -1);
  EXPECT_EQ(SecondCopy(platform::NormalX11DisplayName(":1")), 0);
  EXPECT_EQ(SecondCopy("wayland:wayland-0"), 0);
  ASSERT_EQ(platform::AcquireSingleInstance("\xE3\x83\x88\xE3\x82\xAD", ":1", &reason), 0);
  EXPECT_EQ(SecondCopy(":1"), -1);
  EXPECT_EQ(SecondCopy(":0"), 0) << "the lock of :0 went with its holder's new lock";
}

TEST(DisplayNameTest, WaysOfWritingADisplayAgree) {
  struct Case {
    const char* written;
    const char* name;
  };
  for (Case c :
       {Case{":0", ":0"}, Case{":0.0", ":0"}, Case{"unix:0", ":0"}, Case{"unix:0.1", ":0"},
        Case{":12", ":12"}, Case{"host:1.0", "host:1"}, Case{"localhost:10.0", "localhost:10"},
        Case{"[::1]:3", "[::1]:3"}, Case{"", ""}}) {
    EXPECT_EQ(platform::NormalX11DisplayName(c.written), c.name) << c.written;
  }
  EXPECT_EQ(platform::NormalX11DisplayName(nullptr), "");
}

// The window prefers X11: DISPLAY names the display unless SDL_VIDEODRIVER asks for Wayland;
// without DISPLAY the Wayland display's socket names it.
TEST(DisplayNameTest, TheDisplayOfTheWindow) {
  struct Case {
    const char* x11;
    const char* wayland;
    const char* driver;
    const char* name;
  };
  const char* variables[] = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR"};
  std::vector<std::pair<std::string, bool>> saved;
  for (const char* variable : variables) {
    const char* value = std::getenv(variable);
    saved.emplace_back(value ? value : "", value != nullptr);
  }
  auto put = [](const char* variable, const char* value) {
    if (value)
      setenv(variable, value, 1);
    else
      unsetenv(variable);
  };
  put("XDG_RUNTIME_DIR", "/nonexistent-runtime");
  for (Case c : {Case{"unix:1.0", "wayland-1", nullptr, ":1"},
                 Case{nullptr, "wayland-1", nullptr, "wayland:/nonexistent-runtime/wayland-1"},
                 Case{"", "wayland-1", nullptr, "wayland:/nonexistent-runtime/wayland-1"},
                 Case{":1", "wayland-1", "wayland", "wayland:/nonexistent-runtime/wayland-1"},
                 Case{":1", "wayland-1", "x11,wayland", ":1"},
                 Case{nullptr, "/sockets/w", nullptr, "wayland:/sockets/w"}}) {
    put("DISPLAY", c.x11);
    put("WAYLAND_DISPLAY", c.wayland);
    put("SDL_VIDEODRIVER", c.driver);
    EXPECT_EQ(platform::DisplayName(), c.name) << (c.x11 ? c.x11 : "(no DISPLAY)");
  }
  for (size_t i = 0; i < saved.size(); ++i)
    put(variables[i], saved[i].second ? saved[i].first.c_str() : nullptr);
}

}  // namespace
