#include "platform/core/frame_deadline.h"

namespace platform {

long long NextFrameWait(FrameDeadline* deadline, long long now, long long period) {
  if (period < 1) period = 1;
  long long due = deadline->started ? deadline->due + period : now + period;
  // Late, or further ahead than one frame because the clock went back: count from now.
  if (due <= now || due - now > period) due = now + period;
  deadline->due = due;
  deadline->started = true;
  return due - now;
}

long long TicksToHundredNanoseconds(long long ticks, long long ticksPerSecond) {
  if (ticks <= 0 || ticksPerSecond <= 0) return 0;
  constexpr long long kUnitsPerSecond = 10'000'000;
  // In whole seconds and the rest, so that no product overflows.
  long long seconds = ticks / ticksPerSecond;
  long long rest = ticks % ticksPerSecond;
  return seconds * kUnitsPerSecond + (rest * kUnitsPerSecond + ticksPerSecond - 1) / ticksPerSecond;
}

}  // namespace platform
