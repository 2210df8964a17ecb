// The typed character queue: its ring, its feeding rules, and the window's keys as they arrive.
#include "number_entry/typed_char_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "headless_fixture.h"
#include "number_entry/ime_composition.h"
#include "platform/core/input_dispatch.h"

namespace {

using namespace platform::headless;

// Everything waiting in the queue, byte by byte as whole characters come out.
std::string Drain() {
  std::string bytes;
  char character[3];
  while (int size = TakeTypedChar(character)) bytes.append(character, static_cast<size_t>(size));
  return bytes;
}

class TypedCharQueueTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    StartPlatformWithNumberEntry();
  }
};

TEST_F(TypedCharQueueTest, HoldsAtMost1024BytesAndWrapsAround) {
  for (int round = 0; round < 3; ++round) {  // the positions wrap in the second round
    for (int i = 0; i < 1024; ++i)
      ASSERT_EQ(PutTypedChar(static_cast<unsigned char>('0' + i % 10)), 0) << i;
    EXPECT_EQ(PutTypedChar('x'), -1);
    std::string bytes = Drain();
    ASSERT_EQ(bytes.size(), 1024u);
    EXPECT_EQ(bytes.substr(0, 3), "012");
    EXPECT_EQ(bytes.back(), '3');
    for (int i = 0; i < 700; ++i) PutTypedChar('a');
    EXPECT_EQ(Drain().size(), 700u);
  }
}

TEST_F(TypedCharQueueTest, LeadByteWaitsForItsSecondByte) {
  char character[3] = {};
  PutTypedChar(0x82);
  EXPECT_EQ(TakeTypedChar(character), 0);
  EXPECT_EQ(TakeTypedChar(character), 0);
  PutTypedChar(0xA0);
  ASSERT_EQ(TakeTypedChar(character), 2);
  EXPECT_EQ(std::string(character), "\x82\xa0");
  EXPECT_EQ(TakeTypedChar(character), 0);
}

TEST_F(TypedCharQueueTest, FlushEmptiesTheQueueAndLogsABrokenByte) {
  PutTypedChar('1');
  PutTypedChar(0xFF);
  PushText("2");  // still waiting in the window: the flush's pump takes it, then drops it
  EXPECT_EQ(FlushTypedChars(), 0);
  EXPECT_EQ(Drain(), "");
  EXPECT_NE(
      LogText().find("\xE6\x96\x87\xE5\xAD\x97\xE3\x83\x90\xE3\x83\x83\xE3\x83\x95\xE3\x82\xA1"
                     "\xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC\r\n"),  // 文字バッファエラー
      std::string::npos)
      << LogText();
}

TEST_F(TypedCharQueueTest, CharacterMessagesKeepTheListedControlsAndTurnLineFeedIntoEnter) {
  for (int code = 0; code < 256; ++code) OnCharacterMessage(code);
  std::string expected = {1, 3, 8, 9, 13, 13, 16, 22, 24, 27};  // 10 became 13
  for (int code = 32; code < 256; ++code) expected += static_cast<char>(code);
  std::string bytes;
  char character[3];
  // Taken a byte at a time: a lead byte takes the next byte with it.
  while (int size = TakeTypedChar(character)) bytes.append(character, static_cast<size_t>(size));
  EXPECT_EQ(bytes, expected);
}

TEST_F(TypedCharQueueTest, KeyDownMessagesGiveTheCodesOfTheKeyTable) {
  for (int virtualKey : {0x2E, 0x25, 0x27, 0x26, 0x28, 0x24, 0x23, 0x21, 0x22, 0x41, 0x0D}) {
    OnKeyDownMessage(virtualKey);
  }
  EXPECT_EQ(Drain(), std::string({16, 29, 28, 30, 31, 26, 25, 23, 21}));
}

// The window's events, dispatched by the platform, as they reach the queue.
struct KeyCase {
  const char* name;
  int key;
  int mods;
  bool textInput;
  std::string expected;
  int keyChar = -1;  // the character the layout puts on the key; -1: a US layout's
};

void PrintTo(const KeyCase& c, std::ostream* out) {
  *out << c.name;
}

class WindowKeyTest : public TypedCharQueueTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(WindowKeyTest, ArrivesInTheQueueAsItsBytes) {
  const KeyCase& c = GetParam();
  SetImeEnabled(c.textInput ? 1 : 0);
  PushKeyPress(c.key, c.mods, c.keyChar);
  platform::Pump();
  EXPECT_EQ(Drain(), c.expected);
}

using platform::kModCaps;
using platform::kModCtrl;
using platform::kModImeProcessed;
using platform::kModShift;
namespace key = platform::key;

INSTANTIATE_TEST_SUITE_P(
    Keys, WindowKeyTest,
    ::testing::Values(KeyCase{"PageUp", key::kPageUp, 0, true, "\x17"},
                      KeyCase{"Delete", key::kDelete, 0, true, "\x10"},
                      KeyCase{"Left", key::kLeft, kModShift, true, "\x1d"},
                      KeyCase{"Enter", key::kEnter, 0, true, "\r"},
                      KeyCase{"KeypadEnter", key::kKeypadEnter, 0, true, "\r"},
                      KeyCase{"CtrlEnter", key::kEnter, kModCtrl, true, "\r"},
                      KeyCase{"Escape", key::kEscape, 0, true, "\x1b"},
                      KeyCase{"Backspace", key::kBackspace, 0, true, "\b"},
                      KeyCase{"CtrlA", key::kA, kModCtrl, true, "\x01"},
                      KeyCase{"CtrlC", key::kC, kModCtrl, true, "\x03"},
                      KeyCase{"CtrlP", key::kP, kModCtrl, true, "\x10"},
                      KeyCase{"CtrlV", key::kV, kModCtrl, true, "\x16"},
                      KeyCase{"CtrlX", key::kX, kModCtrl, true, "\x18"},
                      KeyCase{"CtrlZ", key::kZ, kModCtrl, true, ""},
                      KeyCase{"CtrlH", key::kH, kModCtrl, true, "\b"},
                      KeyCase{"CtrlI", key::kI, kModCtrl, true, "\t"},
                      KeyCase{"CtrlM", key::kM, kModCtrl, true, "\r"},
                      KeyCase{"CtrlJ", key::kJ, kModCtrl, true, "\r"},
                      KeyCase{"CtrlLeftBracket", key::kLeftBracket, kModCtrl, true, "\x1b"},
                      KeyCase{"Keypad7", key::kKeypad7, 0, true, "\x1a"},
                      KeyCase{"Keypad8", key::kKeypad8, 0, true, "\x1e"},
                      KeyCase{"Keypad9", key::kKeypad9, 0, true, "\x17"},
                      KeyCase{"Keypad4", key::kKeypad4, 0, true, "\x1d"},
                      KeyCase{"Keypad6", key::kKeypad6, 0, true, "\x1c"},
                      KeyCase{"Keypad1", key::kKeypad1, 0, true, "\x19"},
                      KeyCase{"Keypad2", key::kKeypad2, 0, true, "\x1f"},
                      KeyCase{"Keypad3", key::kKeypad3, 0, true, "\x15"},
                      KeyCase{"KeypadPeriod", key::kKeypadPeriod, 0, true, "\x10"},
                      KeyCase{"Keypad7NumLock", key::kKeypad7, platform::kModNum, true, ""},
                      KeyCase{"KeypadPeriodNumLock", key::kKeypadPeriod, platform::kModNum, true,
                              ""},
                      KeyCase{"LetterWithTextInput", key::kA, 0, true, ""},  // text comes apart
                      KeyCase{"LetterWithoutTextInput", key::kA, 0, false, "a"},
                      KeyCase{"ShiftLetter", key::kA, kModShift, false, "A"},
                      KeyCase{"CapsLetter", key::kA, kModCaps, false, "A"},
                      KeyCase{"ShiftDigit", key::k1, kModShift, false, ""},
                      KeyCase{"Digit", key::k2, 0, false, "2"},
                      // Keys that the input method took type nothing of their own.
                      KeyCase{"BackspaceToInputMethod", key::kBackspace, kModImeProcessed, true, ""},
                      KeyCase{"LeftToInputMethod", key::kLeft, kModImeProcessed, true, ""},
                      KeyCase{"EnterToInputMethod", key::kEnter, kModImeProcessed, true, ""},
                      KeyCase{"DigitToInputMethod", key::k2, kModImeProcessed, false, ""}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// Ctrl combinations go by the character that the layout puts on the key, not by where the key
// sits; keys without a scan code (sent by a tool) still type.
INSTANTIATE_TEST_SUITE_P(
    Layouts, WindowKeyTest,
    ::testing::Values(
        // Dvorak: C, V, X, P on the US I, period, B, R; the US C and V positions hold J (Ctrl+J
        // is a line feed) and K.
        KeyCase{"DvorakCtrlC", key::kI, kModCtrl, true, "\x03", 'c'},
        KeyCase{"DvorakCtrlV", 52, kModCtrl, true, "\x16", 'v'},
        KeyCase{"DvorakCtrlX", 48, kModCtrl, true, "\x18", 'x'},
        KeyCase{"DvorakCtrlP", 19, kModCtrl, true, "\x10", 'p'},
        KeyCase{"DvorakCtrlA", key::kA, kModCtrl, true, "\x01", 'a'},
        KeyCase{"DvorakCtrlJOnTheUsC", key::kC, kModCtrl, true, "\r", 'j'},
        KeyCase{"DvorakCtrlKOnTheUsV", key::kV, kModCtrl, true, "", 'k'},
        KeyCase{"DvorakLetterWithoutTextInput", key::kC, 0, false, "j", 'j'},
        // Japanese (JIS): @ where the US has [, and [ where the US has ]; the ro
        // key beside the right Shift.
        KeyCase{"JisCtrlAt", key::kLeftBracket, kModCtrl, true, "", '@'},
        KeyCase{"JisCtrlLeftBracket", 27, kModCtrl, true, "\x1b", '['},
        KeyCase{"JisAtWithoutTextInput", key::kLeftBracket, 0, false, "@", '@'},
        KeyCase{"JisRoWithoutTextInput", 0x73, 0, false, "\\", '\\'},
        // A layout without Latin letters: the key's US position stands in.
        KeyCase{"CyrillicCtrlC", key::kC, kModCtrl, true, "\x03", 0},
        KeyCase{"NoScanCodeCtrlV", 0, kModCtrl, true, "\x16", 'v'},
        KeyCase{"NoScanCodeDigit", 0, 0, false, "5", '5'}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// Windows sends a key's characters, control characters too, as messages of their own, made by
// the layout; the key itself gives only the codes of the key table, also when a tool sent it
// with no scan code.
TEST_F(TypedCharQueueTest, WindowsKeysTypeWhatTheirCharacterMessagesSay) {
  SetImeEnabled(0);
  PushWindowsKeyDown(0x43, key::kC, kModCtrl);  // Ctrl+C
  PushText("\x03", kModCtrl);
  PushWindowsKeyDown(0x25, 0);        // Left, injected
  PushWindowsKeyDown(0x2E, 0);        // Delete, injected
  PushWindowsKeyDown(0x4A, key::kC);  // Dvorak's J on the US C position
  PushText("j");
  PushWindowsKeyDown(0x0D, key::kEnter, kModCtrl);  // Ctrl+Enter: a line feed
  PushText("\n", kModCtrl);
  PushWindowsKeyDown(0x1B, 0);  // Escape, injected
  PushText("\x1b");
  platform::Pump();
  EXPECT_EQ(Drain(), "\x03\x1d\x10j\r\x1b");
}

// Each byte keeps the Shift and Ctrl state its key was pressed with.
TEST_F(TypedCharQueueTest, EachKeyKeepsTheShiftAndCtrlItWasPressedWith) {
  PushKeyDown(key::kLeftShift);
  PushKeyPress(key::kLeft);
  PushKeyUp(key::kLeftShift);
  PushKeyPress(key::kRight);
  PushKeyDown(key::kRightCtrl);
  PushKeyPress(key::kC);
  PushKeyUp(key::kRightCtrl);
  PushText("\xE3\x81\x82", kModShift);
  platform::Pump();
  std::vector<std::pair<std::string, int>> taken;
  char character[3];
  int mods = -1;
  while (int size = TakeTypedChar(character, &mods))
    taken.emplace_back(std::string(character, static_cast<size_t>(size)), mods);
  EXPECT_EQ(taken,
            (std::vector<std::pair<std::string, int>>{
                {"\x1d", kModShift}, {"\x1c", 0}, {"\x03", kModCtrl}, {"\x82\xa0", kModShift}}));
}

TEST_F(TypedCharQueueTest, TypedTextArrivesInCodePage932AndUnheldCharactersAreDropped) {
  PushText(
      "\xE3\x81\x82"
      "1\xF0\x9F\x98\x80\xEF\xBD\xB1");  // あ, 1, an emoji, half-width ｱ
  platform::Pump();
  EXPECT_EQ(Drain(),
            "\x82\xa0"
            "1\xb1");
}

}  // namespace
