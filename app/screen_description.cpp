#include "screen_description.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "calc_state.h"
#include "platform/platform.h"

namespace {

// Labels in Shift-JIS, as drawn.
constexpr const char* kLabels[4] = {
    "\x91S\x91\xcc\x90l\x90\x94",                       // 全体人数
    "\x83`\x81[\x83\x80\x90\x94",                       // チーム数
    "\x95\xd0\x83`\x81[\x83\x80\x82\xcc\x90l\x90\x94",  // 片チームの人数
    "\x91\xde\x8eU\x90l\x90\x94",                       // 退散人数
};
constexpr char kPlusName[] =
    "\x91\xde\x8eU\x90l\x90\x94\x82\xf0"
    "1"
    "\x90l\x91\x9d\x82\xe2\x82\xb7";  // 退散人数を1人増やす
constexpr char kMinusName[] =
    "\x91\xde\x8eU\x90l\x90\x94\x82\xf0"
    "1"
    "\x90l\x8c\xb8\x82\xe7\x82\xb7";  // 退散人数を1人減らす

// The value boxes (130 by 32 from x 250, 30 below each row) and the boxes' 32 by 32 squares.
constexpr int kValueX = 250;
constexpr int kValueY[4] = {35, 135, 235, 335};

std::array<int, 4> values{-1, -1, -1, -1};
int plusBox = -1;
int minusBox = -1;

void Describe() {
  for (int row = 0; row < 4; ++row)
    values[row] = platform::AddAccessible(platform::kAccessibleValue, kLabels[row], kValueX,
                                          kValueY[row], 130, 32);
  plusBox = platform::AddAccessible(platform::kAccessibleButton, kPlusName, 213, 335, 32, 32);
  minusBox = platform::AddAccessible(platform::kAccessibleButton, kMinusName, 385, 335, 32, 32);
}

}  // namespace

void UpdateScreenDescription() {
  const int shown[4] = {calcState.totalPlayers, calcState.teamCount, calcState.playersPerTeam,
                        calcState.leftPlayers};
  char text[16];
  for (int row = 0; row < 4; ++row) {
    // Any int fits the buffer: there is no shortening to check for.
    (void)std::snprintf(text, sizeof text, "%d", shown[row]);
    if (platform::SetAccessibleText(values[row], text) == -1) {
      Describe();  // a fresh window: nothing is described yet
      platform::SetAccessibleText(values[row], text);
    }
  }
}

int TakePlusBoxActions() {
  return std::max(0, platform::TakeAccessibleActions(plusBox));
}

int TakeMinusBoxActions() {
  return std::max(0, platform::TakeAccessibleActions(minusBox));
}

void NameNextEntry(int row) {
  platform::SetAccessibleEntryName(kLabels[row]);
}
