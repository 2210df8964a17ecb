#include "number_prompt.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "modal_entry.h"
#include "platform/platform.h"

namespace {

// minValue - 1 and maxValue + 1 in 32-bit two's complement, without overflow at the limits.
int Below(int value) {
  return static_cast<int>(static_cast<std::uint32_t>(value) - 1u);
}
int Above(int value) {
  return static_cast<int>(static_cast<std::uint32_t>(value) + 1u);
}

// The range in words: "2から99まで" / "2 to 99"; refused: "1は範囲外です。2から99まで".
struct RangeTexts {
  char japanese[64];
  char english[64];
};

RangeTexts RangeOf(int minValue, int maxValue) {
  RangeTexts range{};
  // Two ints and the words fit either buffer: there is no shortening to check for.
  (void)std::snprintf(range.japanese, sizeof range.japanese, "%d\x82\xa9\x82\xe7%d\x82\xdc\x82\xc5",
                      minValue, maxValue);
  (void)std::snprintf(range.english, sizeof range.english, "%d to %d", minValue, maxValue);
  return range;
}

// A number refused is said with the range, once, before the entry asks again.
void AnnounceRefused(const char* typed, const RangeTexts& range) {
  char japanese[160];
  char english[160];
  // The field holds at most 11 characters: every text fits.
  if (typed[0] == 0) {
    platform::AnnounceAccessible(range.japanese, range.english);
    return;
  }
  (void)std::snprintf(japanese, sizeof japanese,
                      "%s\x82\xcd\x94\xcd\x88\xcd\x8aO\x82\xc5\x82\xb7\x81\x42%s", typed,
                      range.japanese);
  (void)std::snprintf(english, sizeof english, "%s is out of range: %s", typed, range.english);
  platform::AnnounceAccessible(japanese, english);
}

}  // namespace

int EnterNumber(int x, int y, int maxValue, int minValue, int cancelAllowed) {
  char text[16];  // "-2147483648" and its 0
  int maxDigits = std::snprintf(text, sizeof text, "%d", maxValue);
  int minDigits = std::snprintf(text, sizeof text, "%d", minValue);
  const int maxLength = std::max(maxDigits, minDigits);
  const RangeTexts range = RangeOf(minValue, maxValue);
  for (;;) {
    platform::SetAccessibleEntryDescription(range.japanese, range.english);
    int result = EnterText(x, y, maxLength, text, cancelAllowed, 1, 1, 0);
    if (result == -1) return Below(minValue);
    if (result == 2) return Above(maxValue);
    int value = ParseDecimal(text);
    if (platform::Pump() != 0) return value;
    if (value <= maxValue && value >= minValue) return value;
    AnnounceRefused(text, range);
  }
}

int ParseDecimal(const char* text) {
  const char* p = text;
  while (*p != 0 && !(*p >= '0' && *p <= '9') && *p != '-') ++p;
  if (*p == 0) return -1;
  bool negative = *p == '-';
  if (negative) ++p;
  std::uint32_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) value = value * 10u + static_cast<std::uint32_t>(*p - '0');
  return static_cast<int>(negative ? 0u - value : value);
}
