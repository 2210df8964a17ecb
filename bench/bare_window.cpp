// The floor to compare the program with: a bare SDL2 window that draws a comparable frame in
// software through the plain window surface, paced at 60 Hz by an absolute deadline.
// Built by scripts/measure. Ends on Escape or when the window is closed.
#include <SDL.h>
#include <time.h>

#include <cstdint>

namespace {

void FillRect(SDL_Surface* surface, int x, int y, int w, int h, Uint32 color) {
  SDL_Rect rect{x, y, w, h};
  SDL_FillRect(surface, &rect, color);
}

}  // namespace

int main() {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("bare window", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        640, 480, SDL_WINDOW_SHOWN);
  if (window == nullptr) return 1;
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  SDL_FillRect(surface, nullptr, 0);
  SDL_UpdateWindowSurface(window);
  timespec tick{};
  clock_gettime(CLOCK_MONOTONIC, &tick);
  const long period = 1'000'000'000L / 60;
  for (bool running = true; running;) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      if (event.type == SDL_QUIT) running = false;
      if (event.type == SDL_KEYDOWN && event.key.keysym.scancode == SDL_SCANCODE_ESCAPE) running = false;
    }
    // A grey screen with four black boxes and two green outlines, like the calculator's.
    FillRect(surface, 0, 0, 640, 480, SDL_MapRGB(surface->format, 80, 80, 80));
    for (int row = 0; row < 4; ++row) FillRect(surface, 250, 35 + 100 * row, 130, 32, 0);
    for (int x : {213, 385}) {
      Uint32 green = SDL_MapRGB(surface->format, 0, 255, 0);
      FillRect(surface, x, 335, 32, 1, green);
      FillRect(surface, x, 366, 32, 1, green);
      FillRect(surface, x, 335, 1, 32, green);
      FillRect(surface, x + 31, 335, 1, 32, green);
    }
    SDL_UpdateWindowSurface(window);
    tick.tv_nsec += period;
    if (tick.tv_nsec >= 1'000'000'000L) {
      tick.tv_nsec -= 1'000'000'000L;
      ++tick.tv_sec;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &tick, nullptr);
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
