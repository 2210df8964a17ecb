// The calculator's whole state: eight signed 32-bit integers, all 0 at start.
#pragma once

#include <cstdint>

enum CalcMode : std::int32_t { ModeIdle = 0, ModeEnterTotal = 1, ModeEnterTeams = 2 };

struct CalcState {
  std::int32_t mode;
  std::int32_t totalPlayers;
  std::int32_t teamCount;
  std::int32_t leftPlayers;     // 0 to 99999, counted with the plus and minus boxes
  std::int32_t playersPerTeam;  // the result; kept while it cannot be computed
  std::int32_t clickLatched;    // 1 from a box hit until a frame with no mouse button held
  std::int32_t labelColor;
  std::int32_t signColor;
};

extern CalcState calcState;

// One frame: the keys, the mouse boxes, the formula, then DrawFrame.
void UpdateFrame();
// Draws the screen from calcState.
void DrawFrame();
