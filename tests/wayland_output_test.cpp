// The Wayland output's scale from its own pixels and its layout size.
#include "platform/linux/window/wayland_output.h"

#include <gtest/gtest.h>

namespace {

// Checks ScaleOf against a table of sizes, where a zero pixel or layout size must give 0.0.
TEST(WaylandOutputTest, ScaleFromPixelsAndLayout) {
  struct Case {
    int pixelWidth, pixelHeight, layoutWidth, layoutHeight;
    // Must hold across a quarter turn too: 1920x1200 over 800x1280 expects 1920 / 1280 = 1.5, not
    // 1920 / 800 = 2.4.
    double scale;
  } cases[] = {
      {1920, 1200, 1920, 1200, 1.0}, {1920, 1200, 960, 600, 2.0},  {1920, 1200, 1280, 800, 1.5},
      {1920, 1080, 1536, 864, 1.25}, {3840, 2160, 1536, 864, 2.5}, {1200, 1920, 800, 1280, 1.5},
      {1920, 1200, 800, 1280, 1.5},  {0, 0, 1280, 800, 0.0},       {1920, 1200, 0, 0, 0.0},
  };
  // A failed EXPECT doesn't stop the loop, so the message names the sizes.
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(platform::wayland_output::ScaleOf(c.pixelWidth, c.pixelHeight, c.layoutWidth,
                                                       c.layoutHeight),
                     c.scale)
        << c.pixelWidth << "x" << c.pixelHeight << " over " << c.layoutWidth << "x"
        << c.layoutHeight;
}

}  // namespace
