// The rules of the program's text written once in the core: the walk through code page 932
// text a character at a time, and UTF-8's sequence length and encoding.
#include "platform/core/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The count and the string are set apart on purpose, so that a row can give a count that ends
// inside a character or runs past the text.
struct CharLengthCase {
  const char* name;
  std::string text;  // the terminating 0 follows
  // May exceed the bytes held: "\x82" with a count of 5 has only the terminating 0 behind it, so
  // the walk has to stop there.
  int byteCount;
  // 0 means no whole character can be taken: 0x82 0xA0 with a count of 1 gives 0, not 1.
  int length;
};

TEST(TextEncodingTest, CharLengthTakesOneByteOrAWholeTwoByteCharacterAndNeverHalfOfOne) {
  const CharLengthCase cases[] = {
      {"a one-byte character", "a", 1, 1},
      {"half-width katakana is one byte", "\xB1", 1, 1},
      {"a two-byte character", "\x82\xA0", 2, 2},
      {"only its first byte counts", "\x88\x9F\x82\xA0", 4, 2},
      {"a second byte that looks like a lead byte", "\x88\x9F", 2, 2},
      {"half a character at the end of the count", "\x82\xA0", 1, 0},
      {"half a character before the terminating 0", "\x82", 5, 0},
      {"the terminating 0", "", 5, 0},
      {"nothing to look at", "a", 0, 0},
      {"a negative count", "a", -1, 0},
  };
  for (const CharLengthCase& c : cases)
    EXPECT_EQ(platform::CharLength(c.text.c_str(), c.byteCount), c.length) << c.name;
}

TEST(TextEncodingTest, Utf8SequenceLengthComesFromTheFirstByte) {
  const struct {
    unsigned char lead;
    // 0 marks a byte that cannot start a sequence, such as the continuation bytes 0x80 and 0xBF.
    size_t length;
  } cases[] = {{0x00, 1}, {0x41, 1}, {0x7F, 1}, {0x80, 0}, {0xBF, 0}, {0xC3, 2}, {0xDF, 2},
               {0xE3, 3}, {0xEF, 3}, {0xF0, 4}, {0xF4, 4}, {0xF8, 0}, {0xFF, 0}};
  // Without the cast a failure would print the byte as a character, not a number.
  for (const auto& c : cases)
    EXPECT_EQ(platform::Utf8SequenceLength(c.lead), c.length) << static_cast<int>(c.lead);
}

// The rows sit on both sides of each change of length: 0x7FF fills the 11 bits of two bytes, 0x800
// needs a third.
TEST(TextEncodingTest, AppendUtf8EncodesEachLengthAtItsBounds) {
  const struct {
    char32_t codePoint;
    std::string utf8;
  } cases[] = {{U'A', "A"},
               {0x7F, "\x7F"},
               {0x80, "\xC2\x80"},
               {0x7FF, "\xDF\xBF"},
               {0x800, "\xE0\xA0\x80"},
               {U'\u3042', "\xE3\x81\x82"},
               {0xFFFF, "\xEF\xBF\xBF"},
               {0x10000, "\xF0\x90\x80\x80"},
               {U'\U0001F600', "\xF0\x9F\x98\x80"},
               {0x10FFFF, "\xF4\x8F\xBF\xBF"}};
  for (const auto& c : cases) {
    // Text already there shows that the bytes are added behind it and do not replace it.
    std::string out = "x";
    platform::AppendUtf8(c.codePoint, &out);
    EXPECT_EQ(out, "x" + c.utf8) << static_cast<unsigned>(c.codePoint);
    // Ties the two functions together: the first byte written must announce the whole length, as
    // 0xE0 does for the 3 bytes of 0x800.
    EXPECT_EQ(platform::Utf8SequenceLength(static_cast<unsigned char>(c.utf8[0])), c.utf8.size());
  }
}

}  // namespace
