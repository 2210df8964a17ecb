// The pixel buffers that the platform draws into in software: the back buffer, the front screen
// (the picture on display) and images. Pixels are 0x00RRGGBB.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

struct Surface {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

// The clip rectangle in effect for the current target: the draw area cut to the target's size.
struct ClipRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

void ResetCanvas(int width, int height);
void ReleaseCanvas();  // frees the buffers and every image
Surface& FrontScreen();
// Whether the platform holds a copy of the picture on display: always where the window keeps
// none of its own (backend::KeepsShownPicture), else only while the front screen is drawn on.
bool FrontScreenHeld();
// Lets the copy go where the window keeps its pixels, it is not the draw target, and all drawn
// on it has been shown.
void DropShownFrontScreen();
Surface& BackBuffer();
Surface& CurrentTarget();
ClipRect CurrentClip();

// Records that the current target was drawn to.
void NoteTargetDrawn();

// Set when the front screen was drawn to and not yet shown.
bool TakeFrontScreenChanged();

// Fills the pixels of [x1, x2) x [y1, y2) that lie inside the clip.
void FillClipped(int x1, int y1, int x2, int y2, std::uint32_t color);

}  // namespace platform
