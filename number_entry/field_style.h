// The drawing settings shared by all fields and the input method overlay, the cursor blink,
// and the line step of wrapped drawing (wrapped_drawing.h).
#pragma once

#include "platform/platform.h"

struct FieldStyle {
  int font;  // -1: the platform's default font
  platform::Color textColor;
  platform::Color textEdgeColor;
  platform::Color cursorColor;
  platform::Color selectionBackColor;
  platform::Color selectedTextColor;
  platform::Color selectedTextEdgeColor;
  platform::Color compositionColor;
  platform::Color imeCursorColor;
  platform::Color clauseLineColor;
  platform::Color convertingColor;
  platform::Color selectedCandidateEdgeColor;
  platform::Color modeNameColor;
  platform::Color modeNameEdgeColor;
  platform::Color candidateFrameColor;
  platform::Color candidateBackColor;
  int blinkEnabled;
  int blinkPeriodMs;
  int blinkBaseTime;
  int cursorVisible;
};

// Read anywhere; changed only by the functions below.
const FieldStyle& CurrentFieldStyle();

void InitFieldStyle();
void SetCursorBlinking(int on);  // the cursor blinks, or stays shown
// The size in pixels of the style's font, and the vertical step of wrapped drawing.
int FieldFontSize();
int LineHeight();
void ResetCursorBlink();
void UpdateCursorBlink();
