// Text and filled boxes drawn from a point inside the platform's draw area: what runs past its
// right edge goes on at its left edge one LineHeight lower (field_style.h), as fields and the
// input method's overlay draw.
#pragma once

#include "platform/platform.h"

// The platform's draw area, the clip rectangle that field drawing wraps within.
struct DrawArea {
  int left, top, right, bottom;
};
DrawArea CurrentDrawArea();
// Moves a start point into the area: at least its left and top edges, and down a LineHeight for
// every area width that it lies beyond the right edge.
void BringIntoArea(const DrawArea& area, int* x, int* y);

// Text or a filled box from (x, y) inside the draw area; what runs past its right edge goes on
// at its left edge one LineHeight lower.
int DrawWrappedText(int x, int y, const char* text, int byteCount, platform::Color color,
                    platform::Color edgeColor);
int DrawWrappedBox(int x1, int y1, int x2, int y2, platform::Color color);
