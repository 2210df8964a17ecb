// Wrapped field drawing and the cursor blink.
#include "number_entry/field_style.h"

#include <gtest/gtest.h>

#include "headless_fixture.h"
#include "number_entry/wrapped_drawing.h"

namespace {

using platform::headless::BackPixels;

class FieldStyleTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    StartPlatformWithNumberEntry();
    platform::SetFontSize(32);
  }
};

// The 41 pixels that the wrapping tests expect between lines hold for font size 32, which SetUp
// chooses.
TEST_F(FieldStyleTest, DefaultsAndLineHeight) {
  EXPECT_EQ(CurrentFieldStyle().textColor, kWhite);
  EXPECT_EQ(CurrentFieldStyle().candidateFrameColor, platform::MakeColor(255, 255, 0));
  EXPECT_EQ(CurrentFieldStyle().blinkEnabled, 0);
  EXPECT_EQ(LineHeight(), 41);
  platform::SetFontSize(16);
  EXPECT_EQ(LineHeight(), 19);
}

TEST_F(FieldStyleTest, TextPastTheRightEdgeGoesOnAtTheLeftEdge41PixelsLower) {
  platform::SetDrawArea(0, 0, 100, 480);
  DrawWrappedText(80, 0, "00", 2, kWhite, 0);  // cells 80-95 and 96-111: the second is cut at 100
  const auto& pixels = BackPixels();
  EXPECT_GT(CountPixels(pixels, 80, 0, 95, 31, kWhite), 20);
  // With the edge at 100, the second 0 keeps its columns 96 to 99 here; its other 12 columns land
  // at 0 to 11, one line lower.
  int cutOnFirstLine = CountPixels(pixels, 96, 0, 99, 31, kWhite);
  int restOnSecondLine = CountPixels(pixels, 0, 41, 11, 72, kWhite);
  EXPECT_GT(cutOnFirstLine, 0);
  EXPECT_GT(restOnSecondLine, 0);
  EXPECT_EQ(CountPixels(pixels, 0, 32, 639, 40, kWhite), 0);
  EXPECT_EQ(CountPixels(pixels, 12, 41, 639, 72, kWhite), 0);
  // The two pieces make up one whole 0: drawn unwrapped it has as many pixels.
  platform::SetDrawArea(0, 0, 640, 480);
  platform::Clear();
  platform::DrawText(96, 100, "0", kWhite, 0);
  EXPECT_EQ(cutOnFirstLine + restOnSecondLine,
            CountPixels(BackPixels(), 96, 100, 111, 131, kWhite));
}

TEST_F(FieldStyleTest, BoxesWrapLikeTextAndAStartBeyondTheEdgeMovesDown) {
  platform::SetDrawArea(100, 0, 200, 480);
  // The start is 50 past the edge at 200, so the box goes on at 100 + 50 = 150 and at row 10 + 41
  // = 51. Its 100 pixels show that the right and bottom ends are exclusive.
  DrawWrappedBox(250, 10, 260, 20, kWhite);  // starts beyond the right edge: one line lower
  EXPECT_EQ(CountPixels(BackPixels(), 150, 51, 159, 60, kWhite), 100);
  // The width of 10 is kept when the box moves, so 10 columns by 5 rows give 50 pixels.
  DrawWrappedBox(50, 0, 60, 5, kWhite);  // starts left of the area: moved to its left edge
  EXPECT_EQ(CountPixels(BackPixels(), 100, 0, 109, 4, kWhite), 50);
}

TEST_F(FieldStyleTest, CursorBlinksEvery500MsAfterAReset) {
  SetCursorBlinking(1);
  platform::headless::SetClock(1000);
  ResetCursorBlink();
  struct Step {
    int now;
    int visible;
  };
  // The cursor flips only once more than 500 ms have passed since the last flip or reset: at 1500
  // it still shows, at 1501 it goes. The count then restarts from the flip, so 2002 and 2503 each
  // come 501 ms after the one before.
  for (Step step :
       {Step{1400, 1}, Step{1500, 1}, Step{1501, 0}, Step{1900, 0}, Step{2002, 1}, Step{2503, 0}}) {
    platform::headless::SetClock(step.now);
    UpdateCursorBlink();
    EXPECT_EQ(CurrentFieldStyle().cursorVisible, step.visible) << step.now;
  }
  // The last step left the cursor hidden, so this proves that turning blinking off brings it back.
  SetCursorBlinking(0);
  UpdateCursorBlink();
  EXPECT_EQ(CurrentFieldStyle().cursorVisible, 1);
}

}  // namespace
