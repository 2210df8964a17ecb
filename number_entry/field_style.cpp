#include "field_style.h"

FieldStyle fieldStyle{};

DrawArea CurrentDrawArea() {
  DrawArea area{};
  platform::GetDrawArea(&area.left, &area.top, &area.right, &area.bottom);
  return area;
}

void BringIntoArea(const DrawArea& area, int* x, int* y) {
  int span = area.right - area.left;
  if (*x < area.left) *x = area.left;
  if (*y < area.top) *y = area.top;
  while (span > 0 && *x > area.right) {
    *x -= span;
    *y += lineHeight();
  }
}

namespace {

// Calls draw(x, y) for the first line and for every wrapped line that the width reaches; the
// platform's clipping to the draw area cuts each line at the edges.
template <typename Draw>
int DrawWrapped(int x, int y, int width, Draw draw) {
  DrawArea area = CurrentDrawArea();
  int span = area.right - area.left;
  if (span <= 0 || area.bottom <= area.top) return -1;
  BringIntoArea(area, &x, &y);
  for (;;) {
    draw(x, y);
    if (x + width <= area.right) break;
    x -= span;
    y += lineHeight();
    if (y >= area.bottom) break;
  }
  return 0;
}

}  // namespace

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
  fieldStyle.candidateFrameColor = fieldStyle.compositionColor;
  fieldStyle.candidateBackColor = MakeColor(0, 0, 0);
  fieldStyle.blinkEnabled = 0;
  fieldStyle.blinkPeriodMs = 500;
  fieldStyle.blinkBaseTime = 0;
  fieldStyle.cursorVisible = 1;
}

int FieldFontSize() {
  platform::RefreshFont();
  return platform::FontSize();
}

int lineHeight() {
  int fs = FieldFontSize();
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
  if (now - fieldStyle.blinkBaseTime > fieldStyle.blinkPeriodMs) {
    fieldStyle.cursorVisible = !fieldStyle.cursorVisible;
    fieldStyle.blinkBaseTime = now;
  }
}

int DrawWrappedText(int x, int y, const char* text, int byteCount, platform::Color color,
                    platform::Color edgeColor) {
  int width = platform::TextWidth(text, byteCount);
  return DrawWrapped(x, y, width, [&](int lineX, int lineY) {
    platform::DrawTextBytes(lineX, lineY, text, byteCount, color, edgeColor);
  });
}

int DrawWrappedBox(int x1, int y1, int x2, int y2, platform::Color color) {
  int height = y2 - y1;
  return DrawWrapped(x1, y1, x2 - x1, [&](int lineX, int lineY) {
    platform::DrawBox(lineX, lineY, lineX + (x2 - x1), lineY + height, color, 1);
  });
}
