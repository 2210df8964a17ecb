#include "calc_state.h"
#include "number_entry/number_prompt.h"
#include "platform/platform.h"
#include "screen_description.h"
#include "screen_layout.h"

namespace {

constexpr int kMaxLeftPlayers = 99999;

struct CounterBox {
  screen::Box box;
  int step;
};

constexpr CounterBox kPlusBox{screen::kPlusBox, +1};
constexpr CounterBox kMinusBox{screen::kMinusBox, -1};

void StepLeftPlayers(int step) {
  int left = calcState.leftPlayers + step;
  if (left >= kMaxLeftPlayers) left = kMaxLeftPlayers;
  if (left <= 0) left = 0;
  calcState.leftPlayers = left;
  NoteBoxStepped();
}

// Draws the box's outline and counts a left click strictly inside it.
void HandleCounterBox(const CounterBox& counter, int mx, int my, int buttons) {
  const screen::Box& box = counter.box;
  int x2 = box.x + box.width;
  int y2 = box.y + box.height;
  platform::DrawBox(box.x, box.y, x2, y2, platform::MakeColor(0, 255, 0), 0);
  bool inside = box.x < mx && mx < x2 && box.y < my && my < y2;
  if (!inside || (buttons & 1) == 0) return;
  calcState.clickLatched = 1;
  StepLeftPlayers(counter.step);
}

// The keys of the boxes: + on the keypad or the key right of - on the main keyboard, and - on
// either. Each press counts once; a key held when an entry ends counts only once released and
// pressed again.
struct BoxKeys {
  int mainKey;
  int keypadKey;
  int step;
  bool wasHeld;
};

BoxKeys plusKeys{platform::key::kEquals, platform::key::kKeypadPlus, +1, false};
BoxKeys minusKeys{platform::key::kMinus, platform::key::kKeypadMinus, -1, false};

void CheckBoxKeys(BoxKeys& keys) {
  bool held = platform::KeyHeld(keys.mainKey) == 1 || platform::KeyHeld(keys.keypadKey) == 1;
  if (held && !keys.wasHeld) StepLeftPlayers(keys.step);
  keys.wasHeld = held;
}

// A screen reader's presses of the boxes, each counted as a click is.
void TakeBoxActions() {
  for (int n = TakePlusBoxActions(); n > 0; --n) StepLeftPlayers(+1);
  for (int n = TakeMinusBoxActions(); n > 0; --n) StepLeftPlayers(-1);
}

// A, K and Space held together open the total; the main keyboard's 2 opens the number of
// teams, and wins when both hold. The entry opens at the next frame update.
void CheckValueEntryKeys() {
  using namespace platform::key;
  if (platform::KeyHeld(kA) == 1 && platform::KeyHeld(kK) == 1 && platform::KeyHeld(kSpace) == 1)
    calcState.mode = ModeEnterTotal;
  if (platform::KeyHeld(k2) == 1) calcState.mode = ModeEnterTeams;
}

void UpdateIdleFrame() {
  CheckValueEntryKeys();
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
  CheckBoxKeys(plusKeys);
  CheckBoxKeys(minusKeys);
  TakeBoxActions();
}

void EndEntry() {
  calcState.mode = ModeIdle;
  NoteEntryEnded();
  plusKeys.wasHeld = true;
  minusKeys.wasHeld = true;
  // What a screen reader asked of the boxes while the entry was open is not done later.
  TakePlusBoxActions();
  TakeMinusBoxActions();
}

}  // namespace

void UpdateFrame() {
  switch (calcState.mode) {
    case ModeIdle:
      UpdateIdleFrame();
      break;
    case ModeEnterTotal:
      NameNextEntry(0);
      calcState.totalPlayers =
          EnterNumber(screen::kTotalEntryX, screen::kTotalEntryY, 9999999, 1, 0);
      EndEntry();
      break;
    case ModeEnterTeams:
      NameNextEntry(1);
      calcState.teamCount = EnterNumber(screen::kTeamsEntryX, screen::kTeamsEntryY, 99, 2, 0);
      EndEntry();
      break;
    default:
      break;
  }
  if (calcState.totalPlayers != 0 && calcState.teamCount != 0) {
    calcState.playersPerTeam =
        (calcState.totalPlayers - calcState.leftPlayers) / calcState.teamCount;
  }
  DrawFrame();
  UpdateScreenDescription();
}
