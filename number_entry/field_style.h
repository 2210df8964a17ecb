// The drawing settings shared by all fields and the input method overlay, the cursor blink,
// the line step of field drawing and the wrap at the right edge of the draw area.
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

extern FieldStyle fieldStyle;

// The platform's draw area, the clip rectangle that field drawing wraps within.
struct DrawArea {
  int left, top, right, bottom;
};
DrawArea CurrentDrawArea();
// Moves a start point into the area: at least its left and top edges, and down a lineHeight for
// every area width that it lies beyond the right edge.
void BringIntoArea(const DrawArea& area, int* x, int* y);

void InitFieldStyle();
// The size in pixels of the style's font, and the vertical step of wrapped drawing.
int FieldFontSize();
int lineHeight();
void ResetCursorBlink();
void UpdateCursorBlink();

// Text or a filled box from (x, y) inside the draw area; what runs past its right edge goes on
// at its left edge one lineHeight lower.
int DrawWrappedText(int x, int y, const char* text, int byteCount, platform::Color color,
                    platform::Color edgeColor);
int DrawWrappedBox(int x1, int y1, int x2, int y2, platform::Color color);
