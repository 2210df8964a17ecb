#include "calc_state.h"
#include "platform/platform.h"

namespace {

// Labels in Shift-JIS.
constexpr char kLabelTotal[] = "\x91S\x91\xcc\x90l\x90\x94";  // 全体人数
constexpr char kLabelTeams[] = "\x83`\x81[\x83\x80\x90\x94";  // チーム数
constexpr char kLabelPerTeam[] =
    "\x95\xd0\x83`\x81[\x83\x80\x82\xcc\x90l\x90\x94";       // 片チームの人数
constexpr char kLabelLeft[] = "\x91\xde\x8eU\x90l\x90\x94";  // 退散人数

constexpr int kRowX = 245;
constexpr int kRowY[4] = {5, 105, 205, 305};

// A row's value box: 130 by 32 pixels, 30 below the row's origin.
void DrawValueBox(int row) {
  int x = kRowX;
  int y = kRowY[row];
  platform::DrawBox(x + 5, y + 30, x + 135, y + 62,
                    static_cast<platform::Color>(calcState.labelColor), 1);
}

}  // namespace

void DrawFrame() {
  using platform::Color;
  platform::SetBackgroundColor(80, 80, 80);
  calcState.labelColor = static_cast<std::int32_t>(platform::MakeColor(0, 0, 0));
  calcState.signColor = static_cast<std::int32_t>(platform::MakeColor(29, 182, 48));
  platform::SetFontSize(32);
  Color label = static_cast<Color>(calcState.labelColor);
  Color sign = static_cast<Color>(calcState.signColor);

  platform::DrawText(kRowX, kRowY[0], kLabelTotal, label, 0);
  DrawValueBox(0);
  platform::DrawFormattedText(kRowX + 8, kRowY[0] + 30, platform::MakeColor(255, 255, 255), "%d",
                              calcState.totalPlayers);

  platform::DrawText(kRowX, kRowY[1], kLabelTeams, label, 0);
  DrawValueBox(1);
  platform::DrawFormattedText(kRowX + 55, kRowY[1] + 30, platform::MakeColor(255, 255, 255), "%d",
                              calcState.teamCount);

  platform::DrawText(kRowX - 45, kRowY[2], kLabelPerTeam, label, 0);
  DrawValueBox(2);
  platform::DrawFormattedText(kRowX - 3, kRowY[2] + 30, platform::MakeColor(255, 255, 255), " %d",
                              calcState.playersPerTeam);

  int y = kRowY[3];
  platform::DrawText(kRowX, y, kLabelLeft, label, 0);
  DrawValueBox(3);
  platform::DrawLine(kRowX - 16, y + 30, kRowX - 16, y + 60, sign, 1);    // plus, vertical
  platform::DrawLine(kRowX - 30, y + 45, kRowX - 1, y + 45, sign, 1);     // plus, horizontal
  platform::DrawLine(kRowX + 140, y + 45, kRowX + 170, y + 45, sign, 1);  // minus
  platform::DrawFormattedText(kRowX - 3, y + 30, platform::MakeColor(255, 255, 255), " %d",
                              calcState.leftPlayers);
}
