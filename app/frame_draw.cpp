/*
 * Paints the calculator's four rows and the two signs from calcState, through the platform's
 * drawing calls. It also writes to calcState: both colors are stored there anew in each frame, and
 * DrawValueBox reads labelColor back, so the colors must be set before the first box.
 */
#include "calc_state.h"
#include "platform/platform.h"
#include "screen_layout.h"

namespace {

using screen::kRowX;
using screen::kRowY;

// Row 0 gives the corners 250, 35 and 380, 67. The number must be drawn after this, or the box
// would cover it.
void DrawValueBox(int row) {
  screen::Box box = screen::ValueBox(row);
  platform::DrawBox(box.x, box.y, box.x + box.width, box.y + box.height,
                    static_cast<platform::Color>(calcState.labelColor), 1);
}

}  // namespace

void DrawFrame() {
  using platform::Color;
  using screen::kLabels;
  platform::SetBackgroundColor(80, 80, 80);
  calcState.labelColor = static_cast<std::int32_t>(platform::MakeColor(0, 0, 0));
  calcState.signColor = static_cast<std::int32_t>(platform::MakeColor(29, 182, 48));
  platform::SetFontSize(32);
  Color label = static_cast<Color>(calcState.labelColor);
  Color sign = static_cast<Color>(calcState.signColor);

  platform::DrawText(screen::kLabelX[0], kRowY[0], kLabels[0], label, 0);
  DrawValueBox(0);
  // The number starts at x 253, the same x at which the entry of the total opens.
  platform::DrawFormattedText(kRowX + 8, kRowY[0] + 30, platform::MakeColor(255, 255, 255), "%d",
                              calcState.totalPlayers);

  platform::DrawText(screen::kLabelX[1], kRowY[1], kLabels[1], label, 0);
  DrawValueBox(1);
  platform::DrawFormattedText(kRowX + 55, kRowY[1] + 30, platform::MakeColor(255, 255, 255), "%d",
                              calcState.teamCount);

  platform::DrawText(screen::kLabelX[2], kRowY[2], kLabels[2], label, 0);
  DrawValueBox(2);
  // The x of 242 lies left of the box's edge at 250; the leading space moves the digits to the
  // right.
  platform::DrawFormattedText(kRowX - 3, kRowY[2] + 30, platform::MakeColor(255, 255, 255), " %d",
                              calcState.playersPerTeam);

  platform::DrawText(screen::kLabelX[3], kRowY[3], kLabels[3], label, 0);
  DrawValueBox(3);
  // The signs in their boxes, whose outlines the frame's update draws.
  const screen::Box& plus = screen::kPlusBox;
  const screen::Box& minus = screen::kMinusBox;
  // With the plus box at 213, 335 the strokes cross at 229, 350.
  platform::DrawLine(plus.x + 16, plus.y, plus.x + 16, plus.y + 30, sign, 1);      // vertical
  platform::DrawLine(plus.x + 2, plus.y + 15, plus.x + 31, plus.y + 15, sign, 1);  // horizontal
  platform::DrawLine(minus.x, minus.y + 15, minus.x + 30, minus.y + 15, sign, 1);
  platform::DrawFormattedText(kRowX - 3, kRowY[3] + 30, platform::MakeColor(255, 255, 255), " %d",
                              calcState.leftPlayers);
}
