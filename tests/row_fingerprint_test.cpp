// The fingerprint that stands for a row shown through the X server's pixmap: any change of one
// pixel, in any bit, and pixels trading places are always told apart.
#include "platform/linux/window/row_fingerprint.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

std::vector<std::uint32_t> SampleRow() {
  std::vector<std::uint32_t> row(640);
  for (size_t x = 0; x < row.size(); ++x) row[x] = x % 7 == 0 ? 0x00FFFFFF : 0x00808080;
  return row;
}

std::uint64_t PrintOf(const std::vector<std::uint32_t>& row) {
  return platform::RowFingerprint(row.data(), row.size());
}

TEST(RowFingerprintTest, EveryOnePixelChangeIsTold) {
  const std::vector<std::uint32_t> row = SampleRow();
  const std::uint64_t shown = PrintOf(row);
  std::vector<std::uint32_t> changed = row;
  for (size_t x = 0; x < row.size(); ++x) {
    for (int bit = 0; bit < 24; ++bit) {
      changed[x] ^= 1U << bit;
      ASSERT_NE(PrintOf(changed), shown) << "pixel " << x << ", bit " << bit;
      changed[x] = row[x];
    }
  }
}

TEST(RowFingerprintTest, PixelsThatTradePlacesAreTold) {
  const std::vector<std::uint32_t> row = SampleRow();
  const std::uint64_t shown = PrintOf(row);
  for (size_t x : {size_t{0}, size_t{6}, size_t{300}, size_t{637}}) {
    std::vector<std::uint32_t> swapped = row;
    std::swap(swapped[x], swapped[x + 1]);
    ASSERT_NE(swapped, row);
    EXPECT_NE(PrintOf(swapped), shown) << "pixels " << x << " and " << x + 1;
  }
  // A row one pixel shorter, the rest the same: the window's width counts too.
  EXPECT_NE(platform::RowFingerprint(row.data(), row.size() - 1), shown);
}

}  // namespace
