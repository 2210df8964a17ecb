// The modal entry, the number prompt and the keys that open them, with a scripted operator.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "headless_fixture.h"
#include "number_entry/ime_composition.h"
#include "number_entry/modal_entry.h"
#include "number_entry/number_prompt.h"
#include "number_entry/text_field.h"

namespace {

using namespace platform::headless;
namespace key = platform::key;

struct ParseCase {
  const char* text;
  int value;
};

TEST(ParseDecimalTest, ReadsTheFirstSignedRunOfDigits) {
  for (ParseCase c :
       {ParseCase{"", -1}, ParseCase{"-", 0}, ParseCase{"--5", 0}, ParseCase{"5-3", 5},
        ParseCase{"12.5", 12}, ParseCase{".5", 5}, ParseCase{"007", 7}, ParseCase{"-7", -7},
        ParseCase{"abc", -1}, ParseCase{"x42y", 42}, ParseCase{"2147483647", INT_MAX},
        ParseCase{"-2147483648", INT_MIN}, ParseCase{"4294967297", 1},
        ParseCase{"99999999999", 1215752191}}) {
    EXPECT_EQ(ParseDecimal(c.text), c.value) << '"' << c.text << '"';
  }
}

// The operator: one action at each presented frame.
class NumberEntryTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    StartPlatformWithNumberEntry();
    OnPresent([this](int) {
      if (actions_.empty()) return;
      auto action = std::move(actions_.front());
      actions_.pop_front();
      action();
    });
  }

  void Then(std::function<void()> action) { actions_.push_back(std::move(action)); }
  void ThenType(const std::string& text, bool enter = true) {
    Then([text, enter] {
      PushText(text);
      if (enter) PushKeyPress(key::kEnter);
    });
  }
  // The active field's text as the operator sees it at the next frame.
  void ThenExpectEmptyField() {
    Then([] {
      const InputField* field = FindInputField(ActiveField());
      ASSERT_NE(field, nullptr);
      EXPECT_EQ(field->textLength, 0);
    });
  }

  std::deque<std::function<void()>> actions_;
};

TEST_F(NumberEntryTest, OutOfRangeAndEmptyEntriesAskAgainWithAnEmptyField) {
  ThenType("1");
  ThenExpectEmptyField();
  ThenType("");
  ThenExpectEmptyField();
  ThenType("-");
  ThenType("100");  // the third digit takes the second's place: 10
  EXPECT_EQ(EnterNumber(300, 200, 99, 2, 0), 10);
}

TEST_F(NumberEntryTest, TotalTakesSevenDigitsAndAnEighthReplacesTheSeventh) {
  ThenType("9999999");
  EXPECT_EQ(EnterNumber(253, 100, 9999999, 1, 0), 9999999);
  ThenType("12345678");
  EXPECT_EQ(EnterNumber(253, 100, 9999999, 1, 0), 1234568);
  ThenType("1.5");
  EXPECT_EQ(EnterNumber(253, 100, 9999999, 1, 0), 1);
}

TEST_F(NumberEntryTest, NegativeRangeWidensTheFieldForTheMinusSign) {
  Then([] {
    EXPECT_EQ(FindInputField(ActiveField())->maxLength, 4);
    PushText("-100");
    PushKeyPress(key::kEnter);
  });
  EXPECT_EQ(EnterNumber(0, 0, 5, -100, 0), -100);
}

TEST_F(NumberEntryTest, EscapeCancelsOnlyWhereAllowed) {
  Then([] { PushKeyPress(key::kEscape); });
  EXPECT_EQ(EnterNumber(300, 200, 99, 2, 1), 100);
  Then([] { PushKeyPress(key::kEscape); });
  ThenType("3");
  EXPECT_EQ(EnterNumber(300, 200, 99, 2, 0), 3);
}

TEST_F(NumberEntryTest, ClosingTheWindowReturnsOneBelowTheRange) {
  ThenType("5", false);
  Then([] { PushClose(); });
  EXPECT_EQ(EnterNumber(253, 100, 9999999, 1, 0), 0);
}

TEST_F(NumberEntryTest, WithEverySlotTakenTheFirstTryReturnsTheMinimumWithoutAFrame) {
  for (int i = 0; i < 256; ++i) ASSERT_GT(MakeInputField(1, 0, 0, 1, 0), 0);
  EXPECT_EQ(EnterNumber(300, 200, 99, 2, 0), 2);
  EXPECT_EQ(PresentCount(), 0);
}

TEST_F(NumberEntryTest, EntryShowsTheFrozenPictureWithTheFieldAndPutsTheScreensBack) {
  // On display: a frame with a red box; in the back buffer: a frame begun since.
  platform::SetBackgroundColor(80, 80, 80);
  platform::Clear();
  platform::DrawBox(10, 10, 50, 50, 0xFF0000, 1);
  platform::Present();
  std::vector<std::uint32_t> shownBefore = FrontPixels();
  platform::Clear();
  platform::DrawBox(400, 400, 420, 420, 0x0000FF, 1);
  std::vector<std::uint32_t> backBefore = BackPixels();
  platform::SetDrawArea(5, 5, 600, 470);
  platform::SetFontSize(32);

  std::vector<std::uint32_t> duringEntry;
  Then([] { PushText("42"); });
  Then([&] {
    duringEntry = ShownPixels();
    PushKeyPress(key::kEnter);
  });
  char text[8] = "-------";
  EXPECT_EQ(EnterText(100, 300, 7, text, 0, 1, 1, 0), 1);
  EXPECT_STREQ(text, "42");

  ASSERT_FALSE(duringEntry.empty());
  EXPECT_EQ(CountPixels(duringEntry, 10, 10, 49, 49, 0xFF0000), 1600) << "the frozen picture";
  EXPECT_EQ(CountPixels(duringEntry, 400, 400, 419, 419, 0x0000FF), 0);
  EXPECT_GT(CountPixels(duringEntry, 100, 300, 131, 331, kWhite), 30) << "the typed digits";
  EXPECT_EQ(CountPixels(duringEntry, 132, 300, 133, 331, kWhite), 64) << "the cursor";
  EXPECT_EQ(FrontPixels(), shownBefore);
  EXPECT_EQ(BackPixels(), backBefore);
  int left, top, right, bottom;
  platform::GetDrawArea(&left, &top, &right, &bottom);
  EXPECT_EQ(std::vector<int>({left, top, right, bottom}), std::vector<int>({5, 5, 600, 470}));
  EXPECT_EQ(platform::GetDrawTarget(), platform::kBackBuffer);
  EXPECT_EQ(ImeEnabled(), 0);
  EXPECT_FALSE(TextInputOn());
}

TEST_F(NumberEntryTest, EnterTextReportsAClosedWindowAndLeavesTheDestination) {
  Then([] { PushClose(); });
  char text[4] = "abc";
  EXPECT_EQ(EnterText(0, 0, 3, text, 0, 0, 0, 0), -1);
  EXPECT_STREQ(text, "abc");
}

// The keys that open the entries, in idle frames of the calculator.
class ValueEntryKeysTest : public NumberEntryTest {
 protected:
  void Frame() {
    platform::Clear();
    UpdateFrame();
  }
  void Hold(std::initializer_list<int> keys) {
    for (int k : keys) PushKeyDown(k);
  }
};

TEST_F(ValueEntryKeysTest, AKAndSpaceOpenTheTotalAndTheTwoKeyWinsOverThem) {
  Hold({key::kA, key::kK, key::kSpace});
  Frame();
  EXPECT_EQ(calcState.mode, ModeEnterTotal);
  calcState.mode = ModeIdle;
  Hold({key::k2});
  Frame();
  EXPECT_EQ(calcState.mode, ModeEnterTeams);
}

// Frames presented, as the program does: a key pressed frames ago (K, while A was not held and
// nobody asked for K) does not count as pressed now.
TEST_F(ValueEntryKeysTest, PartialCombinationsAndTheKeypadTwoOpenNothing) {
  for (auto keys : {std::vector<int>{key::kA, key::kK}, std::vector<int>{key::kK, key::kSpace},
                    std::vector<int>{key::kA, key::kSpace}, std::vector<int>{key::kSpace},
                    std::vector<int>{key::kKeypad2}}) {
    for (int k : keys) PushKeyDown(k);
    Frame();
    platform::Present();
    EXPECT_EQ(calcState.mode, ModeIdle);
    for (int k : keys) PushKeyUp(k);
    Frame();
    platform::Present();
  }
}

TEST_F(ValueEntryKeysTest, ClickInTheFrameOfAnEntryKeyCountsAndTheEntryOpensInTheNext) {
  SetMouse(230, 350, 1);
  Hold({key::k2});
  PushText("2");  // the key types its character too
  Frame();
  EXPECT_EQ(calcState.mode, ModeEnterTeams);
  EXPECT_EQ(calcState.leftPlayers, 1);
  SetMouse(230, 350, 0);
  calcState.totalPlayers = 21;
  Then([] {
    PushKeyUp(key::k2);
    EXPECT_EQ(FindInputField(ActiveField())->textLength, 0)
        << "the 2 that opened the entry is gone";
  });
  ThenType("4");
  Frame();
  EXPECT_EQ(calcState.mode, ModeIdle);
  EXPECT_EQ(calcState.teamCount, 4);
  EXPECT_EQ(calcState.leftPlayers, 1);
  EXPECT_EQ(calcState.playersPerTeam, 5) << "computed in the frame of the entry";
}

// Keys tapped within one frame count together: A, K and Space open the total, 2 the teams.
TEST_F(ValueEntryKeysTest, TappedKeysOpenTheEntries) {
  for (int k : {key::kA, key::kK, key::kSpace}) PushKeyPress(k);
  Frame();
  EXPECT_EQ(calcState.mode, ModeEnterTotal);
  calcState.mode = ModeIdle;
  PushKeyPress(key::k2);
  Frame();
  EXPECT_EQ(calcState.mode, ModeEnterTeams);
}

// A and K arrive in time for the frame's queries, Space only after them: the three count
// together in the next frame.
TEST_F(ValueEntryKeysTest, TapsStraddlingTheQueriesOfAFrameCountTogether) {
  PushKeyPress(key::kA);
  PushKeyPress(key::kK);
  Frame();
  EXPECT_EQ(calcState.mode, ModeIdle);
  PushKeyPress(key::kSpace);
  platform::Pump();
  platform::Present();
  Frame();
  EXPECT_EQ(calcState.mode, ModeEnterTotal);
}

// Escape and 2 tapped while an entry runs: after it, the program neither ends nor opens the
// next entry, since nobody asked for those keys while they were pressed.
TEST_F(NumberEntryTest, KeysTappedDuringAnEntryDoNothingAfterIt) {
  actions_.clear();
  int step = 0;
  OnPresent([&](int) {
    switch (step++) {
      case 1:
        for (int k : {key::kA, key::kK, key::kSpace}) PushKeyPress(k);
        break;
      case 3:
        PushKeyPress(key::kEscape);
        PushKeyPress(key::k2);
        break;
      case 5:
        PushText("100");
        PushKeyPress(key::kEnter);
        break;
      case 12:
        PushClose();
        break;
      default:
        break;
    }
  });
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(calcState.totalPlayers, 100);
  EXPECT_EQ(calcState.teamCount, 0) << "the teams' entry opened";
  EXPECT_EQ(step, 13) << "the program ended before the window was closed";
}

// Keys typed into the total at machine speed, Enter right after them in the same batch of
// events (a keyboard macro, a barcode reader): the entry ends in the frame the keys came in, and
// none of them counts for the idle frames after it, tapped or still held.
struct TypedBeforeEnterCase {
  const char* name;
  std::vector<int> tapped;  // each pressed and released, typing its digit where it has one
  int heldThroughEnter;     // pressed before Enter, released frames later; 0 for none
};

class TypedBeforeEnterTest : public NumberEntryTest,
                             public ::testing::WithParamInterface<TypedBeforeEnterCase> {};

TEST_P(TypedBeforeEnterTest, KeysTypedIntoTheFieldCountOnce) {
  const TypedBeforeEnterCase& c = GetParam();
  actions_.clear();
  int step = 0;
  OnPresent([&](int) {
    switch (step++) {
      case 1:
        for (int k : {key::kA, key::kK, key::kSpace}) PushKeyPress(k);
        break;
      case 3:
        PushKeyPress(key::k1);
        PushText("1");
        for (int k : c.tapped) {
          PushKeyDown(k);
          if (k == key::k2) PushText("2");
          PushKeyUp(k);
        }
        if (c.heldThroughEnter != 0) PushKeyDown(c.heldThroughEnter);
        if (c.heldThroughEnter == key::k2) PushText("2");
        PushKeyPress(key::kEnter);
        break;
      case 6:
        if (c.heldThroughEnter != 0) PushKeyUp(c.heldThroughEnter);
        break;
      case 12:
        PushClose();
        break;
      default:
        break;
    }
  });
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(calcState.totalPlayers,
            c.heldThroughEnter == key::k2 || std::count(c.tapped.begin(), c.tapped.end(), key::k2)
                ? 12
                : 1);
  EXPECT_EQ(calcState.teamCount, 0) << "the teams' entry opened by itself";
  EXPECT_EQ(calcState.mode, ModeIdle);
  EXPECT_EQ(step, 13) << "the program ended before the window was closed";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TypedBeforeEnterTest,
    ::testing::Values(TypedBeforeEnterCase{"TwoTapped", {key::k2}, 0},
                      TypedBeforeEnterCase{"TwoHeldThroughEnter", {}, key::k2},
                      TypedBeforeEnterCase{"EscapeTapped", {key::kEscape}, 0},
                      TypedBeforeEnterCase{"AKSpaceTapped", {key::kA, key::kK, key::kSpace}, 0},
                      TypedBeforeEnterCase{
                          "SpaceHeldThroughEnter", {key::kA, key::kK}, key::kSpace}),
    [](const ::testing::TestParamInfo<TypedBeforeEnterCase>& info) {
      return std::string(info.param.name);
    });

// A key that typed into a field counts again once it goes down again after the entry.
TEST_F(ValueEntryKeysTest, AKeyThatTypedInAFieldCountsWhenPressedAgainAfterIt) {
  platform::SetImeAvailable(1);  // a field takes the keys
  PushKeyPress(key::k2);
  platform::Pump();
  platform::SetImeAvailable(0);
  Frame();
  EXPECT_EQ(calcState.mode, ModeIdle);
  PushKeyPress(key::k2);
  Frame();
  EXPECT_EQ(calcState.mode, ModeEnterTeams);
}

// A window closed during an entry: the value stored is one below the entry's range.
struct ClosedEntryCase {
  const char* name;
  CalcMode mode;
  std::int32_t CalcState::*value;
  std::int32_t stored;
};

class ClosedEntryTest : public ValueEntryKeysTest,
                        public ::testing::WithParamInterface<ClosedEntryCase> {};

TEST_P(ClosedEntryTest, ClosingDuringTheEntriesStoresOneBelowTheirRanges) {
  const ClosedEntryCase& c = GetParam();
  calcState.mode = c.mode;
  calcState.*c.value = 50;
  Then([] { PushClose(); });
  Frame();
  EXPECT_EQ(calcState.*c.value, c.stored);
  EXPECT_EQ(calcState.mode, ModeIdle);
  EXPECT_EQ(platform::Pump(), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, ClosedEntryTest,
    ::testing::Values(ClosedEntryCase{"Total", ModeEnterTotal, &CalcState::totalPlayers, 0},
                      ClosedEntryCase{"Teams", ModeEnterTeams, &CalcState::teamCount, 1}),
    [](const ::testing::TestParamInfo<ClosedEntryCase>& info) {
      return std::string(info.param.name);
    });

// Escape, pressed and released or still held while an entry is open, neither cancels the entry
// nor ends the program once the entry is done: only Enter ends an entry.
TEST_F(NumberEntryTest, EscapeDuringAnEntryDoesNothing) {
  actions_.clear();
  int step = 0;
  int presentsAfterEntry = 0;
  OnPresent([&](int) {
    switch (step++) {
      case 1:
        PushKeyDown(key::k2);
        break;
      case 2:
        PushKeyUp(key::k2);
        break;  // the entry's first frame
      case 3:
        PushKeyPress(key::kEscape);
        break;
      case 4:
        EXPECT_EQ(calcState.mode, ModeEnterTeams) << "Escape ended the entry";
        PushText("3");
        PushKeyPress(key::kEnter);
        break;
      case 5:
        presentsAfterEntry = PresentCount();
        break;
      case 8:
        PushKeyDown(key::kEscape);
        break;
      default:
        break;
    }
  });
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(calcState.teamCount, 3);
  EXPECT_GE(PresentCount(), presentsAfterEntry + 3) << "the program ended with the entry";
}

// The whole program as an operator runs it: what is presented after each Enter.
TEST_F(NumberEntryTest, ProgramShowsEachEnteredValueInTheFrameAfterEnter) {
  actions_.clear();
  std::vector<std::uint32_t> afterTotal, afterTeams;
  int step = 0;
  OnPresent([&](int) {
    switch (step++) {
      case 1:
        PushKeyDown(key::kA);
        PushKeyDown(key::kK);
        PushKeyDown(key::kSpace);
        break;
      case 2:
        PushKeyUp(key::kA);
        PushKeyUp(key::kK);
        PushKeyUp(key::kSpace);
        break;  // the entry's first frame
      case 3:
        PushText("100");
        PushKeyPress(key::kEnter);
        break;
      case 4:
        afterTotal = ShownPixels();
        PushKeyDown(key::k2);
        break;
      case 5:
        PushKeyUp(key::k2);
        break;
      case 6:
        PushText("3");
        PushKeyPress(key::kEnter);
        break;
      case 7:
        afterTeams = ShownPixels();
        PushKeyDown(key::kEscape);
        break;
      default:
        break;
    }
  });
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(calcState.totalPlayers, 100);
  EXPECT_EQ(calcState.teamCount, 3);
  EXPECT_EQ(calcState.playersPerTeam, 33);

  // The same screens drawn directly from the state. A frame in which an entry ran has no box
  // outlines, as does an idle frame with the latch held.
  Reset();
  StartPlatformWithNumberEntry();
  calcState = {};
  calcState.totalPlayers = 100;
  calcState.clickLatched = 1;
  SetMouse(0, 0, 1);
  DrawCalculatorFrame();
  DrawCalculatorFrame();
  EXPECT_EQ(afterTotal, BackPixels());
  calcState.teamCount = 3;
  DrawCalculatorFrame();
  EXPECT_EQ(afterTeams, BackPixels());
}

}  // namespace
