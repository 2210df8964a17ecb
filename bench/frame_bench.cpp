// One idle calculator frame into the headless back buffer, and one present of it.
#include <benchmark/benchmark.h>

#include "app/calc_state.h"
#include "platform/headless.h"
#include "platform/platform.h"

namespace {

// With total and teams both nonzero, each frame also runs the division: (1234567 - 4321) / 12
// gives 102520.
void StartHeadless() {
  platform::headless::Reset();
  platform::SetGraphicsMode(640, 480, 16, 60);
  platform::Init();
  platform::SetDrawTarget(platform::kBackBuffer);
  // calcState is global and would otherwise carry over from the previous benchmark.
  calcState = {};
  calcState.totalPlayers = 1234567;
  calcState.teamCount = 12;
  calcState.leftPlayers = 4321;
}

void BM_IdleFrame(benchmark::State& state) {
  StartHeadless();
  for (auto _ : state) {
    platform::Clear();
    UpdateFrame();
    benchmark::DoNotOptimize(platform::headless::BackPixel(300, 50));
  }
  platform::Shutdown();
}
BENCHMARK(BM_IdleFrame);

void BM_Present(benchmark::State& state) {
  StartHeadless();
  // Nothing is drawn beforehand, so the loop times Present alone.
  for (auto _ : state) platform::Present();
  platform::Shutdown();
}
BENCHMARK(BM_Present);

}  // namespace

BENCHMARK_MAIN();
