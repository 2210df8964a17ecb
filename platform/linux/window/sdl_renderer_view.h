// The window drawn through SDL's renderer, for video drivers that give no plain window surface
// (Wayland): the picture goes into a texture of its own size, shown at the largest whole scale
// that the window's pixels allow, each pixel a sharp block (nearest-pixel scaling).
#pragma once

#include <SDL.h>

#include <string>

#include "platform/core/canvas.h"

namespace platform::renderer_view {

// 0 when the window can be drawn this way, else -1 with SDL's reason in *reason.
int Open(SDL_Window* window, int width, int height, std::string* reason);
void Close();
bool IsOpen();
// Rows [firstRow, endRow) of the picture changed; the whole window is presented again.
void Show(const Surface& picture, int firstRow, int endRow);
// Window pixels a picture pixel along each side, at least 1.
int DrawScale();
// A name of the renderer for the log.
std::string Describe();

// The largest whole scale at which width by height fits into outputWidth by outputHeight, at
// least 1: what a buffer of the output's size draws each pixel as.
int WholeScale(int width, int height, int outputWidth, int outputHeight);

}  // namespace platform::renderer_view
