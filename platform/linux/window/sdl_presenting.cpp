// Presenting on SDL2: the changed rows of the picture sent to the X server's pixmap (X11), else
// copied to the window's plain surface (no GPU path; on Wayland, which has none, into
// shared-memory buffers of the window's own surface, or through SDL's renderer where those
// cannot be had), each pixel as a block of window pixels on high-density desktops, and frames
// paced to the display by absolute deadlines on the monotonic clock. The pixmap's fingerprints,
// the surface, or the last buffer, are also what the next frame is compared with.
// Uses: the pixmap view, SDL2's window surface or renderer, the shared-memory view,
// FrameDeadline and the one wait (event_wait.h).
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
#include "platform/linux/window/wayland_shm_view.h"
#include "platform/linux/window/x11_pixmap_view.h"

namespace platform::backend {
namespace {

long long framePeriodNs = 1'000'000'000LL / 60;
FrameDeadline frameDeadline;  // in nanoseconds of the monotonic clock

// The window's plain surface (X11), or nullptr where the picture goes another way.
SDL_Surface* PlainSurface() {
  SDL_Window* window = SdlWindow();
  if (window == nullptr || pixmap_view::IsOpen() || shm_view::IsOpen() || renderer_view::IsOpen())
    return nullptr;
  return SDL_GetWindowSurface(window);
}

// A surface whose pixels are the picture's own (0x00RRGGBB in 32 bits): written and read back
// as they are, so that it holds exactly what was shown.
bool SameFormat(const SDL_Surface* surface) {
  const SDL_PixelFormat* format = surface->format;
  return format->BytesPerPixel == 4 && format->Rmask == 0xFF0000 && format->Gmask == 0xFF00 &&
         format->Bmask == 0xFF;
}

// Each pixel as a block of scale by scale window pixels, nearest neighbour.
void ShowScaled(SDL_Surface* surface, const Surface& picture, int firstRow, int endRow) {
  const int scale = WindowScale();
  int width = std::min(surface->w / scale, picture.width);
  endRow = std::min({endRow, surface->h / scale, picture.height});
  if (firstRow >= endRow) return;
  const bool same = SameFormat(surface);
  std::vector<std::uint32_t> row(same ? 0 : static_cast<size_t>(width) * scale);
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  for (int y = firstRow; y < endRow; ++y) {
    const std::uint32_t* from = &picture.pixels[static_cast<size_t>(y) * picture.width];
    char* first =
        static_cast<char*>(surface->pixels) + static_cast<long>(y * scale) * surface->pitch;
    std::uint32_t* blocks = same ? reinterpret_cast<std::uint32_t*>(first) : row.data();
    for (int x = 0; x < width; ++x)
      std::fill_n(&blocks[static_cast<size_t>(x) * scale], scale, from[x]);
    for (int copy = 0; copy < scale; ++copy) {
      char* to = first + static_cast<long>(copy) * surface->pitch;
      if (same && copy > 0)
        std::memcpy(to, first, static_cast<size_t>(width) * scale * 4);
      else if (!same)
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
  if (pixmap_view::IsOpen()) {
    pixmap_view::Show(picture, firstRow, endRow);
    return;
  }
  if (shm_view::IsOpen()) {
    shm_view::Show(picture, firstRow, endRow);
    return;
  }
  if (renderer_view::IsOpen()) {
    renderer_view::Show(picture, firstRow, endRow);
    return;
  }
  SDL_Surface* surface = PlainSurface();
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
  if (SameFormat(surface)) {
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

// SDL's renderer keeps its pixels where they cannot be read; a plain surface of another format
// holds them converted.
bool KeepsShownPicture() {
  if (pixmap_view::IsOpen() || shm_view::IsOpen()) return true;
  const SDL_Surface* surface = PlainSurface();
  return surface != nullptr && SameFormat(surface);
}

// A block's pixels are always written together: its top left one stands for it.
bool RowShown(const Surface& picture, int row) {
  if (pixmap_view::IsOpen()) return pixmap_view::RowShown(picture, row);
  if (shm_view::IsOpen()) return shm_view::RowShown(picture, row);
  const SDL_Surface* surface = PlainSurface();
  if (surface == nullptr || !SameFormat(surface)) return false;
  const int scale = WindowScale();
  if (row >= surface->h / scale) return true;  // outside the window: nothing to show
  const int width = std::min(surface->w / scale, picture.width);
  const std::uint32_t* from = &picture.pixels[static_cast<size_t>(row) * picture.width];
  const auto* at = reinterpret_cast<const std::uint32_t*>(
      static_cast<const char*>(surface->pixels) + static_cast<long>(row) * scale * surface->pitch);
  if (scale == 1) return std::memcmp(from, at, static_cast<size_t>(width) * 4) == 0;
  for (int x = 0; x < width; ++x) {
    if (at[static_cast<size_t>(x) * scale] != from[x]) return false;
  }
  return true;
}

void ReadShown(Surface* picture) {
  if (pixmap_view::IsOpen()) {
    pixmap_view::ReadShown(picture);
    return;
  }
  if (shm_view::IsOpen()) {
    shm_view::ReadShown(picture);
    return;
  }
  const SDL_Surface* surface = PlainSurface();
  if (surface == nullptr || !SameFormat(surface)) return;
  const int scale = WindowScale();
  const int width = std::min(surface->w / scale, picture->width);
  const int rows = std::min(surface->h / scale, picture->height);
  for (int y = 0; y < rows; ++y) {
    const auto* at = reinterpret_cast<const std::uint32_t*>(
        static_cast<const char*>(surface->pixels) + static_cast<long>(y) * scale * surface->pitch);
    std::uint32_t* to = &picture->pixels[static_cast<size_t>(y) * picture->width];
    for (int x = 0; x < width; ++x) to[x] = at[static_cast<size_t>(x) * scale];
  }
}

// The wait runs to the deadline itself, not for a length of time: one cut short by a signal or
// by a bus's traffic (answered as it comes) goes back to waiting until the same moment.
void PaceFrame() {
  NextFrameWait(&frameDeadline, MonotonicNs(), framePeriodNs);
  WaitUntil(frameDeadline.due, false);
}

}  // namespace platform::backend
