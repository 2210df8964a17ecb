/* Preloaded into a program by scripts/measure. Counts the program's frames as its waits for the
 * next frame's deadline (clock_nanosleep with TIMER_ABSTIME), and notes when the window first
 * showed a frame after its initial clear (the second update of SDL's window surface). At exit
 * it writes "frames first_frame_ns first_wait_ns last_wait_ns" to the file named by
 * FRAME_COUNTER_OUT, times counted from FRAME_COUNTER_START_NS (CLOCK_REALTIME nanoseconds at
 * the program's start). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static long frames;
static long updates;
static long long firstFrameNs;
static long long firstWaitNs;
static long long lastWaitNs;

static long long NowNs(void) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

static void NoteUpdate(void) {
  if (++updates == 2) firstFrameNs = NowNs();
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

int clock_nanosleep(clockid_t clock, int flags, const struct timespec* request,
                    struct timespec* remain) {
  static int (*real)(clockid_t, int, const struct timespec*, struct timespec*);
  if (real == NULL)
    real = (int (*)(clockid_t, int, const struct timespec*, struct timespec*))dlsym(
        RTLD_NEXT, "clock_nanosleep");
  if (flags & TIMER_ABSTIME) {
    lastWaitNs = NowNs();
    if (frames++ == 0) firstWaitNs = lastWaitNs;
  }
  return real(clock, flags, request, remain);
}

__attribute__((destructor)) static void Report(void) {
  const char* out = getenv("FRAME_COUNTER_OUT");
  const char* start = getenv("FRAME_COUNTER_START_NS");
  if (out == NULL || start == NULL) return;
  FILE* file = fopen(out, "w");
  if (file == NULL) return;
  long long startNs = atoll(start);
  fprintf(file, "%ld %lld %lld %lld\n", frames, firstFrameNs - startNs, firstWaitNs - startNs,
          lastWaitNs - startNs);
  fclose(file);
}
