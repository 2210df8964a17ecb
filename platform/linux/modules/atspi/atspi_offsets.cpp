// A client's numbers kept within their text or box (atspi_offsets.h). Sums and products are
// taken in 64 bits, where two ints cannot overflow, and brought back within an int.
#include "platform/linux/modules/atspi/atspi_offsets.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace platform::accessibility::atspi {
namespace {

int Saturated(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

}  // namespace

CharacterRange CharacterAt(int offset, int length) {
  length = std::max(length, 0);
  if (offset < 0 || offset >= length) {
    const int end = offset < 0 ? 0 : length;
    return {end, end};
  }
  return {offset, offset + 1};
}

CharacterRange RangeWithin(int start, int end, int length) {
  length = std::max(length, 0);
  start = std::clamp(start, 0, length);
  return {start, std::clamp(end, start, length)};
}

int ShiftedOffset(int offset, int shift, int length) {
  const std::int64_t at = std::int64_t{offset} + shift;
  return at >= 0 && at < length ? static_cast<int>(at) : -1;
}

void CellsOf(int x, int cell, CharacterRange range, int* left, int* width) {
  *left = Saturated(x + std::int64_t{range.start} * cell);
  *width = Saturated((std::int64_t{range.end} - range.start) * cell);
}

bool Inside(int px, int py, int x, int y, int width, int height) {
  return px >= x && py >= y && std::int64_t{px} < std::int64_t{x} + width &&
         std::int64_t{py} < std::int64_t{y} + height;
}

}  // namespace platform::accessibility::atspi
