/*
 * Draws boxes, lines and images, in software, into whichever of the front screen and the back
 * buffer is the current target. Each drawing call takes its pixels from CurrentTarget and, but for
 * Clear, its limits from CurrentClip, then calls NoteTargetDrawn so that a change to the front
 * screen is known to need showing. The targets, the draw area, the colours and the images share
 * one state, which ResetCanvas must size before anything can be drawn. The front screen's pixels
 * may be absent between uses, and asking for that surface brings them back.
 */
#include "platform/core/canvas.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/core/backend.h"
#include "platform/core/session.h"
#include "platform/handle_table.h"
#include "platform/platform.h"

namespace platform {
namespace {

using ImageTable = HandleTable<Surface, 64, 5>;

struct CanvasState {
  // Empty pixels mean that no copy is held; width and height stay set, so that FrontScreen can
  // rebuild it.
  Surface front;
  Surface back;
  int target = kBackBuffer;
  // Kept as the program gave it, so it may reach beyond the target; CurrentClip cuts it at each
  // use.
  ClipRect drawArea;
  bool frontChanged = false;
  int filterMode = 0;
  int background[3] = {0, 0, 0};
  int transparent[3] = {0, 0, 0};
  ImageTable images;
};

CanvasState state;

Surface MakeSurface(int width, int height) {
  Surface surface;
  surface.width = width;
  surface.height = height;
  // Both sides are widened before the multiplication, so that the product is not limited to an
  // int. Every pixel starts as 0, black.
  surface.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  return surface;
}

// Bresenham from (x1, y1) towards (x2, y2), leaving out the end point.
void PlotLine(int x1, int y1, int x2, int y2, Color color, const ClipRect& clip, Surface& target) {
  // err weighs the two axes against each other: dx is positive and dy negative, and a step along
  // one axis adds the other's extent. From (0, 0) to (4, 2), dx is 4, dy is -2 and err starts at
  // 2; the pixels set are (0, 0), (1, 1), (2, 1) and (3, 2). A line whose two ends are equal sets
  // none.
  int dx = std::abs(x2 - x1);
  int dy = -std::abs(y2 - y1);
  int sx = x1 < x2 ? 1 : -1;
  int sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  int x = x1;
  int y = y1;
  while (x != x2 || y != y2) {
    if (clip.Contains(x, y)) target.pixels[static_cast<size_t>(y) * target.width + x] = color;
    // Both tests use this value, taken before either step changes err, so one pass can move
    // diagonally.
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

}  // namespace

void ResetCanvas(int width, int height) {
  state = CanvasState{};
  state.front.width = width;  // its pixels come when it is first drawn on (FrontScreen)
  state.front.height = height;
  state.back = MakeSurface(width, height);
  state.target = kFrontScreen;
  state.drawArea = {0, 0, width, height};
}

void ReleaseCanvas() {
  // The sizes go back to 0 too, so FrontScreen allocates nothing afterwards and Clear returns -1.
  state = CanvasState{};
}

// Where the window keeps the pixels it shows, the platform holds no copy of them but while the
// front screen is drawn on: the copy starts from the window's pixels and goes once it is shown.
Surface& FrontScreen() {
  Surface& front = state.front;
  if (front.pixels.empty() && front.width > 0 && front.height > 0) {
    // The buffer gets its full size first because ReadShown fills a picture of the size it is
    // given. Without a window that keeps its pixels, the copy starts black.
    front.pixels.assign(static_cast<size_t>(front.width) * static_cast<size_t>(front.height), 0);
    if (backend::KeepsShownPicture()) backend::ReadShown(&front);
  }
  return front;
}

bool FrontScreenHeld() {
  return !state.front.pixels.empty() || !backend::KeepsShownPicture();
}

void DropShownFrontScreen() {
  if (state.target == kFrontScreen || state.frontChanged || !backend::KeepsShownPicture()) return;
  // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
  // The next FrontScreen call reads the picture again.
  std::vector<std::uint32_t>().swap(state.front.pixels);
}

Surface& BackBuffer() {
  return state.back;
}

Surface& CurrentTarget() {
  return state.target == kFrontScreen ? FrontScreen() : state.back;
}

ClipRect CurrentClip() {
  const Surface& target = CurrentTarget();
  // An area wholly outside the target leaves left past right: from 700 to 800 on a width of 640
  // gives 700 and 640. Contains then accepts nothing, and callers that compute spans must allow
  // for the reversed order.
  ClipRect clip = state.drawArea;
  clip.left = std::max(clip.left, 0);
  clip.top = std::max(clip.top, 0);
  clip.right = std::min(clip.right, target.width);
  clip.bottom = std::min(clip.bottom, target.height);
  return clip;
}

void NoteTargetDrawn() {
  if (state.target == kFrontScreen) state.frontChanged = true;
}

bool TakeFrontScreenChanged() {
  // Reading the flag also clears it, so a caller that gets true has to show the picture; a second
  // call returns false until the next drawing.
  return std::exchange(state.frontChanged, false);
}

void FillClipped(int x1, int y1, int x2, int y2, std::uint32_t color) {
  ClipRect clip = CurrentClip();
  x1 = std::max(x1, clip.left);
  y1 = std::max(y1, clip.top);
  x2 = std::min(x2, clip.right);
  y2 = std::min(y2, clip.bottom);
  // Also keeps std::fill from getting a reversed range when the box lies outside the clip.
  if (x1 >= x2 || y1 >= y2) return;
  Surface& target = CurrentTarget();
  for (int y = y1; y < y2; ++y) {
    auto row = target.pixels.begin() + static_cast<long>(y) * target.width;
    std::fill(row + x1, row + x2, color);
  }
  NoteTargetDrawn();
}

int SetDrawTarget(int target) {
  // A rejected value leaves the current target as it was.
  if (target != kFrontScreen && target != kBackBuffer) return -1;
  if (target == kBackBuffer) WaitWhileInactive();
  state.target = target;
  return 0;
}

int GetDrawTarget() {
  return state.target;
}

int SetFilterMode(int mode) {
  if (mode < 0 || mode > 2) return -1;
  state.filterMode = mode;
  return 0;
}

int SetDrawArea(int left, int top, int right, int bottom) {
  if (right < left || bottom < top) return -1;
  state.drawArea = {left, top, right, bottom};
  return 0;
}

int GetDrawArea(int* left, int* top, int* right, int* bottom) {
  *left = state.drawArea.left;
  *top = state.drawArea.top;
  *right = state.drawArea.right;
  *bottom = state.drawArea.bottom;
  return 0;
}

int SetTransparentColor(int r, int g, int b) {
  state.transparent[0] = r & 255;
  state.transparent[1] = g & 255;
  state.transparent[2] = b & 255;
  return 0;
}

int GetTransparentColor(int* r, int* g, int* b) {
  *r = state.transparent[0];
  *g = state.transparent[1];
  *b = state.transparent[2];
  return 0;
}

int ScreenSize(int* width, int* height) {
  *width = state.back.width;
  *height = state.back.height;
  return 0;
}

int SetBackgroundColor(int r, int g, int b) {
  state.background[0] = r & 255;
  state.background[1] = g & 255;
  state.background[2] = b & 255;
  return 0;
}

Color MakeColor(int r, int g, int b) {
  return (static_cast<Color>(r & 255) << 16) | (static_cast<Color>(g & 255) << 8) |
         static_cast<Color>(b & 255);
}

int Clear() {
  // The draw area is not consulted: the whole target takes the background colour.
  Surface& target = CurrentTarget();
  if (target.pixels.empty()) return -1;
  // One row filled, then copied down: the library's copy moves wide words, a fill of 32-bit
  // pixels would go one pixel at a time.
  const size_t rowBytes = static_cast<size_t>(target.width) * sizeof(std::uint32_t);
  std::uint32_t* first = target.pixels.data();
  std::fill_n(first, target.width,
              MakeColor(state.background[0], state.background[1], state.background[2]));
  for (int y = 1; y < target.height; ++y)
    std::memcpy(first + static_cast<size_t>(y) * target.width, first, rowBytes);
  NoteTargetDrawn();
  return 0;
}

int DrawBox(int x1, int y1, int x2, int y2, Color color, int filled) {
  int left = std::min(x1, x2);
  int right = std::max(x1, x2);
  int top = std::min(y1, y2);
  int bottom = std::max(y1, y2);
  if (left == right || top == bottom) return 0;
  if (filled) {
    FillClipped(left, top, right, bottom, color);
    return 0;
  }
  // Right and bottom are exclusive, so the last row is bottom - 1: corners (10, 10) and (20, 15)
  // outline columns 10 to 19 and rows 10 to 14.
  FillClipped(left, top, right, top + 1, color);
  FillClipped(left, bottom - 1, right, bottom, color);
  FillClipped(left, top, left + 1, bottom, color);
  FillClipped(right - 1, top, right, bottom, color);
  return 0;
}

int DrawLine(int x1, int y1, int x2, int y2, Color color, int thickness) {
  if (thickness < 1) return -1;
  ClipRect clip = CurrentClip();
  Surface& target = CurrentTarget();
  // Thicker lines are parallel copies across the line's minor axis, centred on it.
  bool mostlyHorizontal = std::abs(x2 - x1) >= std::abs(y2 - y1);
  for (int i = 0; i < thickness; ++i) {
    // A thickness of 3 gives offsets -1, 0 and 1; an even one puts the extra copy on the positive
    // side, so 2 gives 0 and 1.
    int offset = i - (thickness - 1) / 2;
    int ox = mostlyHorizontal ? 0 : offset;
    int oy = mostlyHorizontal ? offset : 0;
    PlotLine(x1 + ox, y1 + oy, x2 + ox, y2 + oy, color, clip, target);
  }
  NoteTargetDrawn();
  return 0;
}

int MakeImage(int width, int height) {
  if (width <= 0 || height <= 0) return -1;
  return state.images.Add(MakeSurface(width, height));
}

int CopyToImage(int x1, int y1, int x2, int y2, int handle) {
  Surface* image = state.images.Find(handle);
  // The rectangle must match the image exactly, which also rejects swapped corners.
  if (image == nullptr || x2 - x1 != image->width || y2 - y1 != image->height) return -1;
  const Surface& source = CurrentTarget();
  ClipRect clip = CurrentClip();
  for (int y = y1; y < y2; ++y) {
    for (int x = x1; x < x2; ++x) {
      // Image pixels whose source lies outside the clip keep what they held before.
      if (!clip.Contains(x, y)) continue;
      image->pixels[static_cast<size_t>(y - y1) * image->width + (x - x1)] =
          source.pixels[static_cast<size_t>(y) * source.width + x];
    }
  }
  return 0;
}

int DrawImage(int x, int y, int handle, int transparent) {
  const Surface* image = state.images.Find(handle);
  if (image == nullptr) return -1;
  Color key = MakeColor(state.transparent[0], state.transparent[1], state.transparent[2]);
  ClipRect clip = CurrentClip();
  Surface& target = CurrentTarget();
  const Surface& source = *image;
  // For x of -3, a width of 10 and a clip starting at 0, the columns drawn are 0 to 6, read from
  // the image's column 3 onwards.
  int fromX = std::max(x, clip.left);
  int toX = std::min(x + source.width, clip.right);
  for (int ty = std::max(y, clip.top); ty < std::min(y + source.height, clip.bottom); ++ty) {
    const std::uint32_t* from = &source.pixels[static_cast<size_t>(ty - y) * source.width];
    std::uint32_t* to = &target.pixels[static_cast<size_t>(ty) * target.width];
    if (!transparent) {
      // With the image wholly outside the clip the difference is negative and would turn into a
      // huge byte count.
      if (toX > fromX)
        std::memcpy(to + fromX, from + (fromX - x), static_cast<size_t>(toX - fromX) * sizeof *to);
      continue;
    }
    for (int tx = fromX; tx < toX; ++tx) {
      if (from[tx - x] != key) to[tx] = from[tx - x];
    }
  }
  NoteTargetDrawn();
  return 0;
}

int DeleteImage(int handle) {
  return state.images.Remove(handle);
}

}  // namespace platform
