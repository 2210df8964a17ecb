/* Preloaded into a program by scripts/measure: counts the frames it shows through SDL's window
 * surface and notes when the first frame after the initial clear was shown, and the last. At
 * exit it writes "frames first_frame_ns last_frame_ns" to the file named by FRAME_COUNTER_OUT,
 * times counted from FRAME_COUNTER_START_NS (CLOCK_REALTIME nanoseconds at the program's start). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static long frames;
static long long secondUpdateNs;
static long long lastUpdateNs;

static long long NowNs(void) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

int SDL_UpdateWindowSurface(void* window) {
  static int (*real)(void*);
  if (real == NULL) real = (int (*)(void*))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
  int result = real(window);
  lastUpdateNs = NowNs();
  if (++frames == 2) secondUpdateNs = lastUpdateNs;
  return result;
}

__attribute__((destructor)) static void Report(void) {
  const char* out = getenv("FRAME_COUNTER_OUT");
  const char* start = getenv("FRAME_COUNTER_START_NS");
  if (out == NULL || start == NULL) return;
  FILE* file = fopen(out, "w");
  if (file == NULL) return;
  long long startNs = atoll(start);
  fprintf(file, "%ld %lld %lld\n", frames, secondUpdateNs - startNs, lastUpdateNs - startNs);
  fclose(file);
}
