// A fresh headless platform and calculator for each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/calc_state.h"
#include "app/program.h"
#include "platform/headless.h"
#include "platform/platform.h"

constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kGrey = 0x505050;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kSignGreen = 0x1DB630;
constexpr std::uint32_t kOutlineGreen = 0x00FF00;

class HeadlessTest : public ::testing::Test {
 protected:
  // Each test runs in a folder of its own, where the platform writes its Log.txt, with a state
  // folder of its own (XDG_STATE_HOME) in it.
  void SetUp() override;
  void TearDown() override;

  // Initialises the platform as the program does and selects the back buffer.
  void StartPlatform();
  // One calculator frame into the back buffer: clear, then UpdateFrame.
  void DrawCalculatorFrame();
  // The platform with the number entry's hooks, as the program runs it.
  void StartPlatformWithNumberEntry();
  // Log.txt as it stands, in UTF-8.
  std::string LogText();
  // The test's own folder.
  const std::string& Directory() const { return directory_; }

 private:
  std::string previousDirectory_;
  std::string directory_;
  std::string previousStateFolder_;
  bool hadStateFolder_ = false;
};

// Runs body in a child process whose standard error is a pipe (no file, so that a limit on the
// size of files does not cut it short); what it said, and whether it ended with 0.
struct ChildRun {
  bool succeeded = false;
  std::string said;
};
ChildRun RunInChild(const std::function<void()>& body);

// Counts the pixels of a colour in [x1, x2] x [y1, y2] of a buffer of 640 by 480 pixels.
int CountPixels(const std::vector<std::uint32_t>& pixels, int x1, int y1, int x2, int y2,
                std::uint32_t color);
// Counts the pixels of [x1, x2] x [y1, y2] that are not of a colour.
int CountOtherPixels(const std::vector<std::uint32_t>& pixels, int x1, int y1, int x2, int y2,
                     std::uint32_t color);
