// Which rows a present sends to the window: every row that differs from the picture on display,
// by a single pixel anywhere in it, and only those; a repaint the window system asks for sends
// the whole picture. Both where the window keeps its pixels (compared with them) and where it
// does not (compared with the platform's copy).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "headless_fixture.h"

namespace {

using namespace platform::headless;

class ShownRowsTest : public HeadlessTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    SetWindowKeepsPicture(GetParam());
    StartPlatform();
    platform::SetBackgroundColor(0x50, 0x50, 0x50);
    platform::Clear();
    platform::DrawBox(100, 100, 300, 200, platform::MakeColor(0, 0, 0), 1);
    platform::Present();
    int first = 0, end = 0;
    LastShownRows(&first, &end);
  }
};

struct Pixel {
  int x;
  int y;
};

TEST_P(ShownRowsTest, OnePixelChangedInAnyRowIsShownAndNothingElseIs) {
  for (Pixel pixel : {Pixel{0, 0}, Pixel{639, 0}, Pixel{320, 1}, Pixel{150, 150}, Pixel{0, 240},
                      Pixel{639, 478}, Pixel{0, 479}, Pixel{639, 479}}) {
    SCOPED_TRACE(::testing::Message() << "pixel " << pixel.x << ", " << pixel.y);
    const std::uint32_t before = BackPixel(pixel.x, pixel.y);
    // The lowest bit of one channel only.
    platform::DrawBox(pixel.x, pixel.y, pixel.x + 1, pixel.y + 1, before ^ 0x000100, 1);
    platform::Present();
    int first = -1, end = -1;
    ASSERT_TRUE(LastShownRows(&first, &end));
    EXPECT_EQ(first, pixel.y);
    EXPECT_EQ(end, pixel.y + 1);
    EXPECT_EQ(ShownPixels(), BackPixels());
    // The same frame again sends nothing.
    platform::Present();
    EXPECT_FALSE(LastShownRows(&first, &end));
  }
}

TEST_P(ShownRowsTest, RowsBetweenTwoChangesAreSentWithThem) {
  platform::DrawBox(10, 5, 11, 6, kWhite, 1);
  platform::DrawBox(600, 470, 601, 471, kWhite, 1);
  platform::Present();
  int first = -1, end = -1;
  ASSERT_TRUE(LastShownRows(&first, &end));
  EXPECT_EQ(first, 5);
  EXPECT_EQ(end, 471);
  EXPECT_EQ(ShownPixels(), BackPixels());
}

TEST_P(ShownRowsTest, ARepaintSendsTheWholePicture) {
  PushExposed();
  ASSERT_EQ(platform::Pump(), 0);
  int first = -1, end = -1;
  ASSERT_TRUE(LastShownRows(&first, &end));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(end, 480);
  EXPECT_EQ(ShownPixels(), BackPixels());
}

// Drawing on the front screen starts from the picture on display and shows at the next pump;
// the frame after it is compared with what that showed.
TEST_P(ShownRowsTest, FrontScreenStartsFromThePictureOnDisplay) {
  std::vector<std::uint32_t> expected = ShownPixels();
  for (int y = 20; y < 30; ++y)
    for (int x = 400; x < 420; ++x) expected[static_cast<size_t>(y) * 640 + x] = kWhite;
  platform::SetDrawTarget(platform::kFrontScreen);
  platform::DrawBox(400, 20, 420, 30, kWhite, 1);
  platform::SetDrawTarget(platform::kBackBuffer);
  ASSERT_EQ(platform::Pump(), 0);
  EXPECT_EQ(ShownPixels(), expected);
  // The back buffer still holds the frame without the box: the next present puts it back.
  int first = -1, end = -1;
  LastShownRows(&first, &end);
  platform::Present();
  ASSERT_TRUE(LastShownRows(&first, &end));
  EXPECT_EQ(ShownPixels(), BackPixels());
}

INSTANTIATE_TEST_SUITE_P(Window, ShownRowsTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "KeepsItsPixels" : "KeepsNoPixels";
                         });

}  // namespace
