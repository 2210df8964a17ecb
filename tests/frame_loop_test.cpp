// The program's frame loop on the headless platform: start, exit codes, pausing.
#include <gtest/gtest.h>

#include <vector>

#include "headless_fixture.h"

namespace {

using namespace platform::headless;

class FrameLoopTest : public HeadlessTest {};

TEST_F(FrameLoopTest, EscapeHeldAtStartShowsOneBlackFrameThenExitsWithZero) {
  PushKeyDown(platform::key::kEscape);
  std::vector<std::uint32_t> shown;
  OnPresent([&](int) { shown = ShownPixels(); });
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(PresentCount(), 1);
  EXPECT_EQ(shown[0], kBlack);  // cleared before the first frame set the grey background
  EXPECT_EQ(shown[250 + 40 * 640], kBlack);
}

TEST_F(FrameLoopTest, SecondFrameIsGreyAndACloseEndsWithZero) {
  std::vector<std::uint32_t> second;
  OnPresent([&](int presents) {
    if (presents == 2) {
      second = ShownPixels();
      PushClose();
    }
  });
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(PresentCount(), 2);
  EXPECT_EQ(second[0], kGrey);
  EXPECT_EQ(second[639 + 479 * 640], kGrey);
}

TEST_F(FrameLoopTest, FailedInitialisationReturnsMinusOne) {
  SetOpenFails(true);
  EXPECT_EQ(RunProgram(), -1);
  EXPECT_EQ(PresentCount(), 0);
}

// While the window is in the background nothing is presented and a click reaches nothing.
TEST_F(FrameLoopTest, InactiveWindowStandsStillAndTakesNoInput) {
  int presentsWhilePaused = -1;
  int waitCycles = 0;
  OnPresent([&](int presents) {
    if (presents == 1) PushFocus(false);
    if (presents == 3) PushKeyDown(platform::key::kEscape);
  });
  OnWait([&] {
    ++waitCycles;
    if (waitCycles == 1) presentsWhilePaused = PresentCount();
    if (waitCycles == 2) SetMouse(230, 350, 1);  // a click on plus, in the background
    if (waitCycles == 4) SetMouse(230, 350, 0);
    if (waitCycles == 10) {
      EXPECT_EQ(PresentCount(), presentsWhilePaused);
      PushFocus(true);
    }
  });
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(waitCycles, 10);
  EXPECT_EQ(presentsWhilePaused, 1);
  EXPECT_EQ(calcState.leftPlayers, 0);
}

// A repaint asked for in the middle of a frame shows the frame begun so far; the next present
// must show the whole frame again, also where it equals the frame presented before.
TEST_F(FrameLoopTest, RepaintInTheMiddleOfAFrameIsMadeGoodByTheNextPresent) {
  StartPlatform();
  for (int frame = 0; frame < 2; ++frame) {
    DrawCalculatorFrame();
    platform::Present();
  }
  platform::Clear();
  PushExposed();
  platform::Pump();
  EXPECT_EQ(CountPixels(ShownPixels(), 245, 5, 372, 34, kBlack), 0) << "the cleared frame so far";
  UpdateFrame();
  platform::Present();
  EXPECT_EQ(ShownPixels(), BackPixels());
}

// Keys sent as a press and a release together (tools, remote desktops, on-screen keyboards)
// are over before the frame asks for them.
TEST_F(FrameLoopTest, TappedEscapeEndsTheProgram) {
  OnPresent([&](int presents) {
    if (presents == 3) PushKeyPress(platform::key::kEscape);
    if (presents == 20) PushClose();
  });
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(PresentCount(), 3);
}

// A tap counts at the key's queries until the end of the frame after its own: the events of
// keys tapped together may straddle a frame's queries.
TEST_F(FrameLoopTest, TapCountsUntilTheEndOfTheNextFrame) {
  using namespace platform::key;
  StartPlatform();
  PushKeyPress(kA);
  PushKeyPress(kK);
  EXPECT_EQ(platform::KeyHeld(kA), 1);
  EXPECT_EQ(platform::KeyState(kA), 0) << "no longer held";
  EXPECT_EQ(platform::KeyHeld(kK), 1) << "asking for A left the tap of K";
  EXPECT_EQ(platform::KeyHeld(kA), 1) << "asked again in the same frame";
  platform::Present();
  EXPECT_EQ(platform::KeyHeld(kA), 1) << "in the next frame";
  platform::Present();
  EXPECT_EQ(platform::KeyHeld(kA), 0) << "two frames later: not taken for a key pressed now";
  EXPECT_EQ(platform::KeyHeld(kK), 0);

  PushKeyDown(kSpace);
  platform::Pump();
  platform::Present();
  platform::Present();
  EXPECT_EQ(platform::KeyHeld(kSpace), 1) << "a held key counts at every query";
  PushKeyUp(kSpace);
  EXPECT_EQ(platform::KeyHeld(kSpace), 0);

  // A tap before the window lost the focus is gone when it comes back.
  PushKeyPress(k2);
  PushFocus(false);
  PushFocus(true);
  EXPECT_EQ(platform::KeyHeld(k2), 0);
}

TEST_F(FrameLoopTest, MinimisedWindowWaitsAndACloseMeanwhileEndsWithZero) {
  OnPresent([&](int presents) {
    if (presents == 1) PushMinimized(true);
  });
  int waitCycles = 0;
  OnWait([&] {
    if (++waitCycles == 3) PushClose();
  });
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(PresentCount(), 1);
}

}  // namespace
