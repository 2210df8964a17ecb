// The reading of the input method manager's data on Windows: compositions with clauses,
// attributes and cursor in UTF-16 offsets, candidate list blocks, conversion modes. The blocks
// are laid out byte for byte as Windows lays them out.
#include "platform/win32/imm_translation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using platform::imm::CandidateList;
using platform::imm::Composition;
using platform::imm::Utf16Composition;

// Runs the input method translators on hand-made data and compares the results with fixed
// expectations. Composition rows go to the translator as UTF-16 text with clauses, attributes and
// a cursor, and must come back as code page 932 text whose offsets count bytes. For candidate
// lists, helpers first serialize the strings into a raw block, which is then translated or, once
// damaged, must be refused. Block and expected text are built by separate helpers, so both have to
// number the candidates alike. Conversion modes and UTF-8 conversion are checked on plain values.
struct CompositionCase {
  const char* name;
  std::u16string text;
  // Offsets in UTF-16 units. In a well-formed row they start at 0 and end at the text's length, so
  // n clauses take n + 1 entries.
  std::vector<std::uint32_t> clauses;     // GCS_COMPCLAUSE
  // One value per UTF-16 unit, so a surrogate pair has two. The expected list has one per output
  // byte instead: a full-width character repeats its value twice.
  std::vector<unsigned char> attributes;  // GCS_COMPATTR
  int cursor;                             // GCS_CURSORPOS
  std::string expectedText;               // code page 932
  std::vector<int> expectedClauses;
  std::vector<unsigned char> expectedAttributes;
  int expectedCursor;
};

// Expands runs of count and value, so that expected attributes can be written per clause: {{4, 2},
// {2, 2}, {4, 1}} gives ten bytes, six 2s and then four 1s.
std::vector<unsigned char> Repeat(std::vector<std::pair<int, unsigned char>> runs) {
  std::vector<unsigned char> out;
  for (auto [count, value] : runs) out.insert(out.end(), static_cast<size_t>(count), value);
  return out;
}

TEST(ImmTranslation, CompositionsBecomeCodePage932WithByteOffsets) {
  // A surrogate pair becomes a single "?", and a cursor inside the pair goes to its start: in
  // "a\U0001F600b" cursor 2 becomes 1. Out-of-range cursors are clamped to the text, missing
  // attributes read as 0, and a clause offset lower than the one before it is dropped, so {0, 2,
  // 1, 3} over three kana gives {0, 4, 6}.
  const CompositionCase cases[] = {
      {"typed hiragana, one clause",
       u"にほんご",
       {0, 4},
       {0, 0, 0, 0},
       4,
       "\x82\xC9\x82\xD9\x82\xF1\x82\xB2",
       {0, 8},
       Repeat({{8, 0}}),
       8},
      {"first of two clauses converting",
       u"日本語入力",
       {0, 3, 5},
       {1, 1, 1, 2, 2},
       0,
       "\x93\xFA\x96\x7B\x8C\xEA\x93\xFC\x97\xCD",
       {0, 6, 10},
       Repeat({{6, 1}, {4, 2}}),
       0},
      {"third of three clauses converting",
       u"東京に行く",
       {0, 2, 3, 5},
       {2, 2, 2, 1, 1},
       3,
       "\x93\x8C\x8B\x9E\x82\xC9\x8D\x73\x82\xAD",
       {0, 4, 6, 10},
       Repeat({{4, 2}, {2, 2}, {4, 1}}),
       6},
      {"half-width before full-width",
       u"ab\u3042c",
       {0, 2, 4},
       {2, 2, 3, 3},
       3,
       "ab\x82\xA0"
       "c",
       {0, 2, 5},
       Repeat({{2, 2}, {3, 3}}),
       4},
      {"a character code page 932 lacks shows as ?",
       u"a\U0001F600b",
       {0, 3, 4},
       {0, 0, 0, 1},
       2,
       "a?b",
       {0, 2, 3},
       {0, 0, 1},
       1},
      {"only characters code page 932 lacks: the composition stays",
       u"\U0001F431\U00020BB7",
       {0, 2, 4},
       {1, 1, 2, 2},
       0,
       "??",
       {0, 1, 2},
       {1, 2},
       0},
      {"a lone surrogate and a 0 show as ?",
       std::u16string(u"\xD800"
                      u"a\0b",
                      4),
       {0, 4},
       {},
       4,
       "?a?b",
       {0, 4},
       Repeat({{4, 0}}),
       4},
      {"wave dash",
       u"\u301C1",
       {0, 1, 2},
       {1, 0},
       2,
       "\x81\x60"
       "1",
       {0, 2, 3},
       {1, 1, 0},
       3},
      {"no clauses given: one over the whole",
       u"\u3042\u3044",
       {},
       {},
       1,
       "\x82\xA0\x82\xA2",
       {0, 4},
       Repeat({{4, 0}}),
       2},
      {"clause offsets beyond the text are dropped",
       u"\u3042",
       {0, 1, 7},
       {0},
       9,
       "\x82\xA0",
       {0, 2},
       {0, 0},
       2},
      {"empty", u"", {0}, {}, 0, "", {0}, {}, 0},
      // Odd data: kept within the text.
      {"a cursor before the start",
       u"\u3042\u3044",
       {0, 2},
       {0, 0},
       -5,
       "\x82\xA0\x82\xA2",
       {0, 4},
       Repeat({{4, 0}}),
       0},
      {"clause offsets out of order",
       u"\u3042\u3044\u3046",
       {0, 2, 1, 3},
       {},
       1,
       "\x82\xA0\x82\xA2\x82\xA4",
       {0, 4, 6},
       Repeat({{6, 0}}),
       2},
      {"more attributes than units",
       u"\u3042",
       {0, 1},
       {1, 1, 1, 1},
       1,
       "\x82\xA0",
       {0, 2},
       {1, 1},
       2},
      {"an empty text with clauses, attributes and a cursor",
       u"",
       {0, 3, 9},
       {1, 1},
       4,
       "",
       {0},
       {},
       0},
  };
  for (const CompositionCase& c : cases) {
    SCOPED_TRACE(c.name);
    Composition out = platform::imm::TranslateComposition(Utf16Composition{
        .text = c.text, .clauses = c.clauses, .attributes = c.attributes, .cursor = c.cursor});
    // The four checks don't stop the test, so one failing row shows together whether text,
    // clauses, attributes and cursor disagree.
    EXPECT_EQ(out.text, c.expectedText);
    EXPECT_EQ(out.clauses, c.expectedClauses);
    EXPECT_EQ(out.attributes, c.expectedAttributes);
    EXPECT_EQ(out.cursorBytes, c.expectedCursor);
  }
}

// A CANDIDATELIST as ImmGetCandidateListW fills it: six DWORDs, dwCount DWORD offsets from the
// block's start, then the 0-terminated UTF-16 strings one after the other.
std::vector<unsigned char> CandidateBlock(const std::vector<std::u16string>& candidates,
                                          std::uint32_t selection, std::uint32_t pageStart,
                                          std::uint32_t pageSize) {
  std::vector<unsigned char> block;
  // Appends the value lowest byte first, as Windows stores a DWORD: 1000 becomes E8 03 00 00.
  auto dword = [&](std::uint32_t value) {
    for (int i = 0; i < 4; ++i) block.push_back(static_cast<unsigned char>(value >> (8 * i)));
  };
  // The first string starts right after the 24-byte header and the offset table. With three
  // candidates that is 24 + 12 = 36.
  std::uint32_t offset = 24 + 4 * static_cast<std::uint32_t>(candidates.size());
  std::uint32_t size = offset;
  // The total is needed before anything is written, since it is the block's first field. Each
  // string counts its units plus the closing 0, two bytes apiece: Numbered(3) adds 3 * 6 to 36,
  // giving 54.
  for (const auto& text : candidates) size += 2 * static_cast<std::uint32_t>(text.size() + 1);
  dword(size);
  dword(1);  // IME_CAND_READ
  dword(static_cast<std::uint32_t>(candidates.size()));
  dword(selection);
  dword(pageStart);
  dword(pageSize);
  // Offsets advance by exactly what the next loop writes for each string, here 36, 42 and 48 for
  // Numbered(3). Both loops must keep the same order and the same terminator size, or the offsets
  // point into the wrong text.
  for (const auto& text : candidates) {
    dword(offset);
    offset += 2 * static_cast<std::uint32_t>(text.size() + 1);
  }
  for (const auto& text : candidates) {
    for (char16_t unit : text) {
      block.push_back(static_cast<unsigned char>(unit));
      block.push_back(static_cast<unsigned char>(unit >> 8));
    }
    block.push_back(0);
    block.push_back(0);
  }
  return block;
}

// Counts from 1, so entry i of the result carries the number i + 1. Its digits are ASCII and widen
// to UTF-16 unchanged.
std::vector<std::u16string> Numbered(int count) {
  std::vector<std::u16string> out;
  for (int i = 1; i <= count; ++i) {
    std::u16string text = u"\u5019";  // 候
    for (char c : std::to_string(i)) text += static_cast<char16_t>(c);
    out.push_back(text);
  }
  return out;
}

// The code page 932 bytes expected for the candidate that Numbered gives the same number.
std::string NumberedCp932(int i) {
  return "\x8C\xF3" + std::to_string(i);
}

// The selection is clamped to the last candidate (7 of three becomes 2) and the page size to the
// whole list (9 with one candidate becomes 1). The page size is not cut to what remains on the
// last page: twelve candidates with a page starting at 10 still report 5.
TEST(ImmTranslation, CandidateListsOverSeveralPages) {
  struct Case {
    const char* name;
    int count;
    std::uint32_t selection, pageStart, pageSize;
    int expectedSelection, expectedPageStart, expectedPageSize;
  } cases[] = {
      {"first page", 12, 0, 0, 9, 0, 0, 9},
      {"seventh of twelve, second page of five", 12, 6, 5, 5, 6, 5, 5},
      {"last page, shorter", 12, 11, 10, 5, 11, 10, 5},
      {"one candidate", 1, 0, 0, 9, 0, 0, 1},
      {"a selection past the end is the last", 3, 7, 0, 9, 2, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> block =
        CandidateBlock(Numbered(c.count), c.selection, c.pageStart, c.pageSize);
    CandidateList list;
    ASSERT_TRUE(platform::imm::TranslateCandidateList(block.data(), block.size(), &list));
    // Stops here on a wrong count, because the loop below indexes the list up to c.count.
    ASSERT_EQ(list.candidates.size(), static_cast<size_t>(c.count));
    for (int i = 0; i < c.count; ++i) EXPECT_EQ(list.candidates[i], NumberedCp932(i + 1));
    EXPECT_EQ(list.selection, c.expectedSelection);
    EXPECT_EQ(list.pageStart, c.expectedPageStart);
    EXPECT_EQ(list.pageSize, c.expectedPageSize);
  }
  // Candidates made of characters code page 932 lacks show as "?", so the list shows.
  {
    std::vector<unsigned char> block =
        CandidateBlock({u"\U0001F638", u"\U0001F431", u"\u732B"}, 1, 0, 9);
    CandidateList list;
    ASSERT_TRUE(platform::imm::TranslateCandidateList(block.data(), block.size(), &list));
    EXPECT_EQ(list.candidates, (std::vector<std::string>{"?", "?", "\x94\x4C"}));
  }
  // With no candidates the block is the bare 24-byte header, which is still a valid list and not a
  // failure.
  std::vector<unsigned char> empty = CandidateBlock({}, 0, 0, 0);
  CandidateList list;
  ASSERT_TRUE(platform::imm::TranslateCandidateList(empty.data(), empty.size(), &list));
  EXPECT_TRUE(list.candidates.empty());
  // An empty list with a selection and a page: kept within the list.
  std::vector<unsigned char> emptyWithCursor = CandidateBlock({}, 3, 2, 9);
  ASSERT_TRUE(
      platform::imm::TranslateCandidateList(emptyWithCursor.data(), emptyWithCursor.size(), &list));
  EXPECT_TRUE(list.candidates.empty());
  // Clamping to the last index would give -1 for an empty list; 0 is expected instead.
  EXPECT_EQ(list.selection, 0);
  EXPECT_EQ(list.pageStart, 0);
  EXPECT_EQ(list.pageSize, 0);
}

TEST(ImmTranslation, BlocksThatAreNoCandidateListAreRefused) {
  // 54 bytes: offsets at 24, 28 and 32, strings at 36, 42 and 48. The positions patched below rely
  // on this layout.
  std::vector<unsigned char> good = CandidateBlock(Numbered(3), 0, 0, 9);
  // Takes the block by value and returns the changed copy, so good stays intact for the next case.
  auto setDword = [](std::vector<unsigned char> block, size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) block[at + i] = static_cast<unsigned char>(value >> (8 * i));
    return block;
  };
  std::vector<unsigned char> unterminated = good;
  // Cuts the last string's closing 0. The size field is then rewritten to 52 to match, which
  // leaves the missing terminator as the only reason to refuse the block.
  unterminated.resize(good.size() - 2);
  unterminated = setDword(unterminated, 0, static_cast<std::uint32_t>(unterminated.size()));
  // Position 8 is the candidate count: 1000 offsets would need 4000 bytes. Position 28 is the
  // second string's offset, and position 24 the first's, which is made to point at itself inside
  // the table.
  const struct {
    const char* name;
    std::vector<unsigned char> block;
  } cases[] = {
      {"shorter than the header", std::vector<unsigned char>(good.begin(), good.begin() + 20)},
      {"more offsets than the block holds", setDword(good, 8, 1000)},
      {"an offset beyond the block", setDword(good, 28, 4000)},
      {"an offset into the offsets", setDword(good, 24, 24)},
      {"a string without its 0", unterminated},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CandidateList list;
    EXPECT_FALSE(platform::imm::TranslateCandidateList(c.block.data(), c.block.size(), &list));
  }
}

// In these rows just the bits 0x01 (native), 0x02 (katakana) and 0x08 (full shape) survive. The
// last input is 0x139, and 0x139 & 0x0B is 0x09; the romaji bit 0x10 is dropped, so 0x10 and 0x00
// give the same mode.
TEST(ImmTranslation, ConversionModesKeepTheBitsThatNameTheMode) {
  const struct {
    const char* name;
    std::uint32_t imm;
    int expected;
  } cases[] = {
      {"full-width hiragana, romaji", 0x19, 0x09},
      {"full-width katakana", 0x1B, 0x0B},
      {"half-width katakana", 0x13, 0x03},
      {"full-width alphanumeric", 0x18, 0x08},
      {"half-width alphanumeric", 0x10, 0x00},
      {"alphanumeric, no romaji", 0x00, 0x00},
      {"hiragana with code input and no conversion", 0x19 | 0x20 | 0x100, 0x09},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::imm::ConversionMode(c.imm), c.expected);
  }
}

TEST(ImmTranslation, Utf16AndUtf8RoundTrip) {
  const std::u16string texts[] = {u"", u"abc", u"\u30c8\u30ad\u30cc\u30e9", u"a\U0001F600"};
  for (const auto& text : texts)
    EXPECT_EQ(platform::imm::Utf8ToUtf16(platform::imm::Utf16ToUtf8(text)), text);
  // A round trip alone would also pass if both directions shared the same mistake, so one
  // direction is held to known bytes as well.
  EXPECT_EQ(platform::imm::Utf16ToUtf8(u"\u30c8"), "\xE3\x83\x88");
}

}  // namespace
