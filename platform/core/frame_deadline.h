// The next frame's deadline on a clock that only runs forward (the performance counter, a
// monotonic clock), and how long to wait for it. A wait is never longer than one frame, so a
// clock that jumps never stalls the loop.
#pragma once

namespace platform {

struct FrameDeadline {
  long long due = 0;  // in the clock's ticks
  bool started = false;
};

// Moves the deadline one period on and returns the wait for it, from 1 tick to one period: a
// late frame (or a clock that went back) starts the count afresh from now instead of bursting
// or waiting out the difference.
long long NextFrameWait(FrameDeadline* deadline, long long now, long long period);

// A wait in clock ticks as a count of 100 ns units (what Windows' timers take), rounded up
// so that a waiting thread never wakes before its deadline.
long long TicksToHundredNanoseconds(long long ticks, long long ticksPerSecond);

}  // namespace platform
