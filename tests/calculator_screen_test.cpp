// The calculator's screen and frame update, checked by the pixels of the headless back buffer.
#include <gtest/gtest.h>

#include "headless_fixture.h"

namespace {

using platform::headless::BackPixel;
using platform::headless::BackPixels;

// Draws the calculator into the headless back buffer and checks both the pixels and the numbers
// left in calcState. A test sets calcState or the pointer, calls DrawCalculatorFrame, then reads
// the result, so nothing changes between the frames a test asks for. The drawing tests compare
// exact edges and text cells, FormulaTest runs the division on a table of inputs, and
// CounterBoxTest and HitAreaTest feed in mouse states frame by frame. Where the grey background
// matters, a test draws at least two frames before looking.
class CalculatorScreenTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    StartPlatform();
  }
};

// A box covers x 250 to 379 and 32 rows from its top. Both edge columns must be black on every
// row, while column 380, column 249 and the row at top + 32 must be grey, so a box one pixel too
// large or too small fails.
TEST_F(CalculatorScreenTest, ValueBoxesCoverExactly130By32Pixels) {
  DrawCalculatorFrame();
  DrawCalculatorFrame();  // the second frame is cleared grey
  for (int top : {35, 135, 235, 335}) {
    for (int y = top; y < top + 32; ++y) {
      EXPECT_EQ(BackPixel(250, y), kBlack) << "left column, y " << y;
      EXPECT_EQ(BackPixel(379, y), kBlack) << "right column, y " << y;
      EXPECT_EQ(BackPixel(380, y), kGrey) << "column past the box, y " << y;
    }
    EXPECT_EQ(BackPixel(249, top + 10), kGrey);
    EXPECT_EQ(CountOtherPixels(BackPixels(), 250, top + 32, 379, top + 32, kGrey), 0)
        << "row under the box " << top;
  }
}

// The end point of a sign's line is not drawn: the plus's upright covers y 335 to 364 and leaves
// 365 grey, and its bar covers x 215 to 243.
TEST_F(CalculatorScreenTest, SignLinesStopOnePixelShortOfTheirEnds) {
  DrawCalculatorFrame();
  DrawCalculatorFrame();
  for (int y = 335; y <= 364; ++y) EXPECT_EQ(BackPixel(229, y), kSignGreen) << y;
  EXPECT_EQ(BackPixel(229, 365), kGrey);
  for (int x = 215; x <= 243; ++x) EXPECT_EQ(BackPixel(x, 350), kSignGreen) << x;
  EXPECT_EQ(BackPixel(214, 350), kGrey);
  EXPECT_EQ(BackPixel(244, 350), kOutlineGreen);  // the plus box's right column
  // The minus starts on its box's left border, x 385, and ends at 414, so 415 is still grey just
  // before the right border at 416.
  for (int x = 385; x <= 414; ++x) EXPECT_EQ(BackPixel(x, 350), kSignGreen) << x;
  EXPECT_EQ(BackPixel(415, 350), kGrey);
}

TEST_F(CalculatorScreenTest, BoxOutlinesLieExactlyOnTheirBorder) {
  DrawCalculatorFrame();
  DrawCalculatorFrame();
  struct Box {
    int x1, y1;
  };
  // Top left corners of the plus and the minus box. Each is 32 pixels wide and high with its
  // border included, so the plus box ends at 213 + 31 = 244.
  for (Box box : {Box{213, 335}, Box{385, 335}}) {
    int x2 = box.x1 + 31;
    int y2 = box.y1 + 31;
    for (int x = box.x1; x <= x2; ++x) {
      for (int y : {box.y1, y2}) {
        std::uint32_t pixel = BackPixel(x, y);
        EXPECT_TRUE(pixel == kOutlineGreen || pixel == kSignGreen) << x << "," << y;
      }
    }
    for (int y = box.y1; y <= y2; ++y) {
      for (int x : {box.x1, x2}) {
        std::uint32_t pixel = BackPixel(x, y);
        EXPECT_TRUE(pixel == kOutlineGreen || pixel == kSignGreen) << x << "," << y;
      }
    }
    EXPECT_EQ(BackPixel(box.x1 - 1, box.y1 + 5), kGrey);
    EXPECT_EQ(BackPixel(box.x1 + 32, box.y1 + 5), kGrey);
    EXPECT_EQ(BackPixel(box.x1 + 5, box.y1 + 32), kGrey);
    // The outline is one pixel thick: none of its colour may appear inside the border, though the
    // sign's own green may.
    EXPECT_EQ(CountPixels(BackPixels(), box.x1 + 1, box.y1 + 1, x2 - 1, y2 - 1, kOutlineGreen), 0);
  }
  EXPECT_EQ(BackPixel(229, 335), kSignGreen);  // the sign is drawn over the outline
  EXPECT_EQ(BackPixel(385, 350), kSignGreen);
}

// A value's digit: white pixels inside its cell, none between the box's edge and the cell.
TEST_F(CalculatorScreenTest, ZerosStartWhereEachValueTextPutsThem) {
  DrawCalculatorFrame();
  struct Cell {
    int x, top;
  };
  // The digit's cell is 16 pixels wide, and its left edge differs from box to box: 3 pixels into
  // the first box, 50 into the second and 8 into the last two.
  for (Cell cell : {Cell{253, 35}, Cell{300, 135}, Cell{258, 235}, Cell{258, 335}}) {
    EXPECT_GT(CountPixels(BackPixels(), cell.x, cell.top, cell.x + 15, cell.top + 31, kWhite), 20)
        << "cell at " << cell.x << "," << cell.top;
    EXPECT_EQ(CountPixels(BackPixels(), 250, cell.top, cell.x - 1, cell.top + 31, kWhite), 0);
    EXPECT_EQ(CountPixels(BackPixels(), cell.x + 16, cell.top, 379, cell.top + 31, kWhite), 0);
  }
}

// (10 - 13) / 2 gives -1, shown as three 16-pixel cells from x 242: the space, the minus from 258
// and the digit from 274. The space begins 8 pixels left of the box, so the minus stands where a
// lone digit would.
TEST_F(CalculatorScreenTest, NegativeResultShowsSpaceMinusAndDigitInTheirCells) {
  calcState.totalPlayers = 10;
  calcState.leftPlayers = 13;
  calcState.teamCount = 2;
  DrawCalculatorFrame();
  ASSERT_EQ(calcState.playersPerTeam, -1);
  EXPECT_EQ(CountPixels(BackPixels(), 242, 235, 257, 266, kWhite), 0);
  EXPECT_GT(CountPixels(BackPixels(), 258, 235, 273, 266, kWhite), 5);
  EXPECT_GT(CountPixels(BackPixels(), 274, 235, 289, 266, kWhite), 10);
  EXPECT_EQ(CountPixels(BackPixels(), 290, 235, 379, 266, kWhite), 0);
}

TEST_F(CalculatorScreenTest, LabelsAreBlackTextInTheirCells) {
  DrawCalculatorFrame();
  DrawCalculatorFrame();
  struct Label {
    int x1, x2, top;
  };
  for (Label label :
       {Label{245, 372, 5}, Label{245, 372, 105}, Label{200, 423, 205}, Label{245, 372, 305}}) {
    // Above the value box the label's cells hold black glyph pixels on grey, and nothing else.
    EXPECT_GT(CountPixels(BackPixels(), label.x1, label.top, label.x2, label.top + 29, kBlack),
              100);
    // Pixels that are not black must be exactly as many as the grey ones, which rules out a third
    // colour without naming it.
    EXPECT_EQ(CountOtherPixels(BackPixels(), label.x1, label.top, label.x2, label.top + 29, kBlack),
              CountPixels(BackPixels(), label.x1, label.top, label.x2, label.top + 29, kGrey));
    EXPECT_EQ(CountPixels(BackPixels(), 0, label.top, label.x1 - 1, label.top + 29, kBlack), 0);
    EXPECT_EQ(CountPixels(BackPixels(), label.x2 + 1, label.top, 639, label.top + 29, kBlack), 0);
  }
}

// Seven cells from x 253 end at 253 + 7 * 16 - 1 = 364, so the last digit lies in 349 to 364,
// short of the box's edge at 379.
TEST_F(CalculatorScreenTest, SevenDigitTotalEndsInsideItsBox) {
  calcState.totalPlayers = 9999999;
  DrawCalculatorFrame();
  EXPECT_GT(CountPixels(BackPixels(), 349, 35, 364, 66, kWhite), 10);
  EXPECT_EQ(CountPixels(BackPixels(), 365, 35, 639, 66, kWhite), 0);
}

// The inputs of one division; before is the result already in calcState when the frame is drawn,
// which must survive if there is nothing to divide.
struct FormulaCase {
  int total, left, teams, before, expected;
};

// GoogleTest finds this by argument type and prints the case with it, instead of the struct's raw
// bytes.
void PrintTo(const FormulaCase& c, std::ostream* out) {
  *out << "(" << c.total << " - " << c.left << ") / " << c.teams << " -> " << c.expected;
}

class FormulaTest : public CalculatorScreenTest,
                    public ::testing::WithParamInterface<FormulaCase> {};

TEST_P(FormulaTest, HeadCountPerTeamTruncatesTowardZeroAndKeepsItsValueWithoutInputs) {
  const FormulaCase& c = GetParam();
  calcState.totalPlayers = c.total;
  calcState.leftPlayers = c.left;
  calcState.teamCount = c.teams;
  calcState.playersPerTeam = c.before;
  DrawCalculatorFrame();
  EXPECT_EQ(calcState.playersPerTeam, c.expected);
}

// -3 / 2 must give -1, where rounding down would give -2. With a total of 0 or with 0 teams the
// earlier 4 stays, so the latter never divides by zero. The last case is 9900000 / 2.
INSTANTIATE_TEST_SUITE_P(Cases, FormulaTest,
                         ::testing::Values(FormulaCase{10, 13, 2, 0, -1},
                                           FormulaCase{7, 0, 2, 0, 3}, FormulaCase{0, 5, 2, 4, 4},
                                           FormulaCase{9, 5, 0, 4, 4},
                                           FormulaCase{9999999, 99999, 2, 0, 4950000}));

// The click latch and the strict hit areas of the plus and minus boxes.
class CounterBoxTest : public CalculatorScreenTest {
 protected:
  // Runs one frame with the pointer at (x, y) and these buttons held.
  void Frame(int x, int y, int buttons) {
    // The buttons are a bit mask: 1 is left, 2 right and 4 middle, so 3 means left and right
    // together.
    platform::headless::SetMouse(x, y, buttons);
    DrawCalculatorFrame();
  }
};

// A pointer position and the count expected after one left click there, starting from 5: 6 for
// plus, 4 for minus, 5 for a miss.
struct HitCase {
  int x, y, expected;
};

void PrintTo(const HitCase& c, std::ostream* out) {
  *out << "(" << c.x << ", " << c.y << ")";
}

class HitAreaTest : public CounterBoxTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(HitAreaTest, ClickCountsOnlyStrictlyInsideABox) {
  const HitCase& c = GetParam();
  calcState.leftPlayers = 5;
  Frame(c.x, c.y, 1);
  EXPECT_EQ(calcState.leftPlayers, c.expected) << c.x << "," << c.y;
}

// Plus counts for x 214 to 244 and y 336 to 366, minus for x 386 to 416 on the same rows; the
// positions one pixel further out miss. The last three lie outside the 640 by 480 screen and would
// hit the plus box if a coordinate lost its sign or wrapped round.
INSTANTIATE_TEST_SUITE_P(Corners, HitAreaTest,
                         ::testing::Values(HitCase{214, 336, 6}, HitCase{244, 366, 6},
                                           HitCase{213, 350, 5}, HitCase{245, 350, 5},
                                           HitCase{230, 335, 5}, HitCase{230, 367, 5},
                                           HitCase{386, 336, 4}, HitCase{416, 366, 4},
                                           HitCase{385, 350, 5}, HitCase{417, 350, 5},
                                           HitCase{-230, 350, 5}, HitCase{230 + 640, 350, 5},
                                           HitCase{230, 350 + 480, 5}));

TEST_F(CounterBoxTest, HeldButtonCountsOnceAndHidesTheOutlinesUntilReleased) {
  Frame(230, 350, 1);
  EXPECT_EQ(calcState.leftPlayers, 1);
  EXPECT_EQ(BackPixel(213, 340), kOutlineGreen);  // drawn in the frame of the hit
  Frame(230, 350, 1);
  Frame(230, 350, 1);
  EXPECT_EQ(calcState.leftPlayers, 1);
  // Row 340 is clear of the signs, so these border pixels show the outline alone: grey while the
  // latch is closed, for both boxes at once.
  EXPECT_EQ(BackPixel(213, 340), kGrey);
  EXPECT_EQ(BackPixel(416, 340), kGrey);
  Frame(230, 350, 0);
  EXPECT_EQ(BackPixel(213, 340), kOutlineGreen);
  EXPECT_EQ(BackPixel(416, 340), kOutlineGreen);
  Frame(230, 350, 1);
  EXPECT_EQ(calcState.leftPlayers, 2);
}

// Press and release within one frame, as a touchpad tap or a tool's click sends them.
TEST_F(CounterBoxTest, ClickShorterThanAFrameCountsOnce) {
  for (int tap = 1; tap <= 3; ++tap) {
    // Press and release both come before the frame, so no button is down when it is drawn; the
    // click must be counted from the events, not from the held state.
    platform::headless::PushClick(230, 350, 1);
    DrawCalculatorFrame();
    EXPECT_EQ(calcState.leftPlayers, tap);
    DrawCalculatorFrame();  // nothing held any more: the latch opens
    EXPECT_EQ(calcState.leftPlayers, tap);
    EXPECT_EQ(BackPixel(213, 340), kOutlineGreen);
  }
  platform::headless::PushClick(400, 350, 1);
  DrawCalculatorFrame();
  EXPECT_EQ(calcState.leftPlayers, 2);
  platform::headless::PushClick(400, 350, 2);  // a right-button tap counts nothing
  DrawCalculatorFrame();
  DrawCalculatorFrame();
  EXPECT_EQ(calcState.leftPlayers, 2);
}

// The pointer crosses from empty ground to the minus box and then to plus without a release. The
// minus click changes nothing at 0 but still closes the latch; if it did not, the plus box would
// count and the last check would find 1.
TEST_F(CounterBoxTest, MovingOntoABoxWithTheButtonHeldCountsOnce) {
  Frame(100, 100, 1);
  Frame(300, 350, 1);
  EXPECT_EQ(calcState.leftPlayers, 0);
  Frame(400, 350, 1);
  Frame(400, 350, 1);
  EXPECT_EQ(calcState.leftPlayers, 0);  // the minus box at 0 stays 0, but latches
  Frame(230, 350, 1);
  EXPECT_EQ(calcState.leftPlayers, 0);
}

// The latch opens only once no button is held. Going from 1 to 2 to 3 presses left anew while
// right stays down, so the count stays at 1 until a frame with 0.
TEST_F(CounterBoxTest, RightAndMiddleButtonsCountNothingButKeepTheLatch) {
  Frame(230, 350, 2);
  Frame(230, 350, 4);
  EXPECT_EQ(calcState.leftPlayers, 0);
  Frame(230, 350, 0);
  Frame(230, 350, 1);
  EXPECT_EQ(calcState.leftPlayers, 1);
  Frame(230, 350, 2);  // left released, right still held: latched
  Frame(230, 350, 3);
  EXPECT_EQ(calcState.leftPlayers, 1);
  Frame(230, 350, 0);
  Frame(230, 350, 1);
  EXPECT_EQ(calcState.leftPlayers, 2);
}

TEST_F(CounterBoxTest, CountIsClampedToZeroAnd99999) {
  calcState.leftPlayers = 99999;
  Frame(230, 350, 1);
  EXPECT_EQ(calcState.leftPlayers, 99999);
  // Releasing opens the latch. Without this frame the minus click below would be ignored, and the
  // check at 0 would pass without testing the clamp.
  Frame(230, 350, 0);
  calcState.leftPlayers = 0;
  Frame(400, 350, 1);
  EXPECT_EQ(calcState.leftPlayers, 0);
}

}  // namespace
