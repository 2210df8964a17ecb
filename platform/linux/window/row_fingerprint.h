// A 64-bit fingerprint of a row of pixels, kept in place of the row where the picture itself is
// held elsewhere: two rows that differ in one pixel always have different fingerprints (every
// step is a bijection of the running value, given the pixel), and rows that differ in more
// collide only by chance.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

inline std::uint64_t RowFingerprint(const std::uint32_t* pixels, std::size_t count) {
  std::uint64_t print = 0x9E3779B97F4A7C15ULL ^ count;
  for (std::size_t i = 0; i < count; ++i) {
    print ^= pixels[i];
    print *= 0xFF51AFD7ED558CCDULL;  // odd: a bijection
    print ^= print >> 32;            // so is this
  }
  return print;
}

}  // namespace platform
