// Where the calculator's screen puts its rows, value boxes and counter boxes, in window pixels,
// and the rows' labels: drawn by frame_draw.cpp, clicked in frame_update.cpp and told to a
// screen reader by screen_description.cpp, all from here.
#pragma once

namespace screen {

// The rows, top to bottom: the total, the number of teams, the players per team (the result)
// and the players who left. Each row's label is drawn at its origin, its value box below.
constexpr int kRows = 4;
constexpr int kRowX = 245;
constexpr int kRowY[kRows] = {5, 105, 205, 305};

// The rows' labels in Shift-JIS, as drawn.
inline constexpr const char* kLabels[kRows] = {
    "\x91S\x91\xcc\x90l\x90\x94",                       // 全体人数
    "\x83`\x81[\x83\x80\x90\x94",                       // チーム数
    "\x95\xd0\x83`\x81[\x83\x80\x82\xcc\x90l\x90\x94",  // 片チームの人数
    "\x91\xde\x8eU\x90l\x90\x94",                       // 退散人数
};

// Where each label is drawn from: the result's longer label begins further left.
constexpr int kLabelX[kRows] = {kRowX, kRowX, kRowX - 45, kRowX};

struct Box {
  int x;
  int y;
  int width;
  int height;
};

// A row's value box: 130 by 32 pixels, 5 right of and 30 below the row's origin.
constexpr Box ValueBox(int row) {
  return {kRowX + 5, kRowY[row] + 30, 130, 32};
}

// The boxes that count the players who left up and down: 32 by 32, left and right of the last
// row's value box.
constexpr Box kPlusBox{kRowX - 32, kRowY[3] + 30, 32, 32};
constexpr Box kMinusBox{kRowX + 140, kRowY[3] + 30, 32, 32};

// Where the entries of the total and of the number of teams open.
constexpr int kTotalEntryX = 253;
constexpr int kTotalEntryY = 100;
constexpr int kTeamsEntryX = 300;
constexpr int kTeamsEntryY = 200;

}  // namespace screen
