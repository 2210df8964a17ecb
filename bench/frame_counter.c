/* Preloaded into a program by scripts/measure. Notes when the window first showed a frame: on a
 * plain window surface the second update (the first is the initial clear), from a pixmap of the
 * X server's the second copy to the window (the first shows it black), through SDL's renderer
 * (Wayland) the first present. At exit it writes "first_frame_ns" to the file named by
 * FRAME_COUNTER_OUT, counted from FRAME_COUNTER_START_NS (CLOCK_REALTIME nanoseconds at the
 * program's start). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static long updates;
static long presents;
static long long firstFrameNs;

static long long NowNs(void) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

static void NoteUpdate(void) {
  if (++updates == 2 && firstFrameNs == 0) firstFrameNs = NowNs();
}

int SDL_UpdateWindowSurface(void* window) {
  static int (*real)(void*);
  if (real == NULL) real = (int (*)(void*))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
  int result = real(window);
  NoteUpdate();
  return result;
}

int SDL_UpdateWindowSurfaceRects(void* window, const void* rects, int count) {
  static int (*real)(void*, const void*, int);
  if (real == NULL)
    real = (int (*)(void*, const void*, int))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects");
  int result = real(window, rects, count);
  NoteUpdate();
  return result;
}

typedef unsigned long XID;
int XCopyArea(void* display, XID from, XID to, void* gc, int x, int y, unsigned width,
              unsigned height, int toX, int toY) {
  static int (*real)(void*, XID, XID, void*, int, int, unsigned, unsigned, int, int);
  if (real == NULL)
    real = (int (*)(void*, XID, XID, void*, int, int, unsigned, unsigned, int, int))dlsym(
        RTLD_NEXT, "XCopyArea");
  int result = real(display, from, to, gc, x, y, width, height, toX, toY);
  NoteUpdate();
  return result;
}

void SDL_RenderPresent(void* renderer) {
  static void (*real)(void*);
  if (real == NULL) real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_RenderPresent");
  real(renderer);
  if (++presents == 1 && firstFrameNs == 0) firstFrameNs = NowNs();
}

__attribute__((destructor)) static void Report(void) {
  const char* out = getenv("FRAME_COUNTER_OUT");
  const char* start = getenv("FRAME_COUNTER_START_NS");
  if (out == NULL || start == NULL) return;
  FILE* file = fopen(out, "w");
  if (file == NULL) return;
  fprintf(file, "%lld\n", firstFrameNs > 0 ? firstFrameNs - atoll(start) : -1);
  fclose(file);
}
