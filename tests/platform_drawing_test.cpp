// The platform's pixel rules: boxes, lines, the draw area, text placement, images.
#include <gtest/gtest.h>

#include "headless_fixture.h"

namespace {

using platform::headless::BackPixel;
using platform::headless::BackPixels;

// Each test starts with a running platform and a font size of 32, so a half-width cell is 16
// pixels wide and a full-width one 32. The pixel positions and widths expected of text below rest
// on that.
class PlatformDrawingTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    StartPlatform();
    platform::SetFontSize(32);
  }
};

TEST_F(PlatformDrawingTest, BoxesLeaveOutTheirRightColumnAndBottomRow) {
  // Put in order, the corners are (10, 20) and (15, 25). Without column 15 and row 25 a 5 by 5
  // square is left, and the bounds given to CountPixels are inclusive.
  platform::DrawBox(15, 25, 10, 20, kWhite, 1);  // corners in either order
  EXPECT_EQ(CountPixels(BackPixels(), 10, 20, 14, 24, kWhite), 25);
  // The same count over the whole screen shows that nothing was drawn outside the square.
  EXPECT_EQ(CountPixels(BackPixels(), 0, 0, 639, 479, kWhite), 25);
  platform::DrawBox(100, 100, 100, 150, kWhite, 1);  // zero width
  platform::DrawBox(100, 100, 104, 104, kWhite, 0);
  // The unfilled box spans 4 by 4 pixels; its outline is 16 less the 2 by 2 inside, which is 12.
  EXPECT_EQ(CountPixels(BackPixels(), 100, 100, 103, 103, kWhite), 12);
  EXPECT_EQ(BackPixel(101, 101), kBlack);
  platform::DrawBox(630, 470, 700, 500, kWhite, 1);  // off the screen: dropped
  EXPECT_EQ(CountPixels(BackPixels(), 630, 470, 639, 479, kWhite), 100);
}

TEST_F(PlatformDrawingTest, LinesCoverTheirStartAndStopOnePixelShort) {
  platform::DrawLine(10, 10, 10, 10, kWhite, 1);
  EXPECT_EQ(CountPixels(BackPixels(), 0, 0, 639, 479, kWhite), 0);
  platform::DrawLine(20, 10, 20, 15, kWhite, 1);
  platform::DrawLine(30, 40, 25, 40, kWhite, 1);  // leftwards: (30,40) to (26,40)
  // The diagonal ends at (52, 52), one step before its end point in both directions.
  platform::DrawLine(50, 50, 53, 53, kWhite, 1);
  EXPECT_EQ(CountPixels(BackPixels(), 20, 10, 20, 14, kWhite), 5);
  EXPECT_EQ(BackPixel(20, 15), kBlack);
  EXPECT_EQ(CountPixels(BackPixels(), 26, 40, 30, 40, kWhite), 5);
  EXPECT_EQ(BackPixel(25, 40), kBlack);
  EXPECT_EQ(BackPixel(52, 52), kWhite);
  EXPECT_EQ(BackPixel(53, 53), kBlack);
}

TEST_F(PlatformDrawingTest, DrawAreaClipsBoxesLinesAndText) {
  platform::SetDrawArea(100, 100, 200, 200);
  platform::DrawBox(0, 0, 640, 480, kWhite, 1);
  // The area's right and bottom edges are left out as well: columns and rows 100 to 199 take the
  // box.
  EXPECT_EQ(CountPixels(BackPixels(), 0, 0, 639, 479, kWhite), 100 * 100);
  platform::SetDrawArea(0, 0, 640, 480);
  platform::Clear();
  // The edge at 20 cuts through the second digit, whose cell spans columns 16 to 31, so clipping
  // has to work inside a character.
  platform::SetDrawArea(0, 0, 20, 480);
  platform::DrawText(0, 0, "00", kWhite, 0);
  EXPECT_GT(CountPixels(BackPixels(), 0, 0, 15, 31, kWhite), 0);
  EXPECT_EQ(CountPixels(BackPixels(), 20, 0, 639, 31, kWhite), 0);
}

TEST_F(PlatformDrawingTest, TextAdvancesHalfAndFullWidthCells) {
  EXPECT_EQ(platform::TextWidth("12", 2), 32);
  // The literal is split because a hex escape takes every hex digit that follows: unsplit, the 1
  // would join \xa0. The length counts bytes, so 3 covers both characters, 32 + 16.
  EXPECT_EQ(platform::TextWidth("\x82\xa0"
                                "1",
                                3),
            48);  // あ1
  EXPECT_EQ(platform::TextWidth("\x82\xa0", 1), 0) << "half a character is not counted";
  platform::SetFontSize(16);
  EXPECT_EQ(platform::TextWidth("12", 2), 16);
  EXPECT_EQ(platform::FontSize(), 16);
  // A size of -1 is ignored and the former one stays.
  platform::SetFontSize(-1);
  EXPECT_EQ(platform::FontSize(), 16);
}

// A format that cannot be carried out draws nothing and says so, instead of drawing whatever
// the buffer held.
TEST_F(PlatformDrawingTest, FormattedTextWithoutAFormatOrWithAnImpossibleOneDrawsNothing) {
  const wchar_t unpaired[] = {static_cast<wchar_t>(0xD800), 0};  // no multibyte form
  EXPECT_EQ(platform::DrawFormattedText(0, 0, kWhite, nullptr), -1);
  EXPECT_EQ(platform::DrawFormattedText(0, 0, kWhite, "%ls", unpaired), -1);
  // Counted before the valid call below, so a blank screen speaks for both failed calls.
  EXPECT_EQ(CountPixels(BackPixels(), 0, 0, 639, 479, kWhite), 0);
  EXPECT_EQ(platform::DrawFormattedText(0, 0, kWhite, "%d", 7), 0);
  EXPECT_GT(CountPixels(BackPixels(), 0, 0, 639, 479, kWhite), 0);
}

TEST_F(PlatformDrawingTest, SpacesOnlyAdvanceThePen) {
  platform::DrawText(0, 0, " \x81\x40 ", kWhite, 0);  // space, full-width space, space
  EXPECT_EQ(CountPixels(BackPixels(), 0, 0, 639, 479, kWhite), 0);
  // Four bytes make three characters: 16 + 32 + 16.
  EXPECT_EQ(platform::TextWidth(" \x81\x40 ", 4), 64);
}

TEST_F(PlatformDrawingTest, FormattedTextGoesThroughItsBufferWhole) {
  platform::DrawFormattedText(0, 0, kWhite, "%d%s", -12, "3");
  // The text is "-123", so its last character fills the cell from 3 * 16 = 48 to 63.
  EXPECT_GT(CountPixels(BackPixels(), 48, 0, 63, 31, kWhite), 5);  // the 4th character, 3
}

TEST_F(PlatformDrawingTest, ImagesCopyAndRedrawARectangleOpaquely) {
  platform::DrawBox(0, 0, 4, 4, kWhite, 1);
  int image = platform::MakeImage(10, 10);
  ASSERT_GE(image, 0);
  EXPECT_EQ(platform::CopyToImage(0, 0, 10, 10, image), 0);
  platform::Clear();
  // With a background that is neither white nor black, the 84 black pixels counted below can only
  // come from the image, which shows that its black is drawn too.
  platform::SetBackgroundColor(1, 2, 3);
  platform::Clear();
  EXPECT_EQ(platform::DrawImage(100, 100, image, 0), 0);
  EXPECT_EQ(CountPixels(BackPixels(), 100, 100, 109, 109, kWhite), 16);
  EXPECT_EQ(CountPixels(BackPixels(), 100, 100, 109, 109, kBlack), 84);
  EXPECT_EQ(platform::DeleteImage(image), 0);
  EXPECT_EQ(platform::DrawImage(0, 0, image, 0), -1);
  EXPECT_EQ(platform::DeleteImage(image), -1);
}

TEST_F(PlatformDrawingTest, ColourValuesAreEightBitsAChannel) {
  EXPECT_EQ(platform::MakeColor(29, 182, 48), 0x1DB630u);
  // Each channel keeps its low eight bits: 257 becomes 01 and -1 becomes FF, without spilling into
  // its neighbours.
  EXPECT_EQ(platform::MakeColor(256 + 1, -1, 0), 0x01FF00u);
}

}  // namespace
