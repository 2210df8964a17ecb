#include "screen_description.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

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

// What the window does and its keys, for the window's description.
// トキヌラ: 全体人数から退散人数を引き、チーム数で分けた片チームの人数を計算します。A と K と
// スペースを同時に押すと全体人数を、2 でチーム数を入力します。プラスのキー (メインキーボードの
// マイナスの右) で退散人数を1人増やし、マイナスのキーで1人減らします。Escape で終わります。
constexpr char kWindowJapanese[] =
    "\x83g\x83L\x83k\x83\x89: \x91S\x91\xcc\x90l\x90\x94\x82\xa9\x82\xe7\x91\xde\x8eU\x90l"
    "\x90\x94\x82\xf0\x88\xf8\x82\xab\x81"
    "A\x83`\x81[\x83\x80\x90\x94\x82\xc5\x95\xaa\x82\xaf\x82\xbd\x95\xd0\x83`\x81[\x83\x80"
    "\x82\xcc\x90l\x90\x94\x82\xf0\x8cv\x8eZ\x82\xb5\x82\xdc\x82\xb7\x81"
    "BA \x82\xc6 K \x82\xc6\x83X\x83y\x81[\x83X\x82\xf0\x93\xaf\x8e\x9e\x82\xc9\x89\x9f\x82"
    "\xb7\x82\xc6\x91S\x91\xcc\x90l\x90\x94\x82\xf0\x81"
    "A2 \x82\xc5\x83`\x81[\x83\x80\x90\x94\x82\xf0\x93\xfc\x97\xcd\x82\xb5\x82\xdc\x82\xb7"
    "\x81"
    "B\x83v\x83\x89\x83X\x82\xcc\x83L\x81[ (\x83\x81\x83"
    "C\x83\x93\x83L\x81[\x83{\x81[\x83h\x82\xcc\x83}\x83"
    "C\x83i\x83X\x82\xcc\x89"
    "E) \x82\xc5\x91\xde\x8eU\x90l\x90\x94\x82\xf0"
    "1\x90l\x91\x9d\x82\xe2\x82\xb5\x81"
    "A\x83}\x83"
    "C\x83i\x83X\x82\xcc\x83L\x81[\x82\xc5"
    "1\x90l\x8c\xb8\x82\xe7\x82\xb5\x82\xdc\x82\xb7\x81"
    "BEscape \x82\xc5\x8fI\x82\xed\x82\xe8\x82\xdc\x82\xb7\x81"
    "B";
constexpr char kWindowEnglish[] =
    "Tokinura: works out the players of one team: the total less those who left, divided by the "
    "teams. Hold A, K and Space together to enter the total, press 2 to enter the teams. The plus "
    "key (right of minus on the main keyboard) adds one who left, the minus key takes one back. "
    "Escape quits.";

constexpr int kResultRow = 2;
constexpr int kLeftRow = 3;

std::array<int, screen::kRows> values{-1, -1, -1, -1};
int plusBox = -1;
int minusBox = -1;
bool entryEnded = false;
bool boxStepped = false;

// Each label as drawn, one 32-pixel cell a character, but placed on its value's line (the box
// just below it), so that a screen reader's review of the screen by lines reads the label with
// its number.
int AddLabel(int row) {
  const int characters = static_cast<int>(std::strlen(screen::kLabels[row])) / 2;
  const screen::Box value = screen::ValueBox(row);
  return platform::AddAccessible(platform::kAccessibleLabel, screen::kLabels[row],
                                 screen::kLabelX[row], value.y, characters * 32, value.height);
}

// In reading order, row by row; the plus and minus boxes on either side of 退散人数.
void Describe() {
  platform::SetAccessibleWindowDescription(kWindowJapanese, kWindowEnglish);
  for (int row = 0; row < screen::kRows; ++row) {
    int label = AddLabel(row);
    if (row == kLeftRow) {
      const screen::Box& plus = screen::kPlusBox;
      plusBox = platform::AddAccessible(platform::kAccessibleButton, kPlusName, plus.x, plus.y,
                                        plus.width, plus.height);
    }
    screen::Box box = screen::ValueBox(row);
    values[row] = platform::AddAccessible(platform::kAccessibleValue, screen::kLabels[row], box.x,
                                          box.y, box.width, box.height);
    platform::LabelAccessible(label, values[row]);
  }
  const screen::Box& minus = screen::kMinusBox;
  minusBox = platform::AddAccessible(platform::kAccessibleButton, kMinusName, minus.x, minus.y,
                                     minus.width, minus.height);
}

// "退散人数 2、片チームの人数 32": the label and the number of each, as a screen reader says them.
void AnnounceBoxStep(const int* shown) {
  char japanese[96];
  char english[96];
  // The labels and two ints fit either buffer: there is no shortening to check for.
  (void)std::snprintf(japanese, sizeof japanese, "%s %d\x81\x41%s %d", screen::kLabels[kLeftRow],
                      shown[kLeftRow], screen::kLabels[kResultRow], shown[kResultRow]);
  (void)std::snprintf(english, sizeof english, "%s %d, %s %d", screen::kLabels[kLeftRow],
                      shown[kLeftRow], screen::kLabels[kResultRow], shown[kResultRow]);
  platform::AnnounceAccessible(japanese, english);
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
  // After an entry the focus goes to the result, which a screen reader then reads with its new
  // number; a box's press is announced once with both numbers it changed.
  if (entryEnded) platform::FocusAccessible(values[kResultRow]);
  if (boxStepped) AnnounceBoxStep(shown);
  entryEnded = false;
  boxStepped = false;
}

void NoteEntryEnded() {
  entryEnded = true;
}

void NoteBoxStepped() {
  boxStepped = true;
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
