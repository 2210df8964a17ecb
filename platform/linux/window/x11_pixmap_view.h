// The window drawn on X11 through a pixmap of the X server's that holds the picture on display,
// each pixel a block of scale by scale window pixels. The program keeps no copy of what is
// shown, only a fingerprint of each row (row_fingerprint.h): the picture it draws into is the
// one full-screen buffer it holds. Exposures are repainted from the pixmap, without a frame.
#pragma once

#include <SDL.h>

#include <string>

#include "platform/core/canvas.h"

namespace platform::pixmap_view {

// 0 when the window can be drawn this way (a visual of depth 24 whose pixels are 0x00RRGGBB in
// 32 bits), else -1 with the reason in *reason. The window shows black until the first Show.
int Open(SDL_Window* window, int width, int height, int scale, std::string* reason);
void Close();
bool IsOpen();
// Rows [firstRow, endRow) of the picture changed; the rest of it is as shown before.
void Show(const Surface& picture, int firstRow, int endRow);
// The server asks for the window's pixels again.
void Repaint();
// Whether row of the picture is what the window shows (by its fingerprint), and the picture it
// shows, read back from the pixmap.
bool RowShown(const Surface& picture, int row);
void ReadShown(Surface* picture);

}  // namespace platform::pixmap_view
