// The frame loop's rest on the headless platform: once two frames in a row changed nothing,
// with no input between them and nothing held, the loop waits (the script's rest hook) instead
// of drawing the same picture again; what comes during the rest wakes it, and counts as it
// would have counted in a frame.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "headless_fixture.h"
#include "number_entry/field_style.h"
#include "platform/core/accessible_tree.h"

namespace {

using namespace platform::headless;
namespace key = platform::key;

constexpr int kPlusButton =
    7;  // the screen reader's plus box: after the labels and values above it

class RestTest : public HeadlessTest {
 protected:
  // Runs the program; at each call of the rest hook the next step runs with the rest's deadline,
  // until the steps are done and Escape is tapped. Notes how many presents came before each.
  void RunRests(std::vector<std::function<void(int untilMs)>> steps) {
    std::deque<std::function<void(int)>> left(steps.begin(), steps.end());
    OnRest([&](int untilMs) {
      presentsAtRest.push_back(PresentCount());
      shownAtRest.push_back(ShownPixels());
      if (left.empty()) {
        PushKeyPress(key::kEscape);
        return;
      }
      auto step = std::move(left.front());
      left.pop_front();
      step(untilMs);
    });
    OnPresent([&](int presents) {
      if (presents > 2000) PushClose();  // a loop that never rests ends the test, failing it
    });
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_TRUE(left.empty()) << left.size() << " steps never ran: the loop stopped resting";
    EXPECT_LT(PresentCount(), 2000);
  }

  // Presents between rest i and rest i + 1.
  int FramesAfterRest(size_t i) const { return presentsAtRest[i + 1] - presentsAtRest[i]; }

  std::vector<int> presentsAtRest;
  std::vector<std::vector<std::uint32_t>> shownAtRest;
};

// The picture settles within the first frames; then no frame runs until something comes.
TEST_F(RestTest, FramesStopOnceNothingChanges) {
  RunRests({[](int untilMs) { EXPECT_EQ(untilMs, -1) << "nothing asked to wake"; }, [](int) {},
            [](int) {}});
  ASSERT_EQ(presentsAtRest.size(), 4u);
  EXPECT_LE(presentsAtRest[0], 4) << "the calculator's screen is still after its first frames";
  for (size_t i = 0; i + 1 < presentsAtRest.size(); ++i)
    EXPECT_EQ(FramesAfterRest(i), 0) << "a frame during the rest, after call " << i;
}

// What comes during a rest wakes the loop and counts once: a click shorter than a frame, a tap
// of the box's key, a screen reader's press, and A, K and Space tapped together, which open the
// entry, where the loop rests too and a total typed during a rest is taken.
TEST_F(RestTest, InputDuringARestWakesTheLoopAndCountsOnce) {
  struct Case {
    const char* name;
    std::function<void()> input;
    int leftPlayers;
  };
  const Case cases[] = {
      {"click on plus", [] { PushClick(230, 350, 1); }, 1},
      {"tap of keypad plus", [] { PushKeyPress(key::kKeypadPlus); }, 1},
      {"two taps of keypad plus in one rest: one frame's press, as in a frame",
       [] {
         PushKeyPress(key::kKeypadPlus);
         PushKeyPress(key::kKeypadPlus);
       },
       1},
      {"screen reader's press of plus",
       [] { EXPECT_EQ(platform::accessible::RequestAction(kPlusButton), 0); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    presentsAtRest.clear();
    shownAtRest.clear();
    RunRests({[](int) {}, [&](int) { c.input(); }, [](int) {}});
    EXPECT_EQ(calcState.leftPlayers, c.leftPlayers);
    ASSERT_EQ(presentsAtRest.size(), 4u);
    EXPECT_GE(FramesAfterRest(1), 3) << "the input's frame, and two that changed nothing";
    EXPECT_NE(shownAtRest[2], shownAtRest[1]) << "the frames after the input showed it";
    EXPECT_EQ(FramesAfterRest(2), 0) << "and rested again";
  }
}

TEST_F(RestTest, KeysTappedTogetherDuringARestOpenTheEntryWhichRestsToo) {
  bool entryOpenAtRest = false;
  RunRests({[](int) {},
            [](int) {
              PushKeyPress(key::kA);
              PushKeyPress(key::kK);
              PushKeyPress(key::kSpace);
            },
            [&](int) {
              entryOpenAtRest = calcState.mode == ModeEnterTotal;
              PushText("57");
              PushKeyPress(key::kEnter);
            },
            [](int) {}});
  EXPECT_TRUE(entryOpenAtRest) << "the entry opened and its loop rested";
  EXPECT_EQ(calcState.totalPlayers, 57);
  EXPECT_EQ(calcState.mode, ModeIdle);
}

// A key held keeps the frames going for as long as it is held, even where it changes nothing.
TEST_F(RestTest, AHeldKeyKeepsFramesGoing) {
  int presentsAtRelease = -1;
  OnPresent([&](int presents) {
    if (presentsAtRest.size() == 2 && presentsAtRelease < 0 && presents == presentsAtRest[1] + 30) {
      presentsAtRelease = presents;
      PushKeyUp(key::kZ);
    }
  });
  std::deque<std::function<void(int)>> left{[](int) {}, [](int) { PushKeyDown(key::kZ); },
                                            [](int) {}};
  OnRest([&](int) {
    presentsAtRest.push_back(PresentCount());
    if (left.empty()) {
      PushKeyPress(key::kEscape);
      return;
    }
    auto step = std::move(left.front());
    left.pop_front();
    step(0);
  });
  EXPECT_EQ(RunProgram(), 0);
  ASSERT_GE(presentsAtRest.size(), 3u);
  EXPECT_GE(presentsAtRelease, 0);
  EXPECT_GE(presentsAtRest[2], presentsAtRelease) << "no rest while Z was held";
  EXPECT_LE(presentsAtRest[2], presentsAtRelease + 3) << "the rest came back once it was up";
}

// A blinking cursor asks for the frame of its next change: the rest ends then, and that frame
// shows the change. Without blinking nothing asks.
TEST_F(RestTest, ABlinkingCursorWakesTheRestAtItsNextChange) {
  std::vector<int> deadlines;
  std::vector<int> clockAtRest;
  auto note = [&](int untilMs) {
    deadlines.push_back(untilMs);
    clockAtRest.push_back(platform::Millis());
  };
  RunRests({[](int) {
              SetCursorBlinking(1);  // the style is set up with the platform
              PushKeyPress(key::kA);
              PushKeyPress(key::kK);
              PushKeyPress(key::kSpace);
            },
            note,
            [&](int untilMs) {
              note(untilMs);
              SetCursorBlinking(0);
              PushText("3");
              PushKeyPress(key::kEnter);
            },
            note});
  ASSERT_EQ(deadlines.size(), 3u);
  ASSERT_EQ(shownAtRest.size(), 5u);
  EXPECT_GT(deadlines[0], clockAtRest[0]) << "the entry's rest has a deadline";
  EXPECT_LE(deadlines[0] - clockAtRest[0], 501) << "no later than the blink's period";
  EXPECT_GE(clockAtRest[1], deadlines[0]) << "the rest lasted until the deadline";
  EXPECT_NE(shownAtRest[2], shownAtRest[1]) << "the frame at the deadline blinked the cursor";
  EXPECT_EQ(deadlines[2], -1) << "back on the calculator's screen, nothing blinks";
  EXPECT_EQ(calcState.totalPlayers, 3);
}

}  // namespace
