// The desktop's scale as the window takes it: GDK_SCALE read as a whole number or not at all,
// and the largest whole scale at which the framed window fits the monitor's work area.
// clang-format off
// Google Test goes first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>
#include "platform/linux/window/x11_desktop.h"
// clang-format on

#include <climits>
#include <cstdlib>
#include <string>

namespace {

using platform::x11::FrameExtents;

TEST(DesktopScaleTest, GdkScaleCountsOnlyAsAWholeNumberOfAtLeastOne) {
  struct Case {
    const char* text;
    int scale;
  };
  // Anything but a whole number from 1 to INT_MAX gives 1. 2147483648 is one past the top, and
  // -4294967294 would turn into 2 if it were cut to 32 bits, so the range has to be checked before
  // narrowing.
  for (Case c : {Case{"1", 1}, Case{"2", 2}, Case{"3", 3}, Case{"1000", 1000},
                 Case{"2147483647", INT_MAX}, Case{"2147483648", 1}, Case{"99999999999", 1},
                 Case{"-4294967294", 1}, Case{"0", 1}, Case{"-1", 1}, Case{"abc", 1}, Case{"", 1},
                 Case{"2.5", 1}, Case{"3abc", 1}, Case{"0x2", 1}}) {
    EXPECT_EQ(platform::x11::WholeScale(c.text), c.scale) << '"' << c.text << '"';
  }
  // Null is what getenv returns for an unset variable.
  EXPECT_EQ(platform::x11::WholeScale(nullptr), 1);
}

TEST(DesktopScaleTest, SetGdkScaleDecidesAndWithoutADisplayNothingElseDoes) {
  const char* saved = std::getenv("GDK_SCALE");
  // Copied because the setenv and unsetenv calls below may invalidate the pointer from getenv;
  // after them, saved serves only as a flag that the variable was set.
  std::string previous = saved ? saved : "";
  unsetenv("GDK_SCALE");
  EXPECT_EQ(platform::x11::DesktopScale(nullptr), 1);
  setenv("GDK_SCALE", "3", 1);
  EXPECT_EQ(platform::x11::DesktopScale(nullptr), 3);
  setenv("GDK_SCALE", "99999999999", 1);
  EXPECT_EQ(platform::x11::DesktopScale(nullptr), 1);
  // An unset variable is unset again rather than left empty. The checks above are EXPECT, not
  // ASSERT, so a failure still reaches this restore.
  if (saved)
    setenv("GDK_SCALE", previous.c_str(), 1);
  else
    unsetenv("GDK_SCALE");
}

TEST(DesktopScaleTest, LargestWholeScaleAtWhichTheFramedWindowFitsTheWorkArea) {
  struct Case {
    const char* name;
    int desktop;
    FrameExtents frame;
    int areaWidth, areaHeight;
    int scale;
  };
  const FrameExtents none{};
  // The first two extents add to the width and the last two to the height: at scale 2 the 640 by
  // 480 window takes 1282 by 981.
  const FrameExtents openbox{1, 1, 20, 1};
  for (const Case& c : {
           Case{"scale 3 on 1280 by 1024", 3, none, 1280, 1024, 2},
           Case{"exactly the area", 2, none, 1280, 960, 2},
           Case{"a frame's pixel too wide", 3, openbox, 1280, 1024, 1},
           Case{"a frame's pixel too high", 2, {0, 0, 1, 0}, 1280, 960, 1},
           Case{"framed on 1600 by 1200", 2, openbox, 1600, 1200, 2},
           Case{"the height decides", 1000, none, 3840, 2160, 4},
           Case{"the width decides", 1000, none, 1300, 2160, 2},
           Case{"up to the desktop's", 2, none, 3840, 2160, 2},
           Case{"the largest int", INT_MAX, none, 1600, 1200, 2},
           Case{"nothing fits", 3, openbox, 600, 400, 1},
           Case{"scale 1 stays", 1, none, 3840, 2160, 1},
           Case{"8 on 7680 by 4320", 8, openbox, 7680, 4320, 8},
       }) {
    // The frame is added once, unscaled: 2 * 640 + 2 = 1282 misses 1280 by the frame alone, so
    // scale 1 is left. The result stays at least 1 even where 640 exceeds a 600 wide area, and
    // with INT_MAX a plain scale * 640 would overflow int.
    EXPECT_EQ(platform::x11::FittingScale(c.desktop, 640, 480, c.frame, c.areaWidth, c.areaHeight),
              c.scale)
        << c.name;
  }
}

}  // namespace
