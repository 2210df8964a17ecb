// What a screen reader is told of the calculator, and what its presses and the boxes' keys do,
// on the headless platform.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "headless_fixture.h"
#include "platform/core/accessible_tree.h"

namespace {

using namespace platform::headless;
namespace key = platform::key;
namespace accessible = platform::accessible;

constexpr int kPlusButton = 4;
constexpr int kMinusButton = 5;

std::vector<std::pair<int, accessible::Change>> heard;

class AccessibleScreenTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    heard.clear();
    accessible::SetListener(
        [](int index, accessible::Change change) { heard.emplace_back(index, change); });
  }
  void TearDown() override {
    accessible::SetListener(nullptr);
    HeadlessTest::TearDown();
  }

  // Runs the program; at each present the step of that number runs, if any; the window closes
  // after the last.
  void Run(std::vector<std::function<void()>> steps) {
    OnPresent([&steps](int presents) {
      size_t step = static_cast<size_t>(presents - 1);
      if (step < steps.size() && steps[step]) steps[step]();
      if (step + 1 == steps.size() + 4) PushClose();
    });
    ASSERT_EQ(RunProgram(), 0);
  }

  static std::string Text(int index) {
    const accessible::Object* object = accessible::ObjectAt(index);
    return object != nullptr ? object->text : "(none)";
  }
};

struct Expected {
  accessible::Role role;
  const char* name;
  int x, y, width, height;
};

TEST_F(AccessibleScreenTest, TreeAfterStartHoldsTheValuesThenTheBoxesWithTheirPlaces) {
  const Expected expected[] = {
      {accessible::kValue, "全体人数", 250, 35, 130, 32},
      {accessible::kValue, "チーム数", 250, 135, 130, 32},
      {accessible::kValue, "片チームの人数", 250, 235, 130, 32},
      {accessible::kValue, "退散人数", 250, 335, 130, 32},
      {accessible::kButton, "退散人数を1人増やす", 213, 335, 32, 32},
      {accessible::kButton, "退散人数を1人減らす", 385, 335, 32, 32},
  };
  bool checked = false;
  Run({nullptr, [&] {
         ASSERT_EQ(accessible::ObjectCount(), 6);
         EXPECT_EQ(accessible::EntryIndex(), -1);
         for (int i = 0; i < 6; ++i) {
           const accessible::Object& o = *accessible::ObjectAt(i);
           const Expected& e = expected[i];
           EXPECT_EQ(o.role, e.role) << i;
           EXPECT_EQ(o.name, e.name) << i;
           EXPECT_EQ(o.x, e.x) << i;
           EXPECT_EQ(o.y, e.y) << i;
           EXPECT_EQ(o.width, e.width) << i;
           EXPECT_EQ(o.height, e.height) << i;
           EXPECT_EQ(o.text, i < 4 ? "0" : "") << i;  // the values show 0 from the first frame
         }
         checked = true;
       }});
  EXPECT_TRUE(checked);
  EXPECT_EQ(accessible::ObjectAt(6), nullptr);
  EXPECT_EQ(accessible::RequestAction(0), -1) << "a value has no action";
}

// A press by a screen reader counts as a click does: one step, within 0 to 99999.
struct ActionCase {
  const char* name;
  int start;
  std::vector<int> presses;  // button indexes, all in one frame
  int left;
};

class ButtonActionTest : public AccessibleScreenTest,
                         public ::testing::WithParamInterface<ActionCase> {};

TEST_P(ButtonActionTest, EachPressCountsOneWithinTheRange) {
  const ActionCase& c = GetParam();
  Run({[&] {
         calcState.leftPlayers = c.start;
         for (int button : c.presses) EXPECT_EQ(accessible::RequestAction(button), 0);
       },
       nullptr});
  EXPECT_EQ(calcState.leftPlayers, c.left);
  EXPECT_EQ(Text(3), std::to_string(c.left));
}

INSTANTIATE_TEST_SUITE_P(
    Presses, ButtonActionTest,
    ::testing::Values(ActionCase{"plus", 0, {kPlusButton}, 1},
                      ActionCase{"plusTwice", 0, {kPlusButton, kPlusButton}, 2},
                      ActionCase{"minus", 5, {kMinusButton}, 4},
                      ActionCase{"minusAtZero", 0, {kMinusButton}, 0},
                      ActionCase{"plusAtTheTop", 99999, {kPlusButton}, 99999},
                      ActionCase{"plusAndMinus", 3, {kPlusButton, kMinusButton}, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// The boxes' keys: each press counts once, held or tapped.
struct KeyCase {
  const char* name;
  int key;
  bool held;  // held over several frames, else tapped
  int left;   // from 5
};

class BoxKeyTest : public AccessibleScreenTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(BoxKeyTest, APressCountsOnce) {
  const KeyCase& c = GetParam();
  Run({[&] {
         calcState.leftPlayers = 5;
         if (c.held)
           PushKeyDown(c.key);
         else
           PushKeyPress(c.key);
       },
       nullptr, nullptr, nullptr,
       [&] {
         if (c.held) PushKeyUp(c.key);
       }});
  EXPECT_EQ(calcState.leftPlayers, c.left);
}

INSTANTIATE_TEST_SUITE_P(Keys, BoxKeyTest,
                         ::testing::Values(KeyCase{"mainPlus", key::kEquals, false, 6},
                                           KeyCase{"keypadPlus", key::kKeypadPlus, false, 6},
                                           KeyCase{"mainMinus", key::kMinus, false, 4},
                                           KeyCase{"keypadMinus", key::kKeypadMinus, false, 4},
                                           KeyCase{"plusHeld", key::kKeypadPlus, true, 6},
                                           KeyCase{"minusHeld", key::kMinus, true, 4},
                                           KeyCase{"otherKey", key::kP, false, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AccessibleScreenTest, KeysPressedAgainCountAgain) {
  Run({[] { PushKeyPress(key::kKeypadPlus); }, nullptr, nullptr, [] { PushKeyPress(key::kEquals); },
       nullptr, nullptr, [] { PushKeyPress(key::kMinus); }, nullptr, nullptr,
       [] { PushKeyPress(key::kKeypadPlus); }});
  EXPECT_EQ(calcState.leftPlayers, 2);
}

// An entry is the focused object that follows the field; the boxes' keys and presses do
// nothing while it is open, nor after it.
TEST_F(AccessibleScreenTest, OpenEntryFollowsTheFieldAndTheValueReadsTheNumberAfterEnter) {
  std::string nameSeen;
  std::string textSeen;
  int caretSeen = -1;
  int entryIndex = -2;
  Run({[] { PushKeyPress(key::k2); }, nullptr,
       [] {
         PushText("4");
         PushKeyPress(key::kMinus);  // typed into the field: not a box key here
         PushKeyPress(key::kKeypadPlus);
         PushText("2");
       },
       nullptr,
       [&] {
         entryIndex = accessible::EntryIndex();
         const accessible::Object* entry = accessible::ObjectAt(entryIndex);
         ASSERT_NE(entry, nullptr);
         nameSeen = entry->name;
         textSeen = entry->text;
         caretSeen = entry->caret;
         EXPECT_EQ(entry->role, accessible::kEntry);
         EXPECT_EQ(entry->x, 300);
         EXPECT_EQ(entry->y, 200);
         EXPECT_EQ(accessible::RequestAction(kPlusButton), 0);
         PushKeyPress(key::kLeft);
       },
       [&] { EXPECT_EQ(accessible::ObjectAt(accessible::EntryIndex())->caret, 1); },
       [] { PushKeyPress(key::kEnter); }});
  EXPECT_EQ(entryIndex, 6);
  EXPECT_EQ(nameSeen, "チーム数");
  EXPECT_EQ(textSeen, "42");
  EXPECT_EQ(caretSeen, 2);
  EXPECT_EQ(accessible::EntryIndex(), -1);
  EXPECT_EQ(calcState.teamCount, 42);
  EXPECT_EQ(Text(1), "42");
  EXPECT_EQ(calcState.leftPlayers, 0) << "a box counted while the entry was open";
}

// A box's key held down as an entry ends counts only once released and pressed again.
TEST_F(AccessibleScreenTest, KeyHeldAsAnEntryEndsCountsOnlyWhenPressedAgain) {
  Run({[] { PushKeyPress(key::k2); }, nullptr,
       [] {
         PushText("5");
         PushKeyDown(key::kKeypadPlus);
       },
       [] { PushKeyPress(key::kEnter); }, nullptr, nullptr, nullptr,
       [] { EXPECT_EQ(calcState.leftPlayers, 0) << "the held key counted"; },
       [] { PushKeyUp(key::kKeypadPlus); }, nullptr, [] { PushKeyPress(key::kKeypadPlus); }});
  EXPECT_EQ(calcState.teamCount, 5);
  EXPECT_EQ(calcState.leftPlayers, 1);
}

// The platform hears of the entry and of each changed value, in the order they happened.
TEST_F(AccessibleScreenTest, ChangesAreAnnouncedInOrder) {
  Run({nullptr, [] { heard.clear(); },
       [] {
         PushKeyPress(key::kKeypadPlus);
         PushKeyPress(key::k2);
       },
       nullptr, [] { PushText("7"); }, nullptr, [] { PushKeyPress(key::kEnter); }});
  const std::vector<std::pair<int, accessible::Change>> expected = {
      {3, accessible::kTextChanged},                                  // 退散人数 reads 1
      {6, accessible::kEntryOpened},                                  // the teams' entry
      {6, accessible::kTextChanged},                                  // 7 typed
      {6, accessible::kEntryClosing}, {1, accessible::kTextChanged},  // チーム数 reads 7
  };
  EXPECT_EQ(heard, expected);
}

}  // namespace
