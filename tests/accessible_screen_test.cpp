// What a screen reader is told of the calculator, and what its presses and the boxes' keys do,
// on the headless platform.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "headless_fixture.h"
#include "platform/core/accessible_tree.h"

namespace {

using namespace platform::headless;
namespace key = platform::key;
namespace accessible = platform::accessible;

// Row by row, each label before its value; the boxes on either side of 退散人数.
constexpr int kTotalValue = 1;
constexpr int kTeamsValue = 3;
constexpr int kResultValue = 5;
constexpr int kPlusButton = 7;
constexpr int kLeftValue = 8;
constexpr int kMinusButton = 9;
constexpr int kObjects = 10;

std::vector<std::pair<int, accessible::Change>> heard;
std::vector<std::string> announced;  // each announcement's message, as it was made

class AccessibleScreenTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    heard.clear();
    announced.clear();
    accessible::SetListener([](int index, accessible::Change change) {
      heard.emplace_back(index, change);
      if (change == accessible::kAnnounced) announced.push_back(accessible::Announcement());
    });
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

TEST_F(AccessibleScreenTest, TreeAfterStartHoldsTheLabelsValuesAndBoxesInReadingOrder) {
  // A label sits on its value's line, from where it is drawn, one 32-pixel cell a character.
  const Expected expected[] = {
      {accessible::kLabel, "全体人数", 245, 35, 128, 32},
      {accessible::kValue, "全体人数", 250, 35, 130, 32},
      {accessible::kLabel, "チーム数", 245, 135, 128, 32},
      {accessible::kValue, "チーム数", 250, 135, 130, 32},
      {accessible::kLabel, "片チームの人数", 200, 235, 224, 32},
      {accessible::kValue, "片チームの人数", 250, 235, 130, 32},
      {accessible::kLabel, "退散人数", 245, 335, 128, 32},
      {accessible::kButton, "退散人数を1人増やす", 213, 335, 32, 32},
      {accessible::kValue, "退散人数", 250, 335, 130, 32},
      {accessible::kButton, "退散人数を1人減らす", 385, 335, 32, 32},
  };
  const int labelFor[kObjects] = {1, -1, 3, -1, 5, -1, 8, -1, -1, -1};
  const int labelledBy[kObjects] = {-1, 0, -1, 2, -1, 4, -1, -1, 6, -1};
  bool checked = false;
  Run({nullptr, [&] {
         ASSERT_EQ(accessible::ObjectCount(), kObjects);
         EXPECT_EQ(accessible::EntryIndex(), -1);
         for (int i = 0; i < kObjects; ++i) {
           const accessible::Object& o = *accessible::ObjectAt(i);
           const Expected& e = expected[i];
           EXPECT_EQ(o.role, e.role) << i;
           EXPECT_EQ(o.name, e.name) << i;
           EXPECT_EQ(o.x, e.x) << i;
           EXPECT_EQ(o.y, e.y) << i;
           EXPECT_EQ(o.width, e.width) << i;
           EXPECT_EQ(o.height, e.height) << i;
           // The values show 0 from the first frame; a label shows its name.
           EXPECT_EQ(o.text, e.role == accessible::kValue   ? "0"
                             : e.role == accessible::kLabel ? e.name
                                                            : "")
               << i;
           EXPECT_EQ(o.labelFor, labelFor[i]) << i;
           EXPECT_EQ(o.labelledBy, labelledBy[i]) << i;
         }
         checked = true;
       }});
  EXPECT_TRUE(checked);
  EXPECT_EQ(accessible::ObjectAt(kObjects), nullptr);
  EXPECT_EQ(accessible::RequestAction(kTotalValue), -1) << "a value has no action";
  EXPECT_EQ(accessible::RequestAction(0), -1) << "a label has no action";
  EXPECT_EQ(accessible::FocusIndex(), -1) << "the window has the focus at the start";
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
  EXPECT_EQ(Text(kLeftValue), std::to_string(c.left));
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
  EXPECT_EQ(entryIndex, kObjects);
  EXPECT_EQ(nameSeen, "チーム数");
  EXPECT_EQ(textSeen, "42");
  EXPECT_EQ(caretSeen, 2);
  EXPECT_EQ(accessible::EntryIndex(), -1);
  EXPECT_EQ(calcState.teamCount, 42);
  EXPECT_EQ(Text(kTeamsValue), "42");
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
      {kLeftValue, accessible::kTextChanged},   // 退散人数 reads 1
      {-1, accessible::kAnnounced},             // and is announced with the result
      {kObjects, accessible::kEntryOpened},     // the teams' entry
      {kObjects, accessible::kTextChanged},     // 7 typed
      {kObjects, accessible::kEntryClosing},    //
      {kTeamsValue, accessible::kTextChanged},  // チーム数 reads 7
      {kResultValue, accessible::kFocusMoved},  // the result has the focus
  };
  EXPECT_EQ(heard, expected);
}

// What is announced, described and focused, in the user's language: LC_ALL decides.
class LanguageTest : public AccessibleScreenTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    const char* old = std::getenv("LC_ALL");
    if (old != nullptr) oldLocale_ = old;
    setenv("LC_ALL", GetParam() ? "ja_JP.UTF-8" : "C", 1);
    AccessibleScreenTest::SetUp();
  }
  void TearDown() override {
    AccessibleScreenTest::TearDown();
    if (oldLocale_)
      setenv("LC_ALL", oldLocale_->c_str(), 1);
    else
      unsetenv("LC_ALL");
  }
  static const char* Said(const char* japanese, const char* english) {
    return GetParam() ? japanese : english;
  }
  std::optional<std::string> oldLocale_;
};

// A box's press is announced once, with the new count and the new result, after both changed.
TEST_P(LanguageTest, ABoxPressIsAnnouncedOnceWithTheCountAndTheResult) {
  std::vector<std::string> announced;
  Run({nullptr,
       [&] {
         calcState.totalPlayers = 100;
         calcState.teamCount = 3;
         heard.clear();
         PushKeyPress(key::kEquals);
       },
       [&] {
         for (const auto& [index, change] : heard)
           if (change == accessible::kAnnounced) announced.push_back(accessible::Announcement());
         heard.clear();
         EXPECT_EQ(accessible::RequestAction(kPlusButton), 0);
       },
       [&] {
         for (const auto& [index, change] : heard)
           if (change == accessible::kAnnounced) announced.push_back(accessible::Announcement());
       }});
  const std::vector<std::string> expected = {
      Said("退散人数 1、片チームの人数 33", "退散人数 1, 片チームの人数 33"),
      Said("退散人数 2、片チームの人数 32", "退散人数 2, 片チームの人数 32")};
  EXPECT_EQ(announced, expected);
}

// The window tells what it does and its keys; the entry its range.
TEST_P(LanguageTest, TheWindowAndTheEntryAreDescribed) {
  std::string entryDescription;
  Run({[] { PushKeyPress(key::k2); }, nullptr, nullptr,
       [&] {
         const accessible::Object* entry = accessible::ObjectAt(accessible::EntryIndex());
         ASSERT_NE(entry, nullptr);
         entryDescription = entry->description;
         PushKeyPress(key::kEscape);
       }});
  EXPECT_EQ(entryDescription, Said("2から99まで", "2 to 99"));
  const std::string& window = accessible::WindowDescription();
  for (const char* part : {"A", "K", "2", "Escape"})
    EXPECT_NE(window.find(part), std::string::npos) << part << " in " << window;
  EXPECT_NE(window.find(Said("スペース", "Space")), std::string::npos) << window;
  EXPECT_NE(window.find(Said("プラス", "plus")), std::string::npos) << window;
  EXPECT_NE(window.find(Said("マイナス", "minus")), std::string::npos) << window;
}

// A refused number is announced with the range once, after the entry closed and before it asks
// again; the number taken then gives the result the focus.
TEST_P(LanguageTest, ARefusedNumberIsAnnouncedOnceBeforeTheEntryAsksAgain) {
  std::string announcement;
  Run({[] { PushKeyPress(key::k2); }, nullptr,
       [] {
         heard.clear();
         PushText("1");
       },
       nullptr, [] { PushKeyPress(key::kEnter); }, nullptr,
       [&] {
         announcement = accessible::Announcement();
         PushText("3");
       },
       nullptr, [] { PushKeyPress(key::kEnter); }});
  EXPECT_EQ(announcement, Said("1は範囲外です。2から99まで", "1 is out of range: 2 to 99"));
  const std::vector<std::pair<int, accessible::Change>> expected = {
      {kObjects, accessible::kTextChanged},
      {kObjects, accessible::kEntryClosing},
      {-1, accessible::kAnnounced},
      {kObjects, accessible::kEntryOpened},
      {kObjects, accessible::kTextChanged},
      {kObjects, accessible::kEntryClosing},
      {kTeamsValue, accessible::kTextChanged},
      {kResultValue, accessible::kFocusMoved},
  };
  EXPECT_EQ(heard, expected);
  EXPECT_EQ(calcState.teamCount, 3);
  EXPECT_EQ(accessible::FocusIndex(), kResultValue);
}

INSTANTIATE_TEST_SUITE_P(Languages, LanguageTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "japanese" : "english"; });

// While an entry is open the input method is read aloud as the overlay shows it: the mode as
// the entry opens and when it changes, the composition as it grows, the selected candidate
// with its place; a full-width digit the field drops is announced as not taken. Where a screen
// reader in the process reads the input method itself (NVDA on Windows), the program leaves
// the mode, the composition and the candidates to it and says only its own messages.
struct ImeSpeechCase {
  const char* name;
  bool screenReaderReadsIme;
  std::vector<std::string> expected;
  friend void PrintTo(const ImeSpeechCase& c, std::ostream* out) { *out << c.name; }
};

class ImeSpeechTest : public AccessibleScreenTest,
                      public ::testing::WithParamInterface<ImeSpeechCase> {};

TEST_P(ImeSpeechTest, TheInputMethodIsReadAloudWhileAnEntryIsOpen) {
  SetScreenReaderReadsIme(GetParam().screenReaderReadsIme);
  const std::vector<const char*> candidates = {"\x8a\xbf", "\x8a\xca", "\x8a\xb4"};  // 漢 缶 感
  auto show = [&](int selected) {
    platform::ImeEvent event{.kind = platform::ImeEvent::kCandidates,
                             .candidates = candidates.data(),
                             .candidateCount = 3,
                             .selectedCandidate = selected};
    PushImeEvent(event);
  };
  Run({[] {
         SetConversionMode(0x09);  // hiragana
         PushImeEvent({.kind = platform::ImeEvent::kOpenStatus, .open = 1});
         announced.clear();
         PushKeyPress(key::k2);
       },
       nullptr, nullptr, nullptr,
       [] {
         PushImeEvent({.kind = platform::ImeEvent::kStartComposition});
         PushEditing("か", 1, 0);
       },
       [] { PushEditing("かん", 2, 0); }, [&] { show(0); }, [&] { show(1); },
       [] { PushImeEvent({.kind = platform::ImeEvent::kEndComposition}); },
       [] {
         SetConversionMode(0x0B);  // katakana
         PushImeEvent({.kind = platform::ImeEvent::kOpenStatus, .open = 1});
       },
       [] { PushText("３"); }, nullptr,
       // Refused: the entry asks again, where the input method is open again and its mode is
       // told afresh.
       [] { PushText("1"); }, nullptr, [] { PushKeyPress(key::kEnter); }, nullptr, nullptr,
       [] { PushImeEvent({.kind = platform::ImeEvent::kOpenStatus, .open = 1}); }, nullptr,
       [] { PushKeyPress(key::kEscape); }});
  EXPECT_EQ(announced, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    ScreenReaders, ImeSpeechTest,
    ::testing::Values(ImeSpeechCase{"alone",
                                    false,
                                    {"全角ひらがな", "か", "かん", "漢 1/3", "缶 2/3",
                                     "全角カタカナ", "full-width digits are not taken",
                                     "1 is out of range: 2 to 99", "全角カタカナ"}},
                      ImeSpeechCase{
                          "reading_the_input_method_itself",
                          true,
                          {"full-width digits are not taken", "1 is out of range: 2 to 99"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
