// What IBus and Fcitx5 report, recorded from the real engines (Anthy, Mozc), turned into the
// mirror's terms: clauses and the converting clause in code page 932 bytes, candidate pages in
// the whole list, the input mode.
#include "platform/linux/input_method/ime_translation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "headless_fixture.h"
#include "number_entry/ime_composition.h"
#include "platform/core/text_encoding.h"

namespace {

using platform::Utf8ToCp932;
using namespace platform::ime;

// An attribute type that must not decide the clauses. In the rows that carry it, it covers the
// same range as the background, and MozcThreeClausesMiddleFocused, which has none, still gets its
// converting clause.
constexpr unsigned kForeground = 2;

// One translated composition beside what it should be. The translation runs while GoogleTest
// builds the parameter list, not inside the test body, so a crash in a translator shows up before
// its case has started.
struct PreeditCase {
  const char* name;
  Composition composition;  // translated
  std::string text;         // expected, UTF-8
  // Counted in code page 932 bytes whatever unit the framework counts in: "わたsh" with the cursor
  // after its 4 characters gives 2 + 2 + 1 + 1 = 6.
  int cursorBytes;
  // Boundaries, not lengths: the first is 0, the last is the byte length of the text, and n
  // clauses take n + 1 entries. {0, 4, 14} is a clause of 4 bytes and one of 10. An empty text has
  // no entries at all, not even the 0.
  std::vector<int> clauses;
  // Half-open: the byte at convertingTo is already outside. Two equal values mean that no clause
  // is being converted, so the attributes are expected to be 0 throughout.
  int convertingFrom, convertingTo;  // bytes with attribute 1
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PreeditCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const PreeditCase& c, std::ostream* out) {
  *out << c.name;
}

// Shared by the IBus suites and the Fcitx one, so both translators are held to the same rules for
// bytes, boundaries and attributes, although one gets character ranges and the other gets
// segments.
class PreeditTest : public ::testing::TestWithParam<PreeditCase> {};

TEST_P(PreeditTest, ClausesConvertingClauseAndCursorInBytes) {
  const PreeditCase& c = GetParam();
  const Composition& got = c.composition;
  // The expected text goes through the conversion that leaves out what code page 932 lacks. A row
  // with such a character therefore has to spell the "?" itself: with the emoji in c.text the
  // expected side would come out shorter.
  EXPECT_EQ(got.text, Utf8ToCp932(c.text));
  EXPECT_EQ(got.cursorBytes, c.cursorBytes);
  EXPECT_EQ(got.clauses, c.clauses);
  // One attribute for each byte, not for each character. It is an assertion that ends the test,
  // because with another size the byte numbers compared below would mean nothing.
  ASSERT_EQ(got.attributes.size(), got.text.size());
  for (size_t i = 0; i < got.attributes.size(); ++i) {
    // The comparison on the right is a bool, which counts as 1 inside the converting range and 0
    // outside it. With the range 4 to 10 of a 16-byte text, bytes 4 to 9 must be 1 and the other
    // ten 0.
    EXPECT_EQ(got.attributes[i],
              static_cast<int>(i) >= c.convertingFrom && static_cast<int>(i) < c.convertingTo)
        << "byte " << i;
  }
  // The event is what the mirror receives, so it is checked as well as the composition it was made
  // from.
  platform::ImeEvent event = got.Event();
  EXPECT_EQ(event.kind, platform::ImeEvent::kComposition);
  EXPECT_EQ(std::string(event.text), got.text);
  // The count is that of the boundaries, one more than the clauses: {0, 4, 14} gives 3, and an
  // empty text gives 0.
  EXPECT_EQ(event.clauseCount, static_cast<int>(got.clauses.size()));
}

// IBus ranges and cursors count characters, and the edges of the ranges become the boundaries.
// Over the 7 characters of "私は日本語です", an underline 0 to 7 and a background 0 to 2 leave the edges
// 0, 2 and 7, which are bytes 0, 4 and 14. In "😀あい" the emoji becomes one byte, so あ starts at 1
// and い at 3: the background over character 2 marks bytes 3 to 5.
INSTANTIATE_TEST_SUITE_P(
    Ibus, PreeditTest,
    ::testing::Values(
        // Anthy while typing: one underline over the whole text, romaji half-width.
        PreeditCase{"AnthyTyping",
                    FromIbusPreedit("わたsh", {{kIbusUnderline, 1, 0, 4}}, 4),
                    "わたsh",
                    6,
                    {0, 6},
                    0,
                    0},
        // Anthy converting: the whole text underlined once, the focused clause on a background.
        PreeditCase{"AnthyFirstClause",
                    FromIbusPreedit("私は日本語です",
                                    {{kIbusUnderline, 1, 0, 7},
                                     {kIbusBackground, 0xffc8c8f0, 0, 2},
                                     {kForeground, 0xff000000, 0, 2}},
                                    0),
                    "私は日本語です",
                    0,
                    {0, 4, 14},
                    0,
                    4},
        PreeditCase{"AnthySecondClause",
                    FromIbusPreedit("私はにほんごです",
                                    {{kIbusUnderline, 1, 0, 8},
                                     {kIbusBackground, 0xffc8c8f0, 2, 8},
                                     {kForeground, 0xff000000, 2, 8}},
                                    2),
                    "私はにほんごです",
                    4,
                    {0, 4, 16},
                    4,
                    16},
        // Mozc converting: each clause underlined, the focused one twice and on a background.
        PreeditCase{"MozcFirstClause",
                    FromIbusPreedit("私は日本語です",
                                    {{kIbusUnderline, 2, 0, 2},
                                     {kIbusBackground, 0xd1eaff, 0, 2},
                                     {kForeground, 0, 0, 2},
                                     {kIbusUnderline, 1, 2, 7}},
                                    0),
                    "私は日本語です",
                    0,
                    {0, 4, 14},
                    0,
                    4},
        PreeditCase{"MozcThreeClausesMiddleFocused",
                    FromIbusPreedit("私は日本語ですよ",
                                    {{kIbusUnderline, 1, 0, 2},
                                     {kIbusUnderline, 2, 2, 5},
                                     {kIbusBackground, 0xd1eaff, 2, 5},
                                     {kIbusUnderline, 1, 5, 8}},
                                    2),
                    "私は日本語ですよ",
                    4,
                    {0, 4, 10, 16},
                    4,
                    10},
        // A focused clause marked by its double underline alone, without a background.
        PreeditCase{"DoubleUnderlineAloneMarksTheConvertingClause",
                    FromIbusPreedit("私は日本語です",
                                    {{kIbusUnderline, 1, 0, 2}, {kIbusUnderline, 2, 2, 7}}, 2),
                    "私は日本語です",
                    4,
                    {0, 4, 14},
                    4,
                    14},
        // Half-width katakana take one byte each; the cursor counts characters.
        PreeditCase{"HalfWidthKatakana",
                    FromIbusPreedit("ﾆﾎﾝご", {{kIbusUnderline, 1, 0, 4}}, 3),
                    "ﾆﾎﾝご",
                    3,
                    {0, 5},
                    0,
                    0},
        // A character that code page 932 cannot hold shows as "?"; offsets after it still fit.
        PreeditCase{
            "UnmappableCharacterShowsAsQuestionMark",
            FromIbusPreedit("😀あい", {{kIbusUnderline, 1, 0, 3}, {kIbusBackground, 1, 2, 3}}, 3),
            "?あい",
            5,
            {0, 3, 5},
            3,
            5},
        // Mozc's candidates for ねこ include emoji: chosen, the composition still shows.
        PreeditCase{
            "EmojiOnlyKeepsItsComposition",
            FromIbusPreedit("🐱", {{kIbusUnderline, 2, 0, 1}, {kIbusBackground, 1, 0, 1}}, 0),
            "?",
            0,
            {0, 1},
            0,
            1},
        PreeditCase{"Empty", FromIbusPreedit("", {}, 0), "", 0, {}, 0, 0}));

// What a framework sends is kept within the text, never followed past it.
INSTANTIATE_TEST_SUITE_P(
    IbusOddData, PreeditTest,
    ::testing::Values(
        PreeditCase{
            "ReversedRangeMarksNothing",
            FromIbusPreedit("あいう", {{kIbusUnderline, 1, 0, 3}, {kIbusBackground, 1, 3, 1}}, 0),
            "あいう",
            0,
            {0, 6},
            0,
            0},
        PreeditCase{"ReversedRangePastTheEnd",
                    FromIbusPreedit("あい", {{kIbusBackground, 1, 0xFFFFFFFF, 1}}, 0),
                    "あい",
                    0,
                    {0, 4},
                    0,
                    0},
        PreeditCase{
            "RangesPastTheEnd",
            FromIbusPreedit("あい", {{kIbusUnderline, 1, 0, 9}, {kIbusBackground, 1, 1, 40}}, 1),
            "あい",
            2,
            {0, 2, 4},
            2,
            4},
        PreeditCase{"RangeEndingBeyondTheNumbers",
                    FromIbusPreedit("あい", {{kIbusBackground, 1, 1, 0x80000000}}, 1),
                    "あい",
                    2,
                    {0, 2, 4},
                    2,
                    4},
        PreeditCase{"RangeWhollyPastTheEnd",
                    FromIbusPreedit("あい", {{kIbusBackground, 1, 5, 9}}, 0),
                    "あい",
                    0,
                    {0, 4},
                    0,
                    0},
        PreeditCase{"CursorPastTheEnd", FromIbusPreedit("あい", {}, 9), "あい", 4, {0, 4}, 0, 0},
        PreeditCase{
            "CursorBeforeTheStart", FromIbusPreedit("あい", {}, -3), "あい", 0, {0, 4}, 0, 0},
        PreeditCase{"RangesOverAnEmptyText",
                    FromIbusPreedit("", {{kIbusBackground, 1, 4, 2}, {kIbusUnderline, 1, 0, 3}}, 5),
                    "",
                    0,
                    {},
                    0,
                    0}));

// Fcitx gives no ranges: the boundaries come from adding up the segments, here 4 bytes for "私は"
// and 10 for "日本語です", hence {0, 4, 14}. Segments without text add no boundary. When the cursor is
// missing and no segment is highlighted, it goes to the end of the text, as in NoCursorWhileTyping
// with 4.
INSTANTIATE_TEST_SUITE_P(
    Fcitx, PreeditTest,
    ::testing::Values(
        PreeditCase{
            "Typing", FromFcitxPreedit({{"にほ", kFcitxUnderline}}, 6), "にほ", 4, {0, 4}, 0, 0},
        // The cursor counts UTF-8 bytes: after "に" is 3 bytes in, 2 in code page 932.
        PreeditCase{"CursorInside",
                    FromFcitxPreedit({{"にほ", kFcitxUnderline}}, 3),
                    "にほ",
                    2,
                    {0, 4},
                    0,
                    0},
        // One segment per clause; no cursor (-1) puts it at the clause being converted.
        PreeditCase{"SecondClauseHighlighted",
                    FromFcitxPreedit({{"私は", kFcitxUnderline},
                                      {"日本語です", kFcitxUnderline | kFcitxHighLight}},
                                     -1),
                    "私は日本語です",
                    4,
                    {0, 4, 14},
                    4,
                    14},
        PreeditCase{"NoCursorWhileTyping",
                    FromFcitxPreedit({{"あい", kFcitxUnderline}}, -1),
                    "あい",
                    4,
                    {0, 4},
                    0,
                    0},
        PreeditCase{"EmojiOnlyKeepsItsComposition",
                    FromFcitxPreedit({{"😀", kFcitxUnderline}, {"𠮷", kFcitxHighLight}}, -1),
                    "??",
                    1,
                    {0, 1, 2},
                    1,
                    2},
        PreeditCase{"CursorPastTheEnd",
                    FromFcitxPreedit({{"にほ", kFcitxUnderline}}, 100),
                    "にほ",
                    4,
                    {0, 4},
                    0,
                    0},
        // Inside a character: at its end.
        PreeditCase{"CursorInsideACharacter",
                    FromFcitxPreedit({{"にほ", kFcitxUnderline}}, 4),
                    "にほ",
                    4,
                    {0, 4},
                    0,
                    0},
        PreeditCase{"EmptySegmentsWithACursor",
                    FromFcitxPreedit({{"", kFcitxHighLight}, {"", kFcitxUnderline}}, 7),
                    "",
                    0,
                    {},
                    0,
                    0}));

// One translated candidate page beside what it should be. Like the compositions above, the page is
// made while the parameter list is built.
struct PageCase {
  const char* name;
  CandidatePage page;              // translated
  // Empty when there must be no list to show. The numbers of such a row are fillers that the test
  // does not compare.
  std::vector<std::string> texts;  // expected, UTF-8
  // Both first and selected count from 0 in the whole list, so selected is not a row of the page:
  // row 0 of a page that starts at 9 is selected 9. The positions in the auxiliary texts count
  // from 1.
  int first, total, selected;
};

void PrintTo(const PageCase& c, std::ostream* out) {
  *out << c.name;
}

class CandidatePageTest : public ::testing::TestWithParam<PageCase> {};

// Checks the page itself and then the event made from it, since the mirror sees the event and not
// the page.
TEST_P(CandidatePageTest, PagePositionInTheWholeList) {
  const PageCase& c = GetParam();
  std::vector<std::string> expected;
  for (const std::string& text : c.texts) expected.push_back(Utf8ToCp932(text));
  // Has to end the test on a difference: the last check reads the first candidate of the event,
  // which a page shorter than expected might not have.
  ASSERT_EQ(c.page.texts, expected);
  // No list was expected and none came, so there is no position to compare and no first candidate
  // to read.
  if (expected.empty()) return;
  EXPECT_EQ(c.page.first, c.first);
  EXPECT_EQ(c.page.total, c.total);
  EXPECT_EQ(c.page.selected, c.selected);
  // The caller supplies the pointer array for the event. It is declared out here, next to the
  // page, so that both outlive the reading of event.candidates below.
  std::vector<const char*> pointers;
  platform::ImeEvent event = c.page.Event(&pointers);
  EXPECT_EQ(event.kind, platform::ImeEvent::kCandidates);
  EXPECT_EQ(event.candidateCount, static_cast<int>(expected.size()));
  EXPECT_EQ(event.firstCandidate, c.first);
  EXPECT_EQ(event.totalCandidates, c.total);
  EXPECT_EQ(event.selectedCandidate, c.selected);
  EXPECT_EQ(std::string(event.candidates[0]), expected[0]);
}

// Used both as what IBus sends and as what the Fcitx rows must come to once their comments are
// gone. The order and the count of 9 matter: positions such as "9/14" and slices such as rows 5 to
// 9 refer to them.
const std::vector<std::string> kMozcFirstPage = {"日本語です",   "ニホンゴです", "二ホン語です",
                                                 "2ホン語です",  "日本後です",   "にほんごです",
                                                 "ニホンゴデス", "nihongodesu",  "NIHONGODESU"};
// The remaining 5 of the 14 candidates, with the indices 9 to 13 in the whole list. Adding or
// removing a row here or in the first page would contradict the "/14" in the recorded positions.
const std::vector<std::string> kMozcSecondPage = {"Nihongodesu", "ｎｉｈｏｎｇｏｄｅｓｕ",
                                                  "ＮＩＨＯＮＧＯＤＥＳＵ",
                                                  "Ｎｉｈｏｎｇｏｄｅｓｕ", "ﾆﾎﾝｺﾞﾃﾞｽ"};
// Has 12 entries, matching the "( 7 / 12 )" sent along with it, where the seventh is index 6.
const std::vector<std::string> kAnthyList = {"こう", "項", "好", "高", "公", "効",
                                             "甲",   "稿", "香", "候", "孝", "工"};

// The page starts at the position less one, less the cursor's row. "10/14" with the cursor on row
// 0 gives 9, and "12/30" on row 1 gives 11 - 1 = 10. "1/14" on row 2 would give -2, so the start
// is held at 0 and the cursor's row decides: selected 2. Without a position the page is taken for
// the whole list, so the total is its number of rows.
INSTANTIATE_TEST_SUITE_P(
    Ibus, CandidatePageTest,
    ::testing::Values(
        // Anthy sends the whole list; its cursor is the index in it.
        PageCase{"AnthyWholeList", FromIbusLookupTable(kAnthyList, 6, true, "( 7 / 12 )"),
                 kAnthyList, 0, 12, 6},
        // Mozc sends its current page of 9; the auxiliary text tells where it stands.
        PageCase{"MozcFirstPage", FromIbusLookupTable(kMozcFirstPage, 2, true, "3/14"),
                 kMozcFirstPage, 0, 14, 2},
        PageCase{"MozcSecondPage", FromIbusLookupTable(kMozcSecondPage, 0, true, "10/14"),
                 kMozcSecondPage, 9, 14, 9},
        // An auxiliary text left from the previous table cannot put the page before the list.
        PageCase{"StalePosition", FromIbusLookupTable(kMozcFirstPage, 2, true, "1/14"),
                 kMozcFirstPage, 0, 14, 2},
        PageCase{"NoPosition",
                 FromIbusLookupTable({"私", "渡し"}, 1, true, ""),
                 {"私", "渡し"},
                 0,
                 2,
                 1},
        // Mozc's suggestions while typing: the cursor hidden, no choice to show.
        PageCase{"MozcSuggestions",
                 FromIbusLookupTable({"私は日本語です"}, 0, false, "Tabキーで選択"),
                 {},
                 0,
                 0,
                 0},
        PageCase{"Empty", FromIbusLookupTable({}, 0, true, ""), {}, 0, 0, 0},
        // Candidates made of characters code page 932 lacks show as "?", so the list shows.
        PageCase{"EmojiCandidates",
                 FromIbusLookupTable({"😸", "🐱", "猫", "ねこ🐾"}, 1, true, "12/30"),
                 {"?", "?", "猫", "ねこ?"},
                 10,
                 30,
                 11},
        // Odd data: kept within the list, or no list.
        PageCase{"CursorPastTheList",
                 FromIbusLookupTable({"私", "渡し"}, 7, true, ""),
                 {"私", "渡し"},
                 0,
                 2,
                 1},
        PageCase{"CursorBeyondTheNumbers",
                 FromIbusLookupTable({"私", "渡し"}, -2147483647, true, ""),
                 {},
                 0,
                 0,
                 0},
        PageCase{"EmptyListWithACursor", FromIbusLookupTable({}, 3, true, "4/9"), {}, 0, 0, 0}));

// Fcitx5 with Mozc: the page with comments after the candidates, no cursor, the position in
// the upper aux text.
const std::vector<std::string> kFcitxMozcFirstPage = {"日本語です",
                                                      "ニホンゴです",
                                                      "二ホン語です",
                                                      "2ホン語です",
                                                      "日本後です",
                                                      "にほんごです [ひらがな]",
                                                      "ニホンゴデス [[全] カタカナ]",
                                                      "nihongodesu [[半] アルファベット]",
                                                      "NIHONGODESU [[半] アルファベット]"};
// Comments contain brackets of their own, as in "[[半] カタカナ]". The whole outer pair has to go, with
// the space before it, for these rows to equal kMozcSecondPage.
const std::vector<std::string> kFcitxMozcSecondPage = {
    "Nihongodesu [[半] アルファベット]", "ｎｉｈｏｎｇｏｄｅｓｕ [[全] アルファベット]",
    "ＮＩＨＯＮＧＯＤＥＳＵ [[全] アルファベット]", "Ｎｉｈｏｎｇｏｄｅｓｕ [[全] アルファベット]",
    "ﾆﾎﾝｺﾞﾃﾞｽ [[半] カタカナ]"};

// With no cursor the row comes from the position and the page size, the last argument. "[11/14]"
// is index 10; with pages of 9 the page starts at 10 / 9 * 9 = 9, so row 1 is selected. The size
// is needed because the last page has 5 rows, which would place it at 10. In PositionPastThePage
// the size 0 gives way to the 2 rows sent: index 13 lies on the page that starts at 12.
INSTANTIATE_TEST_SUITE_P(
    Fcitx, CandidatePageTest,
    ::testing::Values(
        PageCase{"MozcFirstPage", FromFcitxPanel(kFcitxMozcFirstPage, -1, "[3/14]", 9),
                 kMozcFirstPage, 0, 14, 2},
        // The last page is shorter than the pages before it.
        PageCase{"MozcLastPage", FromFcitxPanel(kFcitxMozcSecondPage, -1, "[11/14]", 9),
                 kMozcSecondPage, 9, 14, 10},
        PageCase{"CursorGiven", FromFcitxPanel(kMozcFirstPage, 4, "", 0), kMozcFirstPage, 0, 9, 4},
        // Suggestions while typing: no cursor and no position.
        PageCase{"MozcSuggestions",
                 FromFcitxPanel({"私は日本語です"}, -1, "[Tabキーで選択]", 1),
                 {},
                 0,
                 0,
                 0},
        PageCase{"EmojiCandidates",
                 FromFcitxPanel({"😸 [絵文字]", "🐱 [絵文字]"}, -1, "[11/30]", 9),
                 {"?", "?"},
                 9,
                 30,
                 10},
        PageCase{
            "CursorPastTheList", FromFcitxPanel({"私", "渡し"}, 5, "", 2), {"私", "渡し"}, 0, 2, 1},
        PageCase{"EmptyListWithACursor", FromFcitxPanel({}, 2, "[3/14]", 9), {}, 0, 0, 0},
        // A position that does not fit the longest page seen.
        PageCase{"PositionPastThePage",
                 FromFcitxPanel({"私", "渡し"}, -1, "[14/14]", 0),
                 {"私", "渡し"},
                 12,
                 14,
                 13}));

// Mozc sends pages of 9 while the program draws pages of 5: the mirror keeps what was sent
// during the conversion, so that a drawn page holds every row sent so far.
struct SentStep {
  // Not looked at when endComposition is set.
  CandidatePage page;
  // False by default, so a step written as a page alone sends that page, while {{}, true} ends the
  // composition.
  bool endComposition = false;
};

struct KeepingCase {
  const char* name;
  // Sent in this order. The order is what the cases are about, since the mirror's rows depend on
  // the pages that came before.
  std::vector<SentStep> steps;
  std::vector<std::string> drawn;  // the rows of the drawn page that holds the selected, UTF-8
};

void PrintTo(const KeepingCase& c, std::ostream* out) {
  *out << c.name;
}

class CandidateKeepingTest : public ::testing::TestWithParam<KeepingCase> {
 protected:
  // The mirror is shared state outside the fixture. Rows kept from an earlier case would otherwise
  // fill in a drawn page that this case never sent.
  void SetUp() override { ResetImeState(); }
  // Clears it again so that the last case leaves no candidates to the tests that follow in the
  // same program.
  void TearDown() override { ResetImeState(); }
};

// Sends the steps as messages, then works out from the mirror the rows of the drawn page that
// holds the selected candidate.
TEST_P(CandidateKeepingTest, DrawnPageOfFiveHoldsEveryRowSent) {
  const KeepingCase& c = GetParam();
  for (const SentStep& step : c.steps) {
    // New for each step and gone before the mirror is read, so what the mirror keeps must not
    // depend on this array.
    std::vector<const char*> pointers;
    OnImeMessage(step.endComposition
                     ? platform::ImeEvent{.kind = platform::ImeEvent::kEndComposition}
                     : step.page.Event(&pointers));
  }
  // The rows that the candidate box draws from the mirror.
  constexpr int kPageSize = 5;
  // The integer division rounds down to the start of a page: selected 9 gives 9 / 5 * 5 = 5, so
  // the drawn page is 5 to 9, across the border between pages of 9.
  const int pageStart = CurrentImeComposition().selectedCandidate / kPageSize * kPageSize;
  // The index in the whole list of the first row that the mirror keeps. It is above 0 when the
  // earlier pages were never sent, so it has to be taken off an index before looking in
  // candidates.
  const int firstKnown = CurrentImeComposition().firstCandidate;
  const int endKnown = firstKnown + static_cast<int>(CurrentImeComposition().candidates.size());
  std::vector<std::string> drawn;
  // Walks the overlap of the drawn page and the rows kept. For selected 12 with the rows 0 to 13
  // kept, it runs from 10 to min(15, 14, 14) = 14, four rows. If the rows kept start at 9, the
  // drawn page 5 to 9 starts there too, instead of reading at a negative offset.
  for (int index = std::max(pageStart, firstKnown);
       index < std::min({pageStart + kPageSize, CurrentImeComposition().candidateCount, endKnown});
       ++index)
    drawn.push_back(CurrentImeComposition().candidates[static_cast<size_t>(index - firstKnown)]);
  std::vector<std::string> expected;
  for (const std::string& text : c.drawn) expected.push_back(Utf8ToCp932(text));
  EXPECT_EQ(drawn, expected);
}

// Takes the rows from up to but not including to, so 5 and 9 give four rows. Nothing checks the
// bounds: both must lie within the page, with from not after to.
std::vector<std::string> Rows(const std::vector<std::string>& page, int from, int to) {
  return {page.begin() + from, page.begin() + to};
}

// The first list is taken by value and extended, so the shared page constants stay as they are.
std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// As long as Mozc's first page and sent with the same "9/14", so neither position nor total tells
// the two lists apart, just the texts. The old row at index 9 would fall on the drawn page 5 to 9
// and must not appear there.
const std::vector<std::string> kOtherClauseFirstPage = {"は", "葉", "歯", "刃", "派",
                                                        "波", "羽", "破", "覇"};

// A page that comes with the wrong position lands in the wrong place for one step. The second page
// with "3/14" seems to start at 2, over rows 2 to 6 of the first; the first page with "10/14" and
// the cursor on row 8 seems to start at 1. Once page and position agree, the drawn page must again
// show rows 5 to 8 of the first page and then row 0 of the second, with nothing lost or shifted.
INSTANTIATE_TEST_SUITE_P(
    RecordedMozcPages, CandidateKeepingTest,
    ::testing::Values(
        // 9/14 then 10/14: the drawn page 6 to 10 straddles Mozc's two pages.
        KeepingCase{"IbusSecondPageAfterTheFirst",
                    {{FromIbusLookupTable(kMozcFirstPage, 8, true, "9/14")},
                     {FromIbusLookupTable(kMozcSecondPage, 0, true, "10/14")}},
                    Joined(Rows(kMozcFirstPage, 5, 9), Rows(kMozcSecondPage, 0, 1))},
        KeepingCase{"IbusBackToTheFirstPage",
                    {{FromIbusLookupTable(kMozcFirstPage, 2, true, "3/14")},
                     {FromIbusLookupTable(kMozcSecondPage, 0, true, "10/14")},
                     {FromIbusLookupTable(kMozcFirstPage, 8, true, "9/14")}},
                    Joined(Rows(kMozcFirstPage, 5, 9), Rows(kMozcSecondPage, 0, 1))},
        // As IBus with Mozc sends it: the new page first with the old position (3/14), then
        // the new position; or the new position first, with the old page.
        KeepingCase{"IbusPageBeforeItsPosition",
                    {{FromIbusLookupTable(kMozcFirstPage, 2, true, "3/14")},
                     {FromIbusLookupTable(kMozcSecondPage, 0, true, "3/14")},
                     {FromIbusLookupTable(kMozcSecondPage, 0, true, "10/14")}},
                    Joined(Rows(kMozcFirstPage, 5, 9), Rows(kMozcSecondPage, 0, 1))},
        KeepingCase{"IbusPositionBeforeItsPage",
                    {{FromIbusLookupTable(kMozcFirstPage, 8, true, "9/14")},
                     {FromIbusLookupTable(kMozcFirstPage, 8, true, "10/14")},
                     {FromIbusLookupTable(kMozcSecondPage, 0, true, "10/14")}},
                    Joined(Rows(kMozcFirstPage, 5, 9), Rows(kMozcSecondPage, 0, 1))},
        KeepingCase{"IbusLastDrawnPage",
                    {{FromIbusLookupTable(kMozcFirstPage, 2, true, "3/14")},
                     {FromIbusLookupTable(kMozcSecondPage, 3, true, "13/14")}},
                    Rows(kMozcSecondPage, 1, 5)},
        KeepingCase{"FcitxSecondPageAfterTheFirst",
                    {{FromFcitxPanel(kFcitxMozcFirstPage, -1, "[9/14]", 9)},
                     {FromFcitxPanel(kFcitxMozcSecondPage, -1, "[10/14]", 9)}},
                    Joined(Rows(kMozcFirstPage, 5, 9), Rows(kMozcSecondPage, 0, 1))},
        // Another clause brings another list: the rows of the last one are not its own.
        KeepingCase{"AnotherClauseForgetsTheRowsOfTheLast",
                    {{FromIbusLookupTable(kMozcFirstPage, 2, true, "3/14")},
                     {FromIbusLookupTable(kMozcSecondPage, 0, true, "10/14")},
                     {FromIbusLookupTable(kOtherClauseFirstPage, 8, true, "9/14")}},
                    Rows(kOtherClauseFirstPage, 5, 9)},
        KeepingCase{"ANewConversionForgetsTheRowsOfTheLast",
                    {{FromIbusLookupTable(kMozcFirstPage, 8, true, "9/14")},
                     {{}, true},
                     {FromIbusLookupTable(kMozcSecondPage, 0, true, "10/14")}},
                    Rows(kMozcSecondPage, 0, 1)}));

// SDL's compositions take the same conversion; its start and length are kept within the text.
class SdlCompositionTest : public HeadlessTest {
 protected:
  // The base fixture is set up first, then the platform is started, and the input method is
  // enabled last, before the test pushes its first editing event.
  void SetUp() override {
    HeadlessTest::SetUp();
    StartPlatformWithNumberEntry();
    SetImeEnabled(1);
  }
};

TEST_F(SdlCompositionTest, SameRuleAndOffsetsKeptWithinTheText) {
  platform::headless::PushEditing("🐱", 0, 1);
  // The mirror is read after the pump has run, since that is what takes the pushed event through
  // the platform.
  platform::Pump();
  EXPECT_EQ(CurrentImeComposition().composing, 1);
  EXPECT_EQ(std::string(CurrentImeComposition().compositionString.data()), "?");
  // Start plus length is beyond the range of int here, so the end cannot simply be added up. The
  // start counts characters: 1 is the beginning of い, byte 2.
  platform::headless::PushEditing("あい", 1, std::numeric_limits<int>::max());
  platform::Pump();
  EXPECT_EQ(std::string(CurrentImeComposition().compositionString.data()), Utf8ToCp932("あい"));
  // Takes the first attributeCount entries, because that count and not the size of the container
  // tells what belongs to the present composition.
  std::vector<unsigned char> attributes(
      CurrentImeComposition().attributes.begin(),
      CurrentImeComposition().attributes.begin() + CurrentImeComposition().attributeCount);
  // One entry for each byte: two for あ, before the start, and two for い, where the marked part
  // stops at the end of the text.
  EXPECT_EQ(attributes, (std::vector<unsigned char>{0, 0, 1, 1}));
}

// What a composition commits keeps leaving out what the field cannot hold.
TEST(CommittedTextTest, CharactersCodePage932LacksAreLeftOut) {
  // Nothing takes the place of a dropped character, so the digits close up. A text made of such
  // characters alone becomes empty.
  EXPECT_EQ(Utf8ToCp932("🐱1😀2"), "12");
  EXPECT_EQ(Utf8ToCp932("😀"), "");
  // The variant for display puts one "?" for each character, not for each of the four UTF-8 bytes
  // of an emoji.
  EXPECT_EQ(platform::Utf8ToCp932Shown("🐱1😀2"), "?1?2");
}

// A comment is dropped when there is text and a space before its opening bracket and the text ends
// with its closing one. The rows that miss one of these conditions come back unchanged, so a
// candidate that itself contains brackets is not cut.
TEST(CandidateCommentTest, BracketedCommentAtTheEndIsDropped) {
  struct Case {
    const char* candidate;
    const char* text;
  };
  for (const Case& c : std::vector<Case>{{"にほんごです [ひらがな]", "にほんごです"},
                                         {"ﾆﾎﾝｺﾞﾃﾞｽ [[半] カタカナ]", "ﾆﾎﾝｺﾞﾃﾞｽ"},
                                         {"日本語です", "日本語です"},
                                         {"[ひらがな]", "[ひらがな]"},  // nothing but a comment
                                         {"a[b]", "a[b]"},              // no space before it
                                         {"a [b] c", "a [b] c"}}) {
    EXPECT_EQ(WithoutComment(c.candidate), c.text) << c.candidate;
  }
}

// The two numbers may have text or spaces around them, but both must be there and the position may
// not be above the total: "5/3" and "/14" are refused. The position is returned as written,
// counting from 1.
TEST(PagePositionTest, ReadsTheSelectedNumberAndTheTotal) {
  struct Case {
    const char* text;
    bool found;
    int position, total;
  };
  for (const Case& c : std::vector<Case>{{"2/38", true, 2, 38},
                                         {"( 2 / 24 )", true, 2, 24},
                                         {"あ 10/14", true, 10, 14},
                                         {"Tabキーで選択", false, 0, 0},
                                         {"5/3", false, 0, 0},
                                         {"/14", false, 0, 0},
                                         {"", false, 0, 0}}) {
    // Set anew for each text, so that numbers read from the one before cannot pass for this one's.
    int position = 0, total = 0;
    EXPECT_EQ(ParsePagePosition(c.text, &position, &total), c.found) << c.text;
    // After a refusal the test asks nothing of the two outputs, so callers should go by the return
    // value.
    if (!c.found) continue;
    EXPECT_EQ(position, c.position) << c.text;
    EXPECT_EQ(total, c.total) << c.text;
  }
}

// The mode comes in two forms: the bare key "InputMode", where the symbol decides, or a key with
// the mode as its suffix and an empty symbol. The underscore matters: "_A" is half-width input
// with the method on, "A" is the method off. In the table the full-width modes have 0x08, the kana
// modes 0x01, and katakana adds 0x02, so 0x0B is full-width katakana.
TEST(InputModeTest, IbusInputModePropertyGivesOpenStatusAndConversionMode) {
  struct Case {
    const char* key;
    const char* symbol;
    // known is false for a property or symbol that says nothing about the input mode, and open is
    // false with it. Known but not open is different: it reports that input is direct.
    bool known, open;
    int conversionMode;
  };
  for (const Case& c : std::vector<Case>{
           {"InputMode", "あ", true, true, 0x09},
           {"InputMode", "ア", true, true, 0x0B},
           {"InputMode", "_ｱ", true, true, 0x03},
           {"InputMode", "Ａ", true, true, 0x08},
           {"InputMode", "_A", true, true, 0x00},
           {"InputMode", "A", true, false, -1},  // Mozc's direct input
           {"InputMode.Hiragana", "", true, true, 0x09},
           {"InputMode.Katakana", "", true, true, 0x0B},
           {"InputMode.HalfWidthKatakana", "", true, true, 0x03},
           {"InputMode.WideLatin", "", true, true, 0x08},
           {"InputMode.Latin", "", true, true, 0x00},
           {"InputMode.Direct", "", true, false, -1},
           {"InputMode", "?", false, false, -1},
           {"DictMode", "般", false, false, -1},
           {"InputModeX", "あ", false, false, -1},
       }) {
    InputMode mode = FromIbusProperty(c.key, c.symbol);
    EXPECT_EQ(mode.known, c.known) << c.key << " " << c.symbol;
    EXPECT_EQ(mode.open, c.open) << c.key << " " << c.symbol;
    // The conversion mode is compared just for an open method. The -1 in the other rows is a
    // filler, not a value that FromIbusProperty has to return.
    if (c.open) {
      EXPECT_EQ(mode.conversionMode, c.conversionMode) << c.key << " " << c.symbol;
    }
  }
}

// Fcitx5 treats a plain keyboard layout as one more input method, so having a current one does not
// mean that conversion is on. An empty name counts as off too.
TEST(InputModeTest, FcitxKeyboardLayoutMeansOff) {
  EXPECT_FALSE(FcitxInputMethodIsOn("keyboard-us"));
  EXPECT_FALSE(FcitxInputMethodIsOn(""));
  EXPECT_TRUE(FcitxInputMethodIsOn("mozc"));
  EXPECT_TRUE(FcitxInputMethodIsOn("anthy"));
}

// Latin-1 keysyms equal their code points, as 0xE9 for é. A Unicode keysym is 0x1000000 plus the
// code point: 0x1003042 less that is U+3042, あ. Keypad keys have keysyms of their own and still
// give their character, while control keys give an empty string, so they enter no text.
TEST(KeysymTest, CharacterOfAKeyLeftByTheInputMethod) {
  struct Case {
    unsigned keysym;
    const char* utf8;
  };
  for (const Case& c : std::vector<Case>{{0x61, "a"},
                                         {0x41, "A"},
                                         {0x20, " "},
                                         {0xE9, "é"},
                                         {0xFFB1, "1"},      // keypad 1 with Num Lock
                                         {0xFFAE, "."},      // keypad decimal point
                                         {0x1003042, "あ"},  // Unicode keysym
                                         {0x101F600, "😀"},
                                         {0xFF0D, ""},     // Return: a control key
                                         {0xFF08, ""},     // BackSpace
                                         {0xFFE1, ""}}) {  // Shift
    EXPECT_EQ(KeysymToUtf8(c.keysym), c.utf8) << std::hex << c.keysym;
  }
}

}  // namespace

namespace {

// A framework may send any number: cursors, ranges, candidate positions and page sizes at the
// limits of their types land within the text and the list, with no overflow on the way (the
// sanitizer build aborts on one).
TEST(FrameworkNumbersTest, CursorsRangesAndPositionsAtTheLimitsStayWithinTheirText) {
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  constexpr unsigned kAll = std::numeric_limits<unsigned>::max();
  for (int cursor : {kMin, -1, kMax}) {
    // The first range begins and ends beyond the text and must have no effect. The second begins
    // at 0 and ends at the largest unsigned number, so it has to be cut to the 2 characters.
    const Composition ibus = FromIbusPreedit(
        "あい",
        {{kIbusUnderline, kIbusUnderlineDouble, kAll - 1, kAll}, {kIbusBackground, 0, 0, kAll}},
        cursor);
    EXPECT_GE(ibus.cursorBytes, 0);
    EXPECT_LE(ibus.cursorBytes, 4);
    // The last boundary stays at the byte length, 2 + 2, whatever the ranges claim.
    EXPECT_EQ(ibus.clauses.back(), 4);
    // As a set of flags kMax has every bit but the sign bit, so the second segment arrives with
    // known and unknown flags at once.
    const Composition fcitx = FromFcitxPreedit({{"あ", kFcitxHighLight}, {"い", kMax}}, cursor);
    EXPECT_GE(fcitx.cursorBytes, 0);
    EXPECT_LE(fcitx.cursorBytes, 4);
  }
  for (int cursor : {kMin, kMax}) {
    for (const char* aux : {"999999999/999999999", "1/999999999", "0/0", "2147483647/2147483647"}) {
      // The three calls cover a position without a usable cursor, the largest page size and the
      // smallest one. The position "2147483647/2147483647" leaves no room to add a page size to it
      // within int.
      for (const CandidatePage& page : {FromIbusLookupTable({"一", "二"}, cursor, true, aux),
                                        FromFcitxPanel({"一", "二"}, cursor, aux, kMax),
                                        FromFcitxPanel({"一"}, -1, aux, kMin)}) {
        // Numbers like these may lead to no list or to a corrected one, and the test accepts both.
        // When a list is returned, the order 0 <= first <= selected < first + rows <= total must
        // hold.
        if (page.texts.empty()) continue;
        EXPECT_GE(page.first, 0) << aux;
        EXPECT_GE(page.selected, page.first) << aux;
        EXPECT_LT(page.selected, page.first + static_cast<int>(page.texts.size())) << aux;
        EXPECT_GE(page.total, page.first + static_cast<int>(page.texts.size())) << aux;
      }
    }
  }
}

}  // namespace
