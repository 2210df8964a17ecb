/*
 * Keeps the one set of drawing settings that is read through CurrentFieldStyle, and runs the
 * cursor blink on it. The record starts zeroed, so InitFieldStyle has to run before the colours
 * and the blink period mean anything. After that ResetCursorBlink starts a fresh visible phase,
 * and UpdateCursorBlink flips the cursor when a phase has run out.
 */
#include "field_style.h"

namespace {

FieldStyle fieldStyle{};

}  // namespace

const FieldStyle& CurrentFieldStyle() {
  return fieldStyle;
}

void InitFieldStyle() {
  using platform::MakeColor;
  fieldStyle.font = -1;
  fieldStyle.textColor = MakeColor(255, 255, 255);
  fieldStyle.textEdgeColor = MakeColor(0, 0, 0);
  fieldStyle.cursorColor = MakeColor(255, 255, 255);
  fieldStyle.selectionBackColor = MakeColor(255, 255, 255);
  fieldStyle.selectedTextColor = MakeColor(0, 0, 0);
  fieldStyle.selectedTextEdgeColor = MakeColor(128, 128, 128);
  fieldStyle.compositionColor = MakeColor(255, 255, 0);
  fieldStyle.imeCursorColor = MakeColor(0, 255, 255);
  fieldStyle.clauseLineColor = MakeColor(255, 255, 255);
  fieldStyle.convertingColor = MakeColor(255, 0, 0);
  fieldStyle.selectedCandidateEdgeColor = MakeColor(0, 0, 0);
  fieldStyle.modeNameColor = MakeColor(255, 255, 20);
  fieldStyle.modeNameEdgeColor = MakeColor(0, 0, 0);
  // Copied from a field set above, so this has to stay after compositionColor.
  fieldStyle.candidateFrameColor = fieldStyle.compositionColor;
  fieldStyle.candidateBackColor = MakeColor(0, 0, 0);
  fieldStyle.blinkEnabled = 0;
  fieldStyle.blinkPeriodMs = 500;
  fieldStyle.blinkBaseTime = 0;
  fieldStyle.cursorVisible = 1;
}

void SetCursorBlinking(int on) {
  // Stored as exactly 0 or 1, because UpdateCursorBlink compares with 1.
  fieldStyle.blinkEnabled = on != 0;
}

int FieldFontSize() {
  platform::RefreshFont();
  return platform::FontSize();
}

int LineHeight() {
  int fs = FieldFontSize();
  // The division comes first and drops the remainder: size 16 gives 16 + 1 * 3 = 19, and sizes
  // below 10 get no gap.
  return fs + (fs / 10) * 3;
}

void ResetCursorBlink() {
  fieldStyle.blinkBaseTime = platform::Millis();
  fieldStyle.cursorVisible = 1;
}

void UpdateCursorBlink() {
  if (fieldStyle.blinkEnabled != 1) {
    fieldStyle.cursorVisible = 1;
    return;
  }
  int now = platform::Millis();
  // Strictly greater: with base 1000 and period 500 the flip comes at 1501, hence the 1 added to
  // the wake time below. The new phase counts from now, so a late frame flips once and doesn't
  // catch up.
  if (now - fieldStyle.blinkBaseTime > fieldStyle.blinkPeriodMs) {
    fieldStyle.cursorVisible = !fieldStyle.cursorVisible;
    fieldStyle.blinkBaseTime = now;
  }
  // The next change of the cursor is a frame to draw, also where nothing else happens.
  platform::WakeBy(fieldStyle.blinkBaseTime + fieldStyle.blinkPeriodMs + 1);
}
