// The input method's mirror, fed by scripted compositions, and the overlay drawn from it.
#include "number_entry/ime_overlay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "headless_fixture.h"
#include "number_entry/field_style.h"
#include "number_entry/ime_composition.h"
#include "number_entry/text_field.h"
#include "number_entry/typed_char_queue.h"

namespace {

using namespace platform::headless;

constexpr std::uint32_t kYellow = 0xFFFF00;
constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kCyan = 0x00FFFF;
// Differs from kYellow in its blue part alone, which is enough for CountPixels to tell the mode
// name from a composition or a candidate box's frame.
constexpr std::uint32_t kModeYellow = 0xFFFF14;

class ImeOverlayTest : public HeadlessTest {
 protected:
  // The checks below rest on these settings. Size 32 makes a full-width character 32 pixels wide,
  // a half-width one 16 and a row 32 high, and a background of 80 in each channel is kGrey (0x50).
  void SetUp() override {
    HeadlessTest::SetUp();
    StartPlatformWithNumberEntry();
    platform::SetFontSize(32);
    SetImeEnabled(1);
    platform::SetBackgroundColor(80, 80, 80);
    platform::Clear();
  }

  // start and length count characters, not bytes. A start of -1 puts the cursor at the end, and a
  // length of 0 or less marks no clause as converting. The mirror changes only when the pump
  // dispatches the event.
  void Compose(const std::string& utf8, int start, int length) {
    PushEditing(utf8, start, length);
    platform::Pump();
  }

  // first and total: where the texts stand in a longer list, for input methods that give only
  // their current page.
  void ShowCandidates(const std::vector<std::string>& texts, int selected, int first = 0,
                      int total = 0) {
    // The event carries bare pointers into texts, so both this array and the strings stay alive
    // until the pump has run.
    std::vector<const char*> pointers;
    for (const auto& text : texts) pointers.push_back(text.c_str());
    platform::ImeEvent event;
    event.kind = platform::ImeEvent::kCandidates;
    event.candidates = pointers.data();
    event.candidateCount = static_cast<int>(pointers.size());
    // An index into the whole list, not into texts: with first 9, a selection of 11 is the third
    // text given.
    event.selectedCandidate = selected;
    event.firstCandidate = first;
    event.totalCandidates = total;
    PushImeEvent(event);
    platform::Pump();
  }

  // Whether [x1, x2] x [y1, y2] of the back buffer looks exactly like the text drawn alone there.
  static bool ShowsText(int x1, int y1, int x2, int y2, const char* text, std::uint32_t color,
                        std::uint32_t background) {
    // The copy has to come first, because the reference is then drawn over the same place in the
    // back buffer. When the two match, the rectangle is left as it was, so later checks can still
    // count its pixels.
    std::vector<std::uint32_t> drawn = BackPixels();
    // DrawBox leaves out its right and bottom edges while this rectangle includes them, hence the
    // + 1.
    platform::DrawBox(x1, y1, x2 + 1, y2 + 1, background, 1);
    platform::DrawText(x1, y1, text, color, 0);
    bool same = true;
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x)
        same = same && BackPixel(x, y) == drawn[static_cast<size_t>(y) * 640 + x];
    }
    return same;
  }
};

// Offsets in characters become byte offsets in code page 932.
struct CompositionCase {
  const char* name;
  std::string utf8;
  int start, length;
  std::string cp932;
  // Counted in characters, unlike the clauses: KanaAndRomaji is 3 bytes long and has its cursor at
  // 2.
  int cursorCharacters;
  // Byte offsets of the clauses' starts, followed by the length of the text, so one clause gives
  // two entries.
  std::vector<int> clauses;
  int convertingFrom, convertingTo;  // bytes with attribute 1
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name; otherwise it
// would dump the struct's bytes.
void PrintTo(const CompositionCase& c, std::ostream* out) {
  *out << c.name;
}

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second Test base
// beside the one ImeOverlayTest already has.
class CompositionMappingTest : public ImeOverlayTest,
                               public ::testing::WithParamInterface<CompositionCase> {};

// SecondClauseConverted shows the mapping: characters 2 to 6 of seven full-width ones are
// converting, which makes bytes 4 to 13, so the clauses are 0, 4, 14 and attribute 1 covers
// exactly those ten bytes.
TEST_P(CompositionMappingTest, MirrorHoldsBytesCursorClausesAndAttributes) {
  const CompositionCase& c = GetParam();
  Compose(c.utf8, c.start, c.length);
  EXPECT_EQ(ImeOpen(), 1);
  EXPECT_EQ(std::string(CurrentImeComposition().compositionString.data()), c.cp932);
  EXPECT_EQ(CurrentImeComposition().compositionCursor, c.cursorCharacters);
  // Only the first clauseCount entries are compared, and that count includes the closing length.
  std::vector<int> clauses(
      CurrentImeComposition().clauses.begin(),
      CurrentImeComposition().clauses.begin() + CurrentImeComposition().clauseCount);
  EXPECT_EQ(clauses, c.clauses);
  // Stops the test here on a mismatch, since the loop below takes its bound from attributeCount.
  ASSERT_EQ(CurrentImeComposition().attributeCount, static_cast<int>(c.cp932.size()));
  for (int i = 0; i < CurrentImeComposition().attributeCount; ++i) {
    EXPECT_EQ(CurrentImeComposition().attributes[static_cast<size_t>(i)],
              i >= c.convertingFrom && i < c.convertingTo)
        << "byte " << i;
  }
}

// MixedWidthsMiddleClause has characters of 1, 2 and 1 bytes, which gives the boundaries 0, 1, 3,
// 4. In the last case a character of four UTF-8 bytes becomes a single "?", so the cursor still
// counts 2 characters while the text has 3 bytes. Some literals are split because a hex escape
// would swallow a following letter such as "b" as another digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompositionMappingTest,
    ::testing::Values(
        CompositionCase{"WideLatin", "\xEF\xBD\x8E", 1, -1, "\x82\x8e", 1, {0, 2}, 0, 0},
        CompositionCase{"KanaAndRomaji",
                        "\xE3\x81\xAB"
                        "h",
                        2,
                        -1,
                        "\x82\xc9h",
                        2,
                        {0, 3},
                        0,
                        0},
        CompositionCase{"CursorInside",
                        "a\xE3\x81\xAB"
                        "b",
                        2,
                        -1,
                        "a\x82\xc9"
                        "b",
                        2,
                        {0, 4},
                        0,
                        0},
        CompositionCase{"NoCursorMeansTheEnd",
                        "\xE3\x81\x82\xE3\x81\x84",
                        -1,
                        0,
                        "\x82\xa0\x82\xa2",
                        2,
                        {0, 4},
                        0,
                        0},
        CompositionCase{"WholeClauseConverted",
                        "\xE6\x97\xA5\xE6\x9C\xAC",
                        0,
                        2,
                        "\x93\xfa\x96\x7b",
                        0,
                        {0, 4},
                        0,
                        4},
        CompositionCase{
            "SecondClauseConverted",
            "\xE7\xA7\x81\xE3\x81\xAF\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xA7\xE3\x81\x99",
            2,
            5,
            "\x8e\x84\x82\xcd\x93\xfa\x96\x7b\x8c\xea\x82\xc5\x82\xb7",
            2,
            {0, 4, 14},
            4,
            14},
        CompositionCase{"MixedWidthsMiddleClause",
                        "a\xE6\x97\xA5"
                        "b",
                        1,
                        1,
                        "a\x93\xfa"
                        "b",
                        1,
                        {0, 1, 3, 4},
                        1,
                        3},
        CompositionCase{"UnheldCharacterShowsAsQuestionMark",
                        "\xF0\x9F\x98\x80\xE3\x81\x82",
                        2,
                        -1,
                        "?\x82\xa0",
                        2,
                        {0, 3},
                        0,
                        0}),
    [](const ::testing::TestParamInfo<CompositionCase>& info) {
      // GoogleTest makes this part of the test's name, so the names must be unique and hold only
      // letters and digits.
      return std::string(info.param.name);
    });

TEST_F(ImeOverlayTest, CommittedTextEntersTheQueueOnceAndEndsTheComposition) {
  // Kana are composed, converted, committed and then cleared by an empty composition, all within
  // one pump. Only the committed text may reach the queue: the four bytes expected below are the
  // two kanji once, without the kana.
  PushEditing("\xE3\x81\xAB\xE3\x81\xBB\xE3\x82\x93", 3, -1);
  PushEditing("\xE6\x97\xA5\xE6\x9C\xAC", 0, 2);
  PushText("\xE6\x97\xA5\xE6\x9C\xAC");
  PushEditing("", 0, 0);
  platform::Pump();
  EXPECT_EQ(ImeOpen(), 0);
  EXPECT_STREQ(CurrentImeComposition().compositionString.data(), "");
  // TakeTypedChar gives one character at a time, of one or two bytes, and 0 once the queue is
  // empty, which ends the loop.
  char character[3];
  std::string bytes;
  while (int size = TakeTypedChar(character)) bytes.append(character, static_cast<size_t>(size));
  EXPECT_EQ(bytes, "\x93\xfa\x96\x7b");
}

TEST_F(ImeOverlayTest, CompositionIsBlackOnYellowWithACyanCursorAndAnInsetUnderline) {
  Compose("\xE3\x81\xAB\xE3\x81\xBB\xE3\x82\x93", 3, -1);  // にほん, cursor at the end
  ASSERT_EQ(DrawImeComposition(100, 100, 5), 0);
  const auto& pixels = BackPixels();
  int yellow = CountPixels(pixels, 100, 100, 195, 131, kYellow);
  int black = CountPixels(pixels, 100, 100, 195, 131, kBlack);
  // The two colours add up to the whole area of three characters, 3 * 32 by 32, so no blended
  // shade lies between text and background.
  EXPECT_EQ(yellow + black, 96 * 32);
  EXPECT_GT(black, 50);
  // The cursor is 2 pixels wide and 32 high, directly after the text's last column at 195.
  EXPECT_EQ(CountPixels(pixels, 196, 100, 197, 131, kCyan), 64);
  EXPECT_EQ(CountPixels(pixels, 198, 90, 230, 140, kCyan), 0);
  // t = 3, u = 6: the clause's underline runs from x 106 to 189, rows 135 to 137.
  EXPECT_EQ(CountPixels(pixels, 106, 135, 189, 137, kWhite), 84 * 3);
  EXPECT_EQ(CountPixels(pixels, 100, 132, 105, 140, kWhite), 0);
  EXPECT_EQ(CountPixels(pixels, 190, 132, 200, 140, kWhite), 0);
  EXPECT_EQ(CountPixels(pixels, 100, 132, 200, 134, kWhite) +
                CountPixels(pixels, 100, 138, 200, 140, kWhite),
            0);
}

TEST_F(ImeOverlayTest, ConvertingClauseIsOnRedAndEachClauseHasItsUnderline) {
  // Two characters come before the converting clause and five are in it, so the first takes x 100
  // to 163 and the second 164 to 323.
  Compose("\xE7\xA7\x81\xE3\x81\xAF\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xA7\xE3\x81\x99", 2,
          5);
  DrawImeComposition(100, 100, 5);
  const auto& pixels = BackPixels();
  EXPECT_EQ(CountPixels(pixels, 100, 100, 163, 131, kRed), 0);
  EXPECT_EQ(CountPixels(pixels, 100, 100, 163, 131, kYellow) +
                CountPixels(pixels, 100, 100, 163, 131, kBlack),
            64 * 32);
  // Starts at 166 because the cursor covers the first two columns of the red clause, leaving 158
  // of its 160.
  EXPECT_EQ(CountPixels(pixels, 166, 100, 323, 131, kYellow), 0);
  EXPECT_EQ(CountPixels(pixels, 166, 100, 323, 131, kRed) +
                CountPixels(pixels, 166, 100, 323, 131, kBlack),
            158 * 32);
  EXPECT_EQ(CountPixels(pixels, 164, 100, 165, 131, kCyan), 64)
      << "the cursor at the clause's start";
  // Each underline is inset by 6 at both ends: 106 to 157 and 170 to 317, with a gap of 12 between
  // the clauses.
  EXPECT_EQ(CountPixels(pixels, 106, 136, 157, 136, kWhite), 52);
  EXPECT_EQ(CountPixels(pixels, 158, 136, 169, 136, kWhite), 0);
  EXPECT_EQ(CountPixels(pixels, 170, 136, 317, 136, kWhite), 148);
}

// Numbers below ten get a leading zero so that every text is three characters long and every row
// has the same width.
std::vector<std::string> TwelveCandidates() {
  std::vector<std::string> texts;
  for (int i = 1; i <= 12; ++i)
    texts.push_back(std::string(i < 10 ? "c0" : "c") + std::to_string(i));
  return texts;
}

TEST_F(ImeOverlayTest, CandidateBoxShowsThePageOfTheSelectedCandidateAndItsCounter) {
  Compose("\xE3\x81\xAB\xE3\x81\xBB\xE3\x82\x93", 0, 3);
  // Pages hold five, so index 6 falls on the page of indices 5 to 9 as its second row. The counter
  // counts from 1 and shows 7/12.
  ShowCandidates(TwelveCandidates(), 6);  // the seventh
  DrawImeComposition(100, 100, 5);
  // Cursor x 100 (the clause's start); A 10, B 16; rows "1:c06" wide 80: the box (100, 148)
  // to (200, 360).
  EXPECT_EQ(BackPixel(100, 148), kYellow);
  EXPECT_EQ(BackPixel(199, 359), kYellow);
  EXPECT_EQ(BackPixel(200, 250), kGrey);
  EXPECT_EQ(BackPixel(150, 360), kGrey);
  EXPECT_EQ(CountPixels(BackPixels(), 0, 0, 639, 479, kCyan), 0)
      << "no IME cursor beside a candidate box";
  const char* rows[] = {"1:c06", "2:c07", "3:c08", "4:c09", "5:c10"};
  for (int row = 0; row < 5; ++row) {
    std::uint32_t color = row == 1 ? kRed : kWhite;
    EXPECT_TRUE(ShowsText(110, 158 + 32 * row, 189, 189 + 32 * row, rows[row], color, kBlack))
        << rows[row];
  }
  // Four characters of 16 pixels take 64 of the 80, so the counter starts at 126 and the strip
  // before it stays empty.
  EXPECT_TRUE(ShowsText(126, 318, 189, 349, "7/12", kWhite, kBlack)) << "counter, flush right";
  EXPECT_EQ(CountPixels(BackPixels(), 110, 318, 125, 349, kWhite), 0);
}

TEST_F(ImeOverlayTest, CandidateBoxOfAnInputMethodThatGivesOnlyItsPageShowsTheRowsItKnows) {
  Compose("\xE3\x81\xAB\xE3\x81\xBB\xE3\x82\x93", 0, 3);
  std::vector<std::string> page;  // candidates 10 to 18 of 38, the twelfth selected
  for (int i = 10; i <= 18; ++i) page.push_back(std::string("c") + std::to_string(i));
  // Indices count from 0 in the list of 38: the texts given are 9 to 17 and the selected one is
  // 11. The page of five is taken from the whole list, indices 10 to 14, so the first text given
  // is not shown.
  ShowCandidates(page, 11, 9, 38);
  DrawImeComposition(100, 100, 5);
  // The page of five from candidate 11 on; the counter "12/38" is the widest row.
  const char* rows[] = {"1:c11", "2:c12", "3:c13", "4:c14", "5:c15"};
  for (int row = 0; row < 5; ++row) {
    std::uint32_t color = row == 1 ? kRed : kWhite;
    EXPECT_TRUE(ShowsText(110, 158 + 32 * row, 189, 189 + 32 * row, rows[row], color, kBlack))
        << rows[row];
  }
  EXPECT_TRUE(ShowsText(110, 318, 189, 349, "12/38", kWhite, kBlack));
  // Selected near the end of the known texts: only the known rows of its page (16 to 18).
  ShowCandidates(page, 16, 9, 38);
  // Without this the taller box drawn before would still show below the shorter one.
  platform::Clear();
  DrawImeComposition(100, 100, 5);
  EXPECT_TRUE(ShowsText(110, 158, 189, 189, "1:c16", kWhite, kBlack));
  EXPECT_TRUE(ShowsText(110, 190, 189, 221, "2:c17", kRed, kBlack));
  EXPECT_TRUE(ShowsText(110, 222, 189, 253, "3:c18", kWhite, kBlack));
  EXPECT_TRUE(ShowsText(110, 254, 189, 285, "17/38", kWhite, kBlack));
  EXPECT_EQ(CountPixels(BackPixels(), 110, 286, 189, 317, kWhite), 0);
}

TEST_F(ImeOverlayTest, CancellingEndsTheCompositionInTheMirrorAndTheModeName) {
  Compose("\xE3\x81\x82", 1, -1);
  ASSERT_EQ(ImeOpen(), 1);
  ::CancelImeComposition();
  EXPECT_EQ(ImeOpen(), 0);
  EXPECT_EQ(CurrentImeComposition().composing, 0);
  platform::Clear();
  // The mode name is drawn only while the input method is open, so no pixel of its colour may
  // appear after the cancel.
  DrawImeModeName(640, 480);
  EXPECT_EQ(CountPixels(BackPixels(), 0, 0, 639, 479, kModeYellow), 0);
  // The next composition starts afresh and names its mode again.
  Compose("\xE3\x81\x84", 1, -1);
  EXPECT_EQ(ImeOpen(), 1);
  DrawImeModeName(640, 480);
  EXPECT_GT(CountPixels(BackPixels(), 0, 0, 639, 479, kModeYellow), 0);
  // An input method that reports its open status directly.
  platform::ImeEvent closed;
  // Only the kind is set; left like this, the event reports the input method as closed.
  closed.kind = platform::ImeEvent::kOpenStatus;
  PushImeEvent(closed);
  platform::Pump();
  EXPECT_EQ(ImeOpen(), 0);
}

TEST_F(ImeOverlayTest, DisablingTheInputMethodDropsAPendingRestore) {
  Compose("\xE3\x81\x82", 1, -1);
  // Called directly, with no pump before the check, because the pump's edit step would itself run
  // the restore and clear the flag.
  OnWindowActivated();
  ASSERT_EQ(CurrentImeComposition().restorePending, 1);
  SetImeEnabled(0);
  EXPECT_EQ(CurrentImeComposition().restorePending, 0);
}

TEST_F(ImeOverlayTest, CandidateBoxGoesAboveOrAgainstTheBottomOrLeftOfTheRightEdge) {
  // The converting clause starts at 0, so the box's left edge is the x given to
  // DrawImeComposition, as long as it fits.
  Compose("\xE3\x81\x82", 0, 1);
  ShowCandidates(TwelveCandidates(), 0);
  DrawImeComposition(100, 300, 5);  // below would end at 512: above, its bottom at y - B
  // The box is 212 high and its bottom is at 300 - 16 = 284, so it covers rows 72 to 283.
  EXPECT_EQ(BackPixel(100, 72), kYellow);
  EXPECT_EQ(BackPixel(100, 283), kYellow);
  EXPECT_EQ(BackPixel(100, 284), kGrey);

  platform::Clear();
  // With the area ending at 300, a box from 150 would run to 410 below and start at -78 above.
  // Pushed against the bottom it starts at 300 - 212 = 88.
  platform::SetDrawArea(0, 0, 640, 300);
  DrawImeComposition(100, 150, 5);  // neither below nor above fits: pushed against the bottom
  EXPECT_EQ(BackPixel(100, 88), kYellow);
  EXPECT_EQ(BackPixel(100, 299), kYellow);
  EXPECT_EQ(BackPixel(100, 87), kGrey);

  platform::Clear();
  platform::SetDrawArea(0, 0, 640, 480);
  DrawImeComposition(600, 100, 5);  // ends at the draw area's right edge
  // The box is 100 wide, so its left edge moves from 600 back to 640 - 100 = 540.
  EXPECT_EQ(BackPixel(639, 148), kYellow);
  EXPECT_EQ(BackPixel(540, 148), kYellow);
  EXPECT_EQ(BackPixel(539, 148), kGrey);
}

TEST_F(ImeOverlayTest, NothingIsDrawnWhileTheInputMethodIsClosedOrDisabled) {
  // No composition has been sent yet, so the call is refused for a closed input method; the one
  // after SetImeEnabled(0) is refused for a disabled one.
  EXPECT_EQ(DrawImeComposition(100, 100, 5), -1);
  Compose("\xE3\x81\x82", 1, -1);
  SetImeEnabled(0);
  EXPECT_STREQ(CurrentImeComposition().compositionString.data(), "");
  EXPECT_EQ(DrawImeComposition(100, 100, 5), -1);
  // SetUp cleared the buffer to grey, so a single pixel of another colour would show that a
  // refused call had drawn something.
  EXPECT_EQ(CountOtherPixels(BackPixels(), 0, 0, 639, 479, kGrey), 0);
}

// The name is in code page 932, the encoding in which DrawText and TextWidth are given it.
struct ModeCase {
  int mode;
  const char* name;
};

TEST_F(ImeOverlayTest, ModeNameStandsFlushRightTwoPixelsAboveTheBottom) {
  Compose("\xE3\x81\x82", 1, -1);
  for (ModeCase c : {ModeCase{0x09, "\x91S\x8ap\x82\xd0\x82\xe7\x82\xaa\x82\xc8"},  // 全角ひらがな
                     ModeCase{0x0B, "\x91S\x8ap\x83J\x83^\x83J\x83i"},     // 全角カタカナ
                     ModeCase{0x03, "\x94\xbc\x8ap\x83J\x83^\x83J\x83i"},  // 半角カタカナ
                     ModeCase{0x08, "\x91S\x8ap\x89p\x90\x94"},            // 全角英数
                     ModeCase{0x00, "\x94\xbc\x8ap\x89p\x90\x94"}}) {      // 半角英数
    // Changes the mode alone; the composition sent at the start keeps the input method open
    // through all five cases.
    SetConversionMode(c.mode);
    platform::Clear();
    DrawImeModeName(640, 480);
    int width = platform::TextWidth(c.name, static_cast<int>(std::strlen(c.name)));
    int x = 640 - width;
    // The row of 32 ends two pixels above the bottom: 480 - 2 - 32 = 446, down to 477. Six
    // full-width characters are 192 wide, so such a name starts at x 448.
    EXPECT_TRUE(ShowsText(x, 446, 639, 477, c.name, kModeYellow, kGrey)) << c.mode;
    // Equal counts for the whole screen and for the rectangle mean that nothing was drawn outside
    // it.
    EXPECT_EQ(CountPixels(BackPixels(), 0, 0, 639, 479, kModeYellow),
              CountPixels(BackPixels(), x, 446, 639, 477, kModeYellow));
  }
  SetImeEnabled(0);  // closed: no name
  platform::Clear();
  DrawImeModeName(640, 480);
  EXPECT_EQ(CountPixels(BackPixels(), 0, 0, 639, 479, kModeYellow), 0);
}

TEST_F(ImeOverlayTest, ReactivatedWindowStartsAPendingCompositionAfresh) {
  Compose("\xE3\x81\x82", 1, -1);
  // Losing and regaining the focus are dispatched by the same pump, whose edit step then runs the
  // restore. That is why the flag is already 0 below, with the composition gone and text input
  // still on.
  PushFocus(false);
  PushFocus(true);
  platform::Pump();
  EXPECT_EQ(CurrentImeComposition().restorePending, 0) << "run by the pump's edit step";
  EXPECT_STREQ(CurrentImeComposition().compositionString.data(), "");
  EXPECT_EQ(ImeOpen(), 0);
  EXPECT_TRUE(TextInputOn());
}

}  // namespace
