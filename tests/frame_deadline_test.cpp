// Frame pacing's deadlines on a clock that only runs forward: every wait is at most one frame,
// whatever the clock read, and frames on time keep a steady rhythm.
#include "platform/core/frame_deadline.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::FrameDeadline;
using platform::NextFrameWait;

struct PacingCase {
  const char* name;
  long long period;
  std::vector<long long> clockReads;  // one a frame
  std::vector<long long> waits;       // what each frame waits
};

TEST(FrameDeadline, WaitsAtMostOneFrameForTheNextDeadline) {
  const PacingCase cases[] = {
      {"the first frame waits one period", 100, {5000}, {100}},
      {"frames on time keep the rhythm", 100, {0, 100, 230, 300}, {100, 100, 70, 100}},
      {"a frame a little late waits the rest of its period", 100, {0, 150}, {100, 50}},
      {"a late frame starts afresh rather than bursting",
       100,
       {0, 100, 450, 560},
       {100, 100, 100, 90}},
      {"a frame that finds its deadline just passed waits a whole period",
       100,
       {0, 200},
       {100, 100}},
      {"a clock that went back an hour waits one frame",
       100,
       {36'000'000'000LL, 36'000'000'100LL, 100, 200},
       {100, 100, 100, 100}},
      {"a clock that went back a little waits one frame", 100, {1000, 1100, 1050}, {100, 100, 100}},
      {"a clock read twice at one moment waits one period", 100, {0, 100, 100}, {100, 100, 100}},
      {"a period below one tick waits one tick", 0, {10, 10, 11}, {1, 1, 1}},
      {"near the end of the clock's range", 1000, {9'000'000'000'000'000'000LL}, {1000}},
  };
  for (const PacingCase& c : cases) {
    SCOPED_TRACE(c.name);
    FrameDeadline deadline;
    std::vector<long long> waits;
    for (long long now : c.clockReads) {
      long long wait = NextFrameWait(&deadline, now, c.period);
      waits.push_back(wait);
      EXPECT_EQ(deadline.due, now + wait);
    }
    EXPECT_EQ(waits, c.waits);
  }
}

TEST(FrameDeadline, WaitsInTimerUnitsRoundUp) {
  struct UnitCase {
    long long ticks, frequency, expected;
  } cases[] = {
      {166'666, 10'000'000, 166'666},  // a 60 Hz frame on a 10 MHz counter
      {1, 3'000'000'000LL, 1},         // a tick of a 3 GHz counter: never 0
      {3'000'000'000LL, 3'000'000'000LL, 10'000'000},
      {50'000'000, 3'000'000'000LL, 166'667},
      {0, 10'000'000, 0},
      {-5, 10'000'000, 0},
      {5, 0, 0},
  };
  for (const UnitCase& c : cases) {
    EXPECT_EQ(platform::TicksToHundredNanoseconds(c.ticks, c.frequency), c.expected)
        << c.ticks << " ticks at " << c.frequency;
  }
}

}  // namespace
