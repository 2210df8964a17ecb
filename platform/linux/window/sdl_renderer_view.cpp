// The window drawn through SDL's renderer (sdl_renderer_view.h).
// Uses: SDL2's renderer and a streaming texture the picture's size, nearest-pixel scaling.
// Cannot: scale by a fraction: the picture is shown at a whole scale from the window's top
// left corner.
#include "platform/linux/window/sdl_renderer_view.h"

#include <algorithm>

namespace platform::renderer_view {
namespace {

SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
int pictureWidth = 0;
int pictureHeight = 0;

// The window's size in buffer pixels: on an output with a whole scale above 1 the compositor
// is handed a buffer that many times larger than the window's size in layout pixels.
void OutputSize(int* width, int* height) {
  *width = pictureWidth;
  *height = pictureHeight;
  if (renderer != nullptr) SDL_GetRendererOutputSize(renderer, width, height);
}

}  // namespace

int WholeScale(int width, int height, int outputWidth, int outputHeight) {
  if (width <= 0 || height <= 0) return 1;
  return std::max(1, std::min(outputWidth / width, outputHeight / height));
}

int Open(SDL_Window* window, int width, int height, std::string* reason) {
  Close();
  renderer = SDL_CreateRenderer(window, -1, 0);
  if (renderer == nullptr) {
    *reason = std::string("no renderer: ") + SDL_GetError();
    return -1;
  }
  texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width,
                              height);
  if (texture == nullptr) {
    *reason = std::string("no texture: ") + SDL_GetError();
    Close();
    return -1;
  }
  // Whole-scale blocks stay sharp; the texture's own blending is off so every pixel is copied.
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
  pictureWidth = width;
  pictureHeight = height;
  return 0;
}

void Close() {
  if (texture != nullptr) SDL_DestroyTexture(texture);
  if (renderer != nullptr) SDL_DestroyRenderer(renderer);
  texture = nullptr;
  renderer = nullptr;
}

bool IsOpen() {
  return renderer != nullptr;
}

int DrawScale() {
  int width = 0, height = 0;
  OutputSize(&width, &height);
  return WholeScale(pictureWidth, pictureHeight, width, height);
}

void Show(const Surface& picture, int firstRow, int endRow) {
  if (renderer == nullptr) return;
  endRow = std::min({endRow, pictureHeight, picture.height});
  if (firstRow < endRow && picture.width >= pictureWidth) {
    SDL_Rect rows{0, firstRow, pictureWidth, endRow - firstRow};
    SDL_UpdateTexture(texture, &rows,
                      &picture.pixels[static_cast<size_t>(firstRow) * picture.width],
                      picture.width * 4);
  }
  // The buffer is drawn whole each time: buffers are swapped, and the other one is older.
  int scale = DrawScale();
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_Rect to{0, 0, pictureWidth * scale, pictureHeight * scale};
  SDL_RenderCopy(renderer, texture, nullptr, &to);
  SDL_RenderPresent(renderer);
}

std::string Describe() {
  SDL_RendererInfo info{};
  if (renderer == nullptr || SDL_GetRendererInfo(renderer, &info) != 0) return "none";
  return info.name;
}

}  // namespace platform::renderer_view
