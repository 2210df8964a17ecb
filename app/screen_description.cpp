#include "screen_description.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "calc_state.h"
#include "platform/platform.h"
#include "screen_layout.h"

namespace {

constexpr char kPlusName[] =
    "\x91\xde\x8eU\x90l\x90\x94\x82\xf0"
    "1"
    "\x90l\x91\x9d\x82\xe2\x82\xb7";  // 退散人数を1人増やす
constexpr char kMinusName[] =
    "\x91\xde\x8eU\x90l\x90\x94\x82\xf0"
    "1"
    "\x90l\x8c\xb8\x82\xe7\x82\xb7";  // 退散人数を1人減らす

std::array<int, screen::kRows> values{-1, -1, -1, -1};
int plusBox = -1;
int minusBox = -1;

void Describe() {
  for (int row = 0; row < screen::kRows; ++row) {
    screen::Box box = screen::ValueBox(row);
    values[row] = platform::AddAccessible(platform::kAccessibleValue, screen::kLabels[row], box.x,
                                          box.y, box.width, box.height);
  }
  const screen::Box& plus = screen::kPlusBox;
  const screen::Box& minus = screen::kMinusBox;
  plusBox = platform::AddAccessible(platform::kAccessibleButton, kPlusName, plus.x, plus.y,
                                    plus.width, plus.height);
  minusBox = platform::AddAccessible(platform::kAccessibleButton, kMinusName, minus.x, minus.y,
                                     minus.width, minus.height);
}

}  // namespace

void UpdateScreenDescription() {
  const int shown[screen::kRows] = {calcState.totalPlayers, calcState.teamCount,
                                    calcState.playersPerTeam, calcState.leftPlayers};
  char text[16];
  for (int row = 0; row < screen::kRows; ++row) {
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
  platform::SetAccessibleEntryName(screen::kLabels[row]);
}
