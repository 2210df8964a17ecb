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

}  // namespace

int EnterNumber(int x, int y, int maxValue, int minValue, int cancelAllowed) {
  char text[16];  // "-2147483648" and its 0
  int maxDigits = std::snprintf(text, sizeof text, "%d", maxValue);
  int minDigits = std::snprintf(text, sizeof text, "%d", minValue);
  const int maxLength = std::max(maxDigits, minDigits);
  for (;;) {
    int result = EnterText(x, y, maxLength, text, cancelAllowed, 1, 1, 0);
    if (result == -1) return Below(minValue);
    if (result == 2) return Above(maxValue);
    int value = ParseDecimal(text);
    if (platform::Pump() != 0) return value;
    if (value <= maxValue && value >= minValue) return value;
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
