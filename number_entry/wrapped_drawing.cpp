#include "wrapped_drawing.h"

#include "field_style.h"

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
    *y += LineHeight();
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
    y += LineHeight();
    if (y >= area.bottom) break;
  }
  return 0;
}

}  // namespace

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
