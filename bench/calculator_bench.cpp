// The calculator's frame: one idle frame drawn into the headless back buffer, and one present.
#include <benchmark/benchmark.h>

#include "app/calc_state.h"
#include "bench_platform.h"
#include "platform/headless.h"
#include "platform/platform.h"

namespace {

void BM_IdleFrame(benchmark::State& state) {
  StartHeadlessPlatform();
  calcState = {};
  calcState.totalPlayers = 1234567;
  calcState.teamCount = 12;
  calcState.leftPlayers = 4321;
  for (auto _ : state) {
    platform::Clear();
    UpdateFrame();
    benchmark::DoNotOptimize(platform::headless::BackPixel(300, 50));
  }
  platform::Shutdown();
}
BENCHMARK(BM_IdleFrame);

void BM_Present(benchmark::State& state) {
  StartHeadlessPlatform();
  for (auto _ : state) platform::Present();
  platform::Shutdown();
}
BENCHMARK(BM_Present);

}  // namespace
