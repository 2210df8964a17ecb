// The text input field: editing by key sequences, handles, drawing and invariants.
#include "number_entry/text_field.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "field_invariants.h"
#include "headless_fixture.h"
#include "number_entry/field_style.h"
#include "number_entry/ime_composition.h"
#include "number_entry/typed_char_queue.h"

namespace {

using namespace platform::headless;

// Control codes as the queue delivers them.
constexpr char kCopy = 3, kBackspace = 8, kEnter = 13, kDelete = 16, kPaste = 22, kCut = 24,
               kEnd = 25, kHome = 26, kEscape = 27, kRight = 28, kLeft = 29;

class TextFieldTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    StartPlatformWithNumberEntry();
    platform::SetFontSize(32);
  }

  int MakeActiveField(int maxLength, int numericOnly, int cancelAllowed = 0) {
    int handle = MakeInputField(maxLength, cancelAllowed, 0, numericOnly, 0);
    EXPECT_GE(handle, 0);
    EXPECT_EQ(ActivateInputField(handle), 0);
    return handle;
  }

  // Typed bytes, as the pump's edit step takes them, with a Shift key held or not.
  void Type(const std::string& bytes, bool shift = false,
            int shiftKey = platform::key::kLeftShift) {
    if (shift) PushKeyDown(shiftKey);
    platform::Pump();
    for (char byte : bytes) PutTypedChar(static_cast<unsigned char>(byte));
    CheckInputField();
    if (shift) PushKeyUp(shiftKey);
    platform::Pump();
  }

  static std::string Text(int handle) {
    const InputField* field = FindInputField(handle);
    return field ? std::string(field->text.get(), static_cast<size_t>(field->textLength)) : "<bad>";
  }

  static int Cursor(int handle) { return FindInputField(handle)->cursorPos; }

  // Whether the back buffer is exactly what draw() puts on a cleared one.
  static bool LooksLike(const std::function<void()>& draw) {
    std::vector<std::uint32_t> drawn = BackPixels();
    platform::Clear();
    draw();
    return BackPixels() == drawn;
  }
};

// A key sequence: typed bytes, each step with a Shift key held or not.
struct Step {
  std::string bytes;
  bool shift = false;
  int shiftKey = platform::key::kLeftShift;
};

struct EditCase {
  const char* name;
  int maxLength;
  int numericOnly;
  std::vector<Step> steps;
  std::string text;
  int cursor;
  int singleByteOnly = 0;
  int doubleByteOnly = 0;
};

void PrintTo(const EditCase& c, std::ostream* out) {
  *out << c.name;
}

class EditTest : public TextFieldTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditTest, KeySequenceGivesTextAndCursor) {
  const EditCase& c = GetParam();
  int handle = MakeInputField(c.maxLength, 0, c.singleByteOnly, c.numericOnly, c.doubleByteOnly);
  ASSERT_EQ(ActivateInputField(handle), 0);
  for (const Step& step : c.steps) Type(step.bytes, step.shift, step.shiftKey);
  EXPECT_EQ(Text(handle), c.text);
  EXPECT_EQ(Cursor(handle), c.cursor);
}

const std::string A = "\x82\xa0";      // あ
const std::string I = "\x82\xa2";      // い
const std::string Kanji = "\x88\x9f";  // 亜: its second byte is also a lead byte value

INSTANTIATE_TEST_SUITE_P(
    Sequences, EditTest,
    ::testing::Values(
        EditCase{"FullFieldDropsItsLastCharacter", 2, 1, {{"99"}, {"5"}}, "95", 2},
        EditCase{
            "FullFieldTypedAtTheStart", 2, 1, {{"99"}, {std::string(1, kHome) + "5"}}, "59", 1},
        EditCase{"MinusOnlyAtTheStart",
                 7,
                 1,
                 {{"1-"}, {std::string(1, kHome) + "-"}, {std::string(1, kHome) + "-"}},
                 "--1",
                 1},
        EditCase{"OneDecimalPoint", 7, 1, {{"1.2.3"}}, "1.23", 4},
        EditCase{"NumericDropsLettersSpacesWideDigitsAndCtrlA",
                 7,
                 1,
                 {{"a \x82\x50\x01\x17\x15"}},
                 "",
                 0},
        EditCase{"RefusedCharacterStillDeletesTheSelection",
                 7,
                 1,
                 {{"12"}, {std::string(1, kHome), true}, {"a"}},
                 "",
                 0},
        EditCase{"HomeShiftEndThenADigitReplacesAll",
                 7,
                 1,
                 {{"123"}, {std::string(1, kHome)}, {std::string(1, kEnd), true}, {"7"}},
                 "7",
                 1},
        EditCase{"LeftAndRightWithShiftSelect",
                 7,
                 1,
                 {{"1234"}, {std::string(2, kLeft), true}, {std::string(1, kRight), true}, {"9"}},
                 "1239",
                 4},
        EditCase{"LeftAtStartAndRightAtEndKeepTheSelection",
                 7,
                 1,
                 {{"12"}, {std::string(1, kHome), true}, {std::string(1, kLeft)}, {"5"}},
                 "5",
                 1},
        EditCase{"BackspaceAndDelete",
                 7,
                 1,
                 {{"12345"}, {std::string(1, kBackspace)}, {std::string(2, kLeft) + kDelete}},
                 "124",
                 2},
        EditCase{"TwoByteCharactersMoveWhole",
                 10,
                 0,
                 {{A + I + "1"}, {std::string(2, kLeft) + "x"}},
                 A + "x" + I + "1",
                 3},
        EditCase{"TwoByteCharactersDeleteWhole",
                 10,
                 0,
                 {{A + Kanji + I},
                  {std::string(1, kLeft) + kBackspace},
                  {std::string(1, kHome) + kDelete}},
                 I,
                 0},
        EditCase{
            "TwoByteCharactersSelectWhole",
            10,
            0,
            {{"1" + Kanji + "2"}, {std::string(1, kLeft)}, {std::string(1, kLeft), true}, {"x"}},
            "1x2",
            2},
        EditCase{"RightShiftSelectsLikeLeftShift",
                 7,
                 1,
                 {{"1234"},
                  {std::string(1, kHome)},
                  {std::string(1, kRight), true, platform::key::kRightShift},
                  {std::string(1, kEnd), true, platform::key::kRightShift},
                  {"9"}},
                 "9",
                 1},
        EditCase{"TwoByteCharacterMakesRoomInAFullField", 3, 0, {{A + "1"}, {I}}, I, 2},
        // Half-width katakana (0xB1) is one byte; the kanji's second byte looks like a lead byte.
        EditCase{"HalfWidthOnlyDropsTwoByteCharacters",
                 10,
                 0,
                 {{"a" + A + "1" + Kanji + "\xb1"}},
                 "a1\xb1",
                 3,
                 1,
                 0},
        EditCase{"FullWidthOnlyDropsOneByteCharacters",
                 10,
                 0,
                 {{"a" + A + "1" + Kanji + "\xb1"}},
                 A + Kanji,
                 4,
                 0,
                 1},
        EditCase{"CharacterLongerThanTheFieldIsDropped", 1, 0, {{I + "7"}}, "7", 1},
        EditCase{"TabAndUpAndDownDoNothing",
                 7,
                 1,
                 {{"12\x09\x1e\x1f"
                   "3"}},
                 "123",
                 3}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

// The window's key events of one frame, in the order they came, applied by one pump pass: each
// key acts with the Shift it was pressed with, whatever Shift is by the time the field looks.
struct ShiftOrderCase {
  const char* name;
  std::function<void()> events;
  std::string text;
  int cursor;
  int selAnchor;
  int selEnd;
  std::string clipboard = "old";
};

void PrintTo(const ShiftOrderCase& c, std::ostream* out) {
  *out << c.name;
}

class ShiftOrderTest : public TextFieldTest,
                       public ::testing::WithParamInterface<ShiftOrderCase> {};

TEST_P(ShiftOrderTest, KeyActsWithTheShiftItWasPressedWith) {
  const ShiftOrderCase& c = GetParam();
  int handle = MakeActiveField(7, 1);
  SetClipboardUtf8("old");
  Type("123");
  c.events();
  platform::Pump();
  const InputField* field = FindInputField(handle);
  EXPECT_EQ(Text(handle), c.text);
  EXPECT_EQ(field->cursorPos, c.cursor);
  EXPECT_EQ(field->selAnchor, c.selAnchor);
  EXPECT_EQ(field->selEnd, c.selEnd);
  EXPECT_EQ(ClipboardUtf8(), c.clipboard);
}

namespace key = platform::key;

INSTANTIATE_TEST_SUITE_P(Frames, ShiftOrderTest,
                         ::testing::Values(ShiftOrderCase{"ShiftPressedAndReleasedAroundLeft",
                                                          [] {
                                                            PushKeyDown(key::kLeftShift);
                                                            PushKeyPress(key::kLeft);
                                                            PushKeyUp(key::kLeftShift);
                                                          },
                                                          "123", 2, 3, 2},
                                           ShiftOrderCase{"ShiftPressedJustAfterAPlainLeft",
                                                          [] {
                                                            PushKeyPress(key::kLeft);
                                                            PushKeyDown(key::kLeftShift);
                                                          },
                                                          "123", 2, -1, -1},
                                           ShiftOrderCase{"RightShiftAroundHomeThenAPlainRight",
                                                          [] {
                                                            PushKeyDown(key::kRightShift);
                                                            PushKeyPress(key::kHome);
                                                            PushKeyUp(key::kRightShift);
                                                            PushKeyPress(key::kRight);
                                                          },
                                                          "123", 1, -1, -1},
                                           ShiftOrderCase{"ShiftAroundHomeAndDeleteCuts",
                                                          [] {
                                                            PushKeyDown(key::kLeftShift);
                                                            PushKeyPress(key::kHome);
                                                            PushKeyPress(key::kDelete);
                                                            PushKeyUp(key::kLeftShift);
                                                          },
                                                          "", 0, -1, -1, "123"},
                                           ShiftOrderCase{"DeleteJustBeforeShiftOnlyDeletes",
                                                          [] {
                                                            PushKeyDown(key::kLeftShift);
                                                            PushKeyPress(key::kLeft);
                                                            PushKeyUp(key::kLeftShift);
                                                            PushKeyPress(key::kDelete);
                                                            PushKeyDown(key::kLeftShift);
                                                          },
                                                          "12", 2, -1, -1}),
                         [](const ::testing::TestParamInfo<ShiftOrderCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(TextFieldTest, EnterEndsTheFieldAndEscapeCancelsOnlyWhereAllowed) {
  int plain = MakeActiveField(7, 1, 0);
  Type(std::string(1, kEscape));
  EXPECT_EQ(GetInputFieldState(plain), 0);
  EXPECT_EQ(ActiveField(), plain);
  Type(std::string(1, kEnter));
  EXPECT_EQ(GetInputFieldState(plain), 1);
  EXPECT_EQ(ActiveField(), -1);
  char text[8] = "xxxxxxx";
  EXPECT_EQ(GetInputFieldText(plain, text), 0);
  EXPECT_STREQ(text, "");

  int cancellable = MakeActiveField(7, 1, 1);
  Type(std::string("5") + kEscape + "6");
  EXPECT_EQ(GetInputFieldState(cancellable), 2);
  EXPECT_EQ(Text(cancellable), "5") << "nothing is taken after the field has ended";
  ActivateInputField(cancellable);  // reopens it with its text
  EXPECT_EQ(GetInputFieldState(cancellable), 0);
  Type("6");
  EXPECT_EQ(Text(cancellable), "56");
}

TEST_F(TextFieldTest, ShiftDeleteCutsWhileDeleteOnlyDeletes) {
  int handle = MakeActiveField(7, 1);
  SetClipboardUtf8("old");
  Type("123");
  Type(std::string(1, kLeft), true);
  Type(std::string(1, kDelete));
  EXPECT_EQ(Text(handle), "12");
  EXPECT_EQ(ClipboardUtf8(), "old");
  Type(std::string(1, kHome));
  Type(std::string(1, kEnd) + kDelete, true);
  EXPECT_EQ(Text(handle), "");
  EXPECT_EQ(ClipboardUtf8(), "12");
}

TEST_F(TextFieldTest, CopyCutAndPasteGoThroughTheClipboardAsUtf8) {
  int handle = MakeActiveField(10, 0);
  Type(A + "12");
  Type(std::string(1, kHome));
  Type(std::string(2, kRight), true);
  Type(std::string(1, kCopy));
  EXPECT_EQ(ClipboardUtf8(),
            "\xE3\x81\x82"
            "1");
  Type(std::string(1, kCut));
  EXPECT_EQ(Text(handle), "2");
  Type(std::string(1, kCopy) + kCut);  // without a selection: the clipboard keeps its text
  EXPECT_EQ(ClipboardUtf8(),
            "\xE3\x81\x82"
            "1");
  EXPECT_EQ(Text(handle), "2");
  Type(std::string(1, kPaste) + std::string(1, kPaste));
  EXPECT_EQ(Text(handle), A + "1" + A + "12");
  ClearClipboard();
  Type(std::string(1, kPaste));
  EXPECT_EQ(Text(handle), A + "1" + A + "12");
}

TEST_F(TextFieldTest, PastedControlCharactersAreTextNotKeys) {
  int handle = MakeActiveField(10, 0);
  SetClipboardUtf8(
      "a\x16"
      "b\x08\x1b\x0d"
      "c\x03\x18\x7f");  // Ctrl+V, Backspace, Escape, Enter, ..., DEL
  Type(std::string(1, kPaste));
  EXPECT_EQ(Text(handle), "abc");
  EXPECT_EQ(GetInputFieldState(handle), 0);
}

// A paste longer than the queue: the character that fits only by its lead byte is left out
// whole, so the Enter typed next still ends the field.
TEST_F(TextFieldTest, LongPasteNeverSplitsACharacter) {
  int handle = MakeActiveField(2000, 0);
  SetClipboardUtf8(std::string(1023, 'a') + "\xE3\x81\x82" + "b");
  Type(std::string(1, kPaste));
  EXPECT_EQ(Text(handle), std::string(1023, 'a') + "b");
  Type(std::string(1, kEnter));
  EXPECT_EQ(GetInputFieldState(handle), 1);
}

// A clipboard of megabytes: only what the queue takes is fetched and converted, and that
// arrives whole, also behind line breaks and characters that code page 932 lacks.
TEST_F(TextFieldTest, HugePasteFillsTheQueueWithItsFirstCharactersWhole) {
  struct Case {
    const char* name;
    std::string clipboard;
    std::string text;
  };
  const std::string digits = [] {
    std::string s(10'000'000, '0');
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>('0' + i % 10);
    return s;
  }();
  std::string kana;
  for (int i = 0; i < 1'000'000; ++i) kana += "\xE3\x81\x82";  // あ
  std::string lineBreaks;
  for (int i = 0; i < 700; ++i) lineBreaks += "\r\n";
  std::string emoji;
  for (int i = 0; i < 3000; ++i) emoji += "\xF0\x9F\x98\x80";
  std::string twoByte;
  for (int i = 0; i < 511; ++i) twoByte += A;
  for (const Case& c : {Case{"digits", digits, digits.substr(0, 1024)},
                        Case{"a digit and kana", "1" + kana, "1" + twoByte},
                        Case{"line breaks first", lineBreaks + digits, digits.substr(0, 1024)},
                        Case{"characters that code page 932 lacks first", emoji + digits,
                             digits.substr(0, 1024)}}) {
    int handle = MakeActiveField(2000, 0);
    SetClipboardUtf8(c.clipboard);
    Type(std::string(1, kPaste));
    EXPECT_EQ(Text(handle), c.text) << c.name;
    Type(std::string(1, kEnter));
    EXPECT_EQ(GetInputFieldState(handle), 1) << c.name << ": no half character waits in the queue";
    DeleteInputField(handle);
  }
}

// The owner sends a long text in pieces (the headless one in pieces of 4096 bytes), which may
// cut a character: its start waits for the rest. Characters that code page 932 lacks (dropped)
// bring the cut past what the queue holds.
TEST_F(TextFieldTest, CharacterCutBetweenTwoPiecesOfAPasteArrivesWhole) {
  constexpr size_t kPiece = 4096;
  struct Case {
    const char* name;
    std::string utf8;
    std::string cp932;
    size_t cutAfter;  // bytes of the character in the first piece
  } cases[] = {{"あ after its first byte", "\xE3\x81\x82", A, 1},
               {"あ after its second byte", "\xE3\x81\x82", A, 2},
               {"± after its first byte", "\xC2\xB1", "\x81\x7d", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    size_t before = kPiece - c.cutAfter;
    std::string letters(before % 4, 'a');
    std::string emoji;
    for (size_t i = 0; i < before / 4; ++i) emoji += "\xF0\x9F\x98\x80";
    int handle = MakeActiveField(100, 0);
    SetClipboardUtf8(letters + emoji + c.utf8 + "z");
    Type(std::string(1, kPaste));
    EXPECT_EQ(Text(handle), letters + c.cp932 + "z");
    DeleteInputField(handle);
  }
}

// The clipboard's text ends before a character that does not fit whole.
TEST_F(TextFieldTest, ClipboardTextNeverEndsInHalfACharacter) {
  SetClipboardUtf8(
      "a\xE3\x81\x82"
      "b");
  for (int size : {1, 2, 3, 4, 5, 9}) {
    char text[16];
    std::memset(text, 'x', sizeof text);
    ASSERT_EQ(platform::GetClipboardText(text, size), 0);
    std::string expected = size <= 1 ? "" : size <= 3 ? "a" : size == 4 ? "a" + A : "a" + A + "b";
    EXPECT_EQ(std::string(text), expected) << size;
  }
  ClearClipboard();
  char text[4];
  EXPECT_EQ(platform::GetClipboardText(text, sizeof text), -1);
}

TEST_F(TextFieldTest, PasteDropsLineBreaksAndPassesTheFilters) {
  int handle = MakeActiveField(7, 1);
  SetClipboardUtf8("12\r\n34");
  Type(std::string(1, kPaste));
  EXPECT_EQ(Text(handle), "1234");
  SetClipboardUtf8("5a.6.7\xEF\xBC\x98");  // a letter, a second point, a full-width 8
  Type(std::string(1, kPaste));
  EXPECT_EQ(Text(handle), "12345.7") << "the 7 takes the place of the 6 in the full field";
}

// A paste whose owner answers late: keys typed while it waits count, in the order typed, and
// the text joins them when it comes.
TEST_F(TextFieldTest, TypingGoesOnWhileAPasteWaits) {
  int handle = MakeActiveField(7, 1);
  DeferClipboardReads(true);
  SetClipboardUtf8("345");
  Type("1" + std::string(1, kPaste) + "2");
  EXPECT_EQ(Text(handle), "12") << "typed during the wait";
  EXPECT_EQ(AnswerClipboardReads(), 1);
  platform::Pump();
  EXPECT_EQ(Text(handle), "12345");
}

// Each answer belongs to the paste that asked for it: a second Ctrl+V, or the end of the field,
// drops the first, whose text then never arrives.
TEST_F(TextFieldTest, ADroppedPasteNeverArrives) {
  int handle = MakeActiveField(20, 1);
  DeferClipboardReads(true);
  SetClipboardUtf8("34");
  Type(std::string(2, kPaste));
  EXPECT_EQ(AnswerClipboardReads(), 2);
  platform::Pump();
  EXPECT_EQ(Text(handle), "34") << "pasted once, by the second Ctrl+V";

  Type(std::string(1, kPaste) + std::string(1, kEnter));
  EXPECT_EQ(GetInputFieldState(handle), 1);
  DeleteInputField(handle);
  int next = MakeActiveField(20, 1);
  EXPECT_EQ(AnswerClipboardReads(), 1);
  platform::Pump();
  EXPECT_EQ(Text(next), "") << "the ended field's paste reached the next one";
}

// Typing or editing while a paste is on its way ends the paste: what is typed lands, and
// nothing the clipboard's owner sends later goes after it or over it. Modifier keys alone
// leave the paste be.
TEST_F(TextFieldTest, TypingWhileAPasteIsOnItsWayEndsThePaste) {
  namespace key = platform::key;
  struct Case {
    const char* name;
    std::function<void()> input;
    const char* text;
  };
  const Case cases[] = {
      {"typed text", [] { PushText("77"); }, "77"},
      {"an editing key", [] { PushKeyPress(key::kLeft); }, ""},
      {"Backspace", [] { PushKeyPress(key::kBackspace); }, ""},
      {"a composition", [] { PushEditing("\xE3\x81\x82", 0, 0); }, ""},
      {"Shift and Ctrl alone",
       [] {
         PushKeyPress(key::kLeftShift);
         PushKeyPress(key::kRightCtrl);
       },
       "11"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int handle = MakeActiveField(2, 1);
    DeferClipboardReads(true);
    SetClipboardUtf8("11");
    Type(std::string(1, kPaste));
    c.input();
    platform::Pump();
    EXPECT_EQ(AnswerClipboardReads(), 1);
    platform::Pump();
    EXPECT_EQ(Text(handle), c.text);
    DeleteInputField(handle);
  }
}

// A paste stops reading once the queue is full: of a clipboard of megabytes only the start is
// fetched.
TEST_F(TextFieldTest, AHugePasteReadsOnlyWhatTheQueueTakes) {
  int handle = MakeActiveField(7, 1);
  SetClipboardUtf8(std::string(5'000'000, '7'));
  Type(std::string(1, kPaste));
  EXPECT_EQ(Text(handle), "7777777");
  EXPECT_LE(ClipboardBytesRead(), 2u * 4096u);
}

TEST_F(TextFieldTest, The257thFieldIsRefusedAndStaleHandlesAreRefusedEverywhere) {
  std::vector<int> handles;
  for (int i = 0; i < 256; ++i) handles.push_back(MakeInputField(4, 0, 0, 1, 0));
  EXPECT_TRUE(std::all_of(handles.begin(), handles.end(), [](int h) { return h > 0; }));
  EXPECT_EQ(MakeInputField(4, 0, 0, 1, 0), -1);
  int stale = handles[10];
  EXPECT_EQ(DeleteInputField(stale), 0);
  int reused = MakeInputField(4, 0, 0, 1, 0);
  EXPECT_GT(reused, 0);
  EXPECT_NE(reused, stale);
  EXPECT_EQ(reused & 0xFFFF, stale & 0xFFFF) << "the freed slot is taken again";
  char text[8];
  EXPECT_EQ(ActivateInputField(stale), -1);
  EXPECT_EQ(DrawInputField(0, 0, stale), -1);
  EXPECT_EQ(GetInputFieldState(stale), -1);
  EXPECT_EQ(GetInputFieldText(stale, text), -1);
  EXPECT_EQ(DeleteInputField(stale), -1);
  EXPECT_EQ(ActivateInputField(0), -1);
  EXPECT_EQ(ActivateInputField(12345), -1);
}

// Images and fields are numbered alike (slot, serial) and told apart by their type tags.
TEST_F(TextFieldTest, AnImageHandleIsNoFieldAndAFieldHandleIsNoImage) {
  int field = MakeInputField(4, 0, 0, 1, 0);
  int image = platform::MakeImage(4, 4);
  ASSERT_GT(field, 0);
  ASSERT_GT(image, 0);
  ASSERT_EQ(field & 0x3FFFFFF, image & 0x3FFFFFF) << "the first of each: the same slot and serial";
  char text[8];
  EXPECT_EQ(GetInputFieldText(image, text), -1);
  EXPECT_EQ(DeleteInputField(image), -1);
  EXPECT_EQ(platform::DrawImage(0, 0, field, 0), -1);
  EXPECT_EQ(platform::DeleteImage(field), -1);
  EXPECT_EQ(GetInputFieldState(field), 0);
  EXPECT_EQ(platform::DeleteImage(image), 0);
}

TEST_F(TextFieldTest, InputMethodIsEnabledWithTheFirstFieldAndDisabledWithTheLast) {
  EXPECT_EQ(ImeEnabled(), 0);
  EXPECT_FALSE(TextInputOn());
  int first = MakeInputField(4, 0, 0, 1, 0);
  int second = MakeInputField(4, 0, 0, 1, 0);
  EXPECT_EQ(ImeEnabled(), 1);
  EXPECT_TRUE(TextInputOn());
  DeleteInputField(first);
  EXPECT_EQ(ImeEnabled(), 1);
  DeleteInputField(second);
  EXPECT_EQ(ImeEnabled(), 0);
  EXPECT_FALSE(TextInputOn());
}

TEST_F(TextFieldTest, CharactersTypedBeforeMakingOrActivatingNeverReachTheField) {
  PushText("1");
  PutTypedChar('2');
  int handle = MakeInputField(7, 0, 0, 1, 0);
  PushText("3");
  PutTypedChar('4');
  ActivateInputField(handle);
  platform::Pump();
  EXPECT_EQ(Text(handle), "");
  PushText("5");
  platform::Pump();
  EXPECT_EQ(Text(handle), "5");
}

TEST_F(TextFieldTest, DeletingTheActiveFieldLeavesNoFieldActive) {
  int deleted = MakeActiveField(7, 1);
  Type("1");
  ASSERT_EQ(DeleteInputField(deleted), 0);
  EXPECT_EQ(ActiveField(), -1);
  int next = MakeInputField(7, 0, 0, 1, 0);  // in the freed slot, with another serial
  Type("2");
  EXPECT_EQ(CheckInputField(), 0);
  EXPECT_EQ(Text(next), "") << "typing reaches no field until one is activated";
  EXPECT_EQ(ActivateInputField(next), 0);
  Type("3");
  EXPECT_EQ(Text(next), "3");
}

TEST_F(TextFieldTest, ActivatingTheActiveFieldAgainKeepsWhatWasTypedAndTheSelection) {
  int handle = MakeActiveField(7, 1);
  Type("12");
  Type(std::string(1, kLeft), true);  // selects the 2
  PutTypedChar('5');                  // typed, not taken yet
  EXPECT_EQ(ActivateInputField(handle), 0);
  CheckInputField();
  EXPECT_EQ(Text(handle), "15") << "the waiting 5 replaced the selected 2";
  EXPECT_EQ(Cursor(handle), 2);
}

TEST_F(TextFieldTest, ActivatingAnotherFieldDropsTheSelectionOfTheFieldBefore) {
  int first = MakeActiveField(7, 1);
  Type("12");
  Type(std::string(1, kLeft), true);  // selects the 2, the cursor before it
  int second = MakeActiveField(7, 1);
  Type("7");
  EXPECT_EQ(Text(second), "7");
  EXPECT_EQ(ActivateInputField(first), 0);
  Type("5");
  EXPECT_EQ(Text(first), "152") << "the 5 went in at the cursor, the 2 is no longer selected";
  EXPECT_EQ(Text(second), "7");
}

// With the cursor blinking: after it has gone, a typed character or an activation shows it at
// once.
TEST_F(TextFieldTest, BlinkingCursorShowsAtOnceOnTypingAndOnActivation) {
  SetCursorBlinking(1);
  auto cursorPixelsAfterDrawing = [](int handle, int ms, int cursorX, int y) {
    SetClock(ms);
    platform::Clear();
    DrawInputField(100, y, handle);
    return CountPixels(BackPixels(), cursorX, y, cursorX + 1, y + 31, kWhite);
  };
  SetClock(1000);
  int first = MakeActiveField(7, 1);
  EXPECT_EQ(cursorPixelsAfterDrawing(first, 1600, 100, 100), 0) << "blinked off";
  SetClock(1700);
  Type("1");
  EXPECT_EQ(cursorPixelsAfterDrawing(first, 1750, 116, 100), 64) << "typing shows it";
  EXPECT_EQ(cursorPixelsAfterDrawing(first, 2300, 116, 100), 0) << "blinked off again";
  int second = MakeInputField(7, 0, 0, 1, 0);
  SetClock(2400);
  ASSERT_EQ(ActivateInputField(second), 0);
  EXPECT_EQ(cursorPixelsAfterDrawing(second, 2450, 100, 200), 64) << "activation shows it";
}

TEST_F(TextFieldTest, CursorIsABarTwoPixelsWideAndFontHighAfterTheText) {
  int handle = MakeActiveField(7, 1);
  Type("12");
  platform::Clear();
  ASSERT_EQ(DrawInputField(100, 100, handle), 0);
  EXPECT_EQ(CountPixels(BackPixels(), 132, 100, 133, 131, kWhite), 64);
  EXPECT_EQ(CountPixels(BackPixels(), 134, 90, 160, 140, kWhite), 0);
  EXPECT_EQ(CountPixels(BackPixels(), 132, 132, 133, 140, kWhite), 0);
  EXPECT_GT(CountPixels(BackPixels(), 100, 100, 131, 131, kWhite), 30);
  ActivateInputField(-1);  // an inactive field has no cursor
  platform::Clear();
  DrawInputField(100, 100, handle);
  EXPECT_EQ(CountPixels(BackPixels(), 132, 100, 133, 131, kWhite), 0);
}

TEST_F(TextFieldTest, SelectedCharactersAreBlackOnAWhiteBox) {
  int handle = MakeActiveField(7, 1);
  Type("123");
  Type(std::string(2, kLeft), true);  // selects 23
  platform::Clear();
  DrawInputField(100, 100, handle);
  // The selected 2 and 3: a white box with black glyphs, nothing else.
  int box = CountPixels(BackPixels(), 116, 100, 147, 131, kWhite);
  int glyphs = CountPixels(BackPixels(), 116, 100, 147, 131, kBlack);
  EXPECT_EQ(box + glyphs, 32 * 32);
  EXPECT_GT(glyphs, 30);
  // The 1 stays white on the black background.
  EXPECT_GT(CountPixels(BackPixels(), 100, 100, 115, 131, kWhite), 10);
  EXPECT_GT(CountPixels(BackPixels(), 100, 100, 115, 131, kBlack), 16 * 32 / 2);
  EXPECT_EQ(CountPixels(BackPixels(), 100, 132, 160, 140, kWhite), 0);
}

TEST_F(TextFieldTest, ScrollingKeepsTheCursorInsideANarrowDrawArea) {
  int handle = MakeActiveField(7, 1);
  Type("123456");
  platform::SetDrawArea(100, 0, 170, 40);  // room for 70 pixels on one line
  platform::Clear();
  DrawInputField(100, 0, handle);
  EXPECT_EQ(FindInputField(handle)->scrollStart, 2);
  EXPECT_EQ(CountPixels(BackPixels(), 164, 0, 165, 31, kWhite), 64);
  Type(std::string(1, kHome));
  platform::Clear();
  DrawInputField(100, 0, handle);
  EXPECT_EQ(FindInputField(handle)->scrollStart, 0);
  EXPECT_EQ(CountPixels(BackPixels(), 100, 0, 101, 31, kWhite), 64);
}

// The selection of a field that shows its text from scrollStart on: the boxes and the black
// characters stand where those characters are drawn, not where they would be unscrolled.
TEST_F(TextFieldTest, SelectionInAScrolledFieldIsDrawnOverItsCharacters) {
  int handle = MakeActiveField(7, 1);
  Type("123456");
  platform::SetDrawArea(100, 0, 170, 40);
  DrawInputField(100, 0, handle);     // shows 3456
  Type(std::string(2, kLeft), true);  // selects 56
  platform::Clear();
  DrawInputField(100, 0, handle);
  ASSERT_EQ(FindInputField(handle)->scrollStart, 2);
  EXPECT_TRUE(LooksLike([] {
    platform::DrawTextBytes(100, 0, "34", 2, kWhite, kBlack);
    platform::DrawBox(132, 0, 164, 32, kWhite, 1);
    platform::DrawTextBytes(132, 0, "56", 2, kBlack, CurrentFieldStyle().selectedTextEdgeColor);
  }));
}

// Drawn at x 130 in an area 70 wide and two lines high, the text has 40 pixels on the first line
// and the whole width of the second: 110 pixels, one digit short of 1234567.
TEST_F(TextFieldTest, RoomTakesInEveryWholeLineOfTheDrawArea) {
  int handle = MakeActiveField(7, 1);
  Type("1234567");
  platform::SetDrawArea(100, 0, 170, 82);
  platform::Clear();
  ASSERT_EQ(DrawInputField(130, 0, handle), 0);
  EXPECT_EQ(FindInputField(handle)->scrollStart, 1);
  // 234567 with the cursor after it; the second line goes on 70 pixels to the left, 41 lower.
  EXPECT_TRUE(LooksLike([] {
    platform::DrawBox(156, 41, 158, 73, kWhite, 1);
    platform::DrawTextBytes(130, 0, "234567", 6, kWhite, kBlack);
    platform::DrawTextBytes(60, 41, "234567", 6, kWhite, kBlack);
  }));
}

// 亜 is 0x88 0x9F, and 0x9F is a lead byte value too: only a walk from the start of the text
// tells a 亜's second byte from a lead byte. The cursor moves right through 亜亜亜1亜1 in an area
// 70 pixels wide; the field shows the text from scrollStart on, a whole character each.
TEST_F(TextFieldTest, ScrollingWalksBackOverWholeKanjiWhoseSecondByteLooksLikeALeadByte) {
  const std::string text = Kanji + Kanji + Kanji + "1" + Kanji + "1";
  int handle = MakeActiveField(10, 0);
  Type(text + kHome);
  platform::SetDrawArea(100, 0, 170, 40);
  struct Expected {
    int cursor, scrollStart, cursorX;
  };
  for (Expected e :
       {Expected{0, 0, 100}, Expected{2, 0, 132}, Expected{4, 0, 164}, Expected{6, 2, 164},
        Expected{7, 4, 148}, Expected{9, 6, 148}, Expected{10, 6, 164}}) {
    if (e.cursor > 0) Type(std::string(1, kRight));
    platform::Clear();
    DrawInputField(100, 0, handle);
    const InputField& field = *FindInputField(handle);
    ASSERT_EQ(field.cursorPos, e.cursor);
    EXPECT_EQ(FieldInvariantViolation(field), "") << "cursor " << e.cursor;
    EXPECT_EQ(field.scrollStart, e.scrollStart) << "cursor " << e.cursor;
    EXPECT_TRUE(LooksLike([&] {
      platform::DrawBox(e.cursorX, 0, e.cursorX + 2, 32, kWhite, 1);
      platform::DrawTextBytes(100, 0, text.c_str() + e.scrollStart,
                              static_cast<int>(text.size()) - e.scrollStart, kWhite, kBlack);
    })) << "cursor "
        << e.cursor;
  }
}

TEST_F(TextFieldTest, EmptyDrawAreaOrEndedFieldDrawsNothing) {
  int handle = MakeActiveField(7, 1);
  platform::SetDrawArea(10, 10, 10, 50);
  EXPECT_EQ(DrawInputField(0, 0, handle), -1);
  platform::SetDrawArea(0, 0, 640, 480);
  Type(std::string(1, kEnter));
  EXPECT_EQ(DrawInputField(0, 0, handle), -1);
}

// Random key streams over fields of every kind: the invariants hold after every step.
TEST_F(TextFieldTest, InvariantsHoldOverRandomKeyStreams) {
  const std::vector<std::string> keys = {"0",
                                         "5",
                                         "-",
                                         ".",
                                         "a",
                                         " ",
                                         A,
                                         I,
                                         Kanji,
                                         "\xb1",
                                         std::string(1, kCopy),
                                         std::string(1, kBackspace),
                                         std::string(1, kDelete),
                                         std::string(1, kPaste),
                                         std::string(1, kCut),
                                         std::string(1, kEnd),
                                         std::string(1, kHome),
                                         std::string(1, kRight),
                                         std::string(1, kLeft),
                                         std::string(1, kEnter),
                                         std::string(1, kEscape),
                                         "\x01"};
  std::mt19937 random(20261215);
  for (int round = 0; round < 40; ++round) {
    int maxLength = static_cast<int>(random() % 9);
    int handle =
        MakeInputField(maxLength, static_cast<int>(random() % 2), static_cast<int>(random() % 2),
                       static_cast<int>(random() % 2), static_cast<int>(random() % 2));
    ASSERT_GT(handle, 0);
    ActivateInputField(handle);
    for (int step = 0; step < 150; ++step) {
      const std::string& key = keys[random() % keys.size()];
      Type(key, random() % 3 == 0);
      if (GetInputFieldState(handle) != 0) ActivateInputField(handle);
      if (random() % 10 == 0) {
        platform::SetDrawArea(0, 0, 40 + static_cast<int>(random() % 200), 480);
        DrawInputField(static_cast<int>(random() % 300), 10, handle);
        platform::SetDrawArea(0, 0, 640, 480);
      }
      std::string violation = FieldInvariantViolation(*FindInputField(handle));
      ASSERT_EQ(violation, "") << "round " << round << ", step " << step;
    }
    DeleteInputField(handle);
  }
}

}  // namespace

namespace {

TEST_F(TextFieldTest, InitialisationWritesItsTwoLogLines) {
  std::string log = LogText();
  // 文字コードバッファの初期化を行います... and 完了しました, each a line of its own.
  size_t start = log.find(
      ":\xE6\x96\x87\xE5\xAD\x97\xE3\x82\xB3\xE3\x83\xBC\xE3\x83\x89\xE3\x83\x90\xE3\x83\x83\xE3"
      "\x83"
      "\x95\xE3\x82\xA1\xE3\x81\xAE\xE5\x88\x9D\xE6\x9C\x9F\xE5\x8C\x96\xE3\x82\x92\xE8\xA1\x8C\xE3"
      "\x81\x84\xE3\x81\xBE\xE3\x81\x99... \r\n");
  size_t done =
      log.find(":\xE5\xAE\x8C\xE4\xBA\x86\xE3\x81\x97\xE3\x81\xBE\xE3\x81\x97\xE3\x81\x9F\r\n");
  EXPECT_NE(start, std::string::npos) << log;
  EXPECT_NE(done, std::string::npos) << log;
  EXPECT_LT(start, done);
}

}  // namespace
