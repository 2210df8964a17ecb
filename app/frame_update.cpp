#include "calc_state.h"
#include "platform/platform.h"

namespace {

constexpr int kBoxSize = 32;
constexpr int kMaxLeftPlayers = 99999;

struct CounterBox {
  int x1;
  int y1;
  int step;
};

constexpr CounterBox kPlusBox{213, 335, +1};
constexpr CounterBox kMinusBox{385, 335, -1};

// Draws the box's outline and counts a left click strictly inside it.
void HandleCounterBox(const CounterBox& box, int mx, int my, int buttons) {
  int x2 = box.x1 + kBoxSize;
  int y2 = box.y1 + kBoxSize;
  platform::DrawBox(box.x1, box.y1, x2, y2, platform::MakeColor(0, 255, 0), 0);
  bool inside = box.x1 < mx && mx < x2 && box.y1 < my && my < y2;
  if (!inside || (buttons & 1) == 0) return;
  calcState.clickLatched = 1;
  int left = calcState.leftPlayers + box.step;
  if (left >= kMaxLeftPlayers) left = kMaxLeftPlayers;
  if (left <= 0) left = 0;
  calcState.leftPlayers = left;
}

void UpdateIdleFrame() {
  int mx = 0;
  int my = 0;
  platform::MousePosition(&mx, &my);
  int buttons = platform::MouseButtons();
  if (buttons == 0) calcState.clickLatched = 0;
  if (calcState.clickLatched == 0) {
    // Both boxes are handled in the same frame: the latch is not looked at in between.
    HandleCounterBox(kPlusBox, mx, my, buttons);
    HandleCounterBox(kMinusBox, mx, my, buttons);
  }
}

}  // namespace

void UpdateFrame() {
  const std::int32_t mode = calcState.mode;
  if (mode == ModeIdle) UpdateIdleFrame();
  if (calcState.totalPlayers != 0 && calcState.teamCount != 0) {
    calcState.playersPerTeam = (calcState.totalPlayers - calcState.leftPlayers) / calcState.teamCount;
  }
  DrawFrame();
}
