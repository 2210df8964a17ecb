/*
 * Gives each test a temporary folder, a log location and a platform reset of its own, and puts the
 * working directory and XDG_STATE_HOME back afterwards. SetUp clears the hooks, so a test that
 * needs number entry installs them through StartPlatformWithNumberEntry before the platform
 * starts. The free functions count pixels in a buffer 640 wide and run code in a forked child.
 */
#include "headless_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "number_entry/window_hooks.h"

void HeadlessTest::SetUp() {
  previousDirectory_ = std::filesystem::current_path().string();
  // mkdtemp writes the folder's name over the X's, so this must be a writable array.
  char pattern[] = "/tmp/tokinura-test-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  directory_ = pattern;
  std::filesystem::current_path(directory_);
  // Where the log goes when Log.txt here cannot be used: never the user's own state folder.
  const char* state = std::getenv("XDG_STATE_HOME");
  // Kept apart from the value, since a variable set to nothing differs from one that is unset and
  // TearDown restores either.
  hadStateFolder_ = state != nullptr;
  previousStateFolder_ = hadStateFolder_ ? state : "";
  setenv("XDG_STATE_HOME", (directory_ + "/state").c_str(), 1);
  platform::headless::Reset();
  platform::SetWindowHooks({});
  calcState = {};
}

void HeadlessTest::TearDown() {
  platform::Shutdown();
  if (hadStateFolder_)
    setenv("XDG_STATE_HOME", previousStateFolder_.c_str(), 1);
  else
    unsetenv("XDG_STATE_HOME");
  // The process leaves the folder before it is removed.
  std::filesystem::current_path(previousDirectory_);
  std::filesystem::remove_all(directory_);
}

void HeadlessTest::StartPlatformWithNumberEntry() {
  InstallNumberEntryHooks();
  StartPlatform();
}

std::string HeadlessTest::LogText() {
  std::ifstream file("Log.txt", std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

void HeadlessTest::StartPlatform() {
  platform::SetGraphicsMode(640, 480, 16, 60);
  platform::SetWindowed(1);
  ASSERT_EQ(platform::Init(), 0);
  platform::SetDrawTarget(platform::kBackBuffer);
}

void HeadlessTest::DrawCalculatorFrame() {
  platform::Clear();
  UpdateFrame();
}

int CountPixels(const std::vector<std::uint32_t>& pixels, int x1, int y1, int x2, int y2,
                std::uint32_t color) {
  int count = 0;
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) count += pixels[static_cast<size_t>(y) * 640 + x] == color;
  }
  return count;
}

int CountOtherPixels(const std::vector<std::uint32_t>& pixels, int x1, int y1, int x2, int y2,
                     std::uint32_t color) {
  // Both corners are inside the area, hence the + 1: (0, 0) to (639, 479) is 640 * 480 pixels.
  return (x2 - x1 + 1) * (y2 - y1 + 1) - CountPixels(pixels, x1, y1, x2, y2, color);
}

// Returning from body counts as success, so body must end the process in another way to report
// failure.
ChildRun RunInChild(const std::function<void()>& body) {
  int ends[2];
  if (pipe(ends) != 0) return {};
  pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    if (dup2(ends[1], 2) < 0) _exit(2);
    body();
    // _exit flushes no stdio buffers, so this is done by hand.
    std::fflush(stderr);
    _exit(0);
  }
  // While the parent held this end open, the read loop below would never see the end of the pipe.
  close(ends[1]);
  ChildRun run;
  char buffer[4096];
  // Read to the end before waitpid: a child that fills the pipe blocks until someone reads it.
  for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;)
    run.said.append(buffer, static_cast<size_t>(n));
  close(ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  run.succeeded = child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}
