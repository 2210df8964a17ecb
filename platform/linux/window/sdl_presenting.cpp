// Presenting on SDL2: the changed rows of the picture copied to the window's plain surface (no
// GPU path; on Wayland, which has none, through SDL's renderer), each pixel as a block of window
// pixels on high-density desktops, and frames paced to the display by absolute deadlines on the
// monotonic clock.
// Uses: SDL2's window surface or renderer, FrameDeadline and the one wait (event_wait.h).
// Cannot: wait for the display's own vertical blank: the deadlines follow the desktop's refresh
// rate.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/frame_deadline.h"
#include "platform/linux/window/event_wait.h"
#include "platform/linux/window/sdl_renderer_view.h"
#include "platform/linux/window/sdl_window.h"

namespace platform::backend {
namespace {

long long framePeriodNs = 1'000'000'000LL / 60;
FrameDeadline frameDeadline;  // in nanoseconds of the monotonic clock

// Each pixel as a block of scale by scale window pixels, nearest neighbour.
void ShowScaled(SDL_Surface* surface, const Surface& picture, int firstRow, int endRow) {
  const int scale = WindowScale();
  int width = std::min(surface->w / scale, picture.width);
  endRow = std::min({endRow, surface->h / scale, picture.height});
  if (firstRow >= endRow) return;
  std::vector<std::uint32_t> row(static_cast<size_t>(width) * scale);
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  for (int y = firstRow; y < endRow; ++y) {
    const std::uint32_t* from = &picture.pixels[static_cast<size_t>(y) * picture.width];
    for (int x = 0; x < width; ++x)
      std::fill_n(&row[static_cast<size_t>(x) * scale], scale, from[x]);
    for (int copy = 0; copy < scale; ++copy) {
      char* to = static_cast<char*>(surface->pixels) +
                 static_cast<long>(y * scale + copy) * surface->pitch;
      SDL_ConvertPixels(width * scale, 1, SDL_PIXELFORMAT_RGB888, row.data(), width * scale * 4,
                        surface->format->format, to, surface->pitch);
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  SDL_Rect rows{0, firstRow * scale, width * scale, (endRow - firstRow) * scale};
  SDL_UpdateWindowSurfaceRects(SdlWindow(), &rows, 1);
}

}  // namespace

void StartPacing(int refreshRate) {
  framePeriodNs = 1'000'000'000LL / refreshRate;
  frameDeadline = {};
}

void Show(const Surface& picture, int firstRow, int endRow) {
  SDL_Window* window = SdlWindow();
  if (window == nullptr) return;
  if (renderer_view::IsOpen()) {
    renderer_view::Show(picture, firstRow, endRow);
    return;
  }
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) return;
  if (WindowScale() > 1) {
    ShowScaled(surface, picture, firstRow, endRow);
    return;
  }
  int width = std::min(surface->w, picture.width);
  endRow = std::min({endRow, surface->h, picture.height});
  if (firstRow >= endRow) return;
  const std::uint32_t* from = &picture.pixels[static_cast<size_t>(firstRow) * picture.width];
  char* to = static_cast<char*>(surface->pixels) + static_cast<long>(firstRow) * surface->pitch;
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  if (surface->format->format == SDL_PIXELFORMAT_RGB888 ||
      surface->format->format == SDL_PIXELFORMAT_ARGB8888) {
    for (int y = firstRow; y < endRow; ++y, from += picture.width, to += surface->pitch)
      std::memcpy(to, from, static_cast<size_t>(width) * 4);
  } else {
    SDL_ConvertPixels(width, endRow - firstRow, SDL_PIXELFORMAT_RGB888, from, picture.width * 4,
                      surface->format->format, to, surface->pitch);
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  SDL_Rect rows{0, firstRow, width, endRow - firstRow};
  SDL_UpdateWindowSurfaceRects(window, &rows, 1);
}

// The wait runs to the deadline itself, not for a length of time: one cut short by a signal or
// by a bus's traffic (answered as it comes) goes back to waiting until the same moment.
void PaceFrame() {
  NextFrameWait(&frameDeadline, MonotonicNs(), framePeriodNs);
  WaitUntil(frameDeadline.due, false);
}

}  // namespace platform::backend
