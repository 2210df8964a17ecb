// The headless platform as the program starts it, for the benchmarks.
#pragma once

#include "number_entry/window_hooks.h"
#include "platform/headless.h"
#include "platform/platform.h"

inline void StartHeadlessPlatform() {
  platform::headless::Reset();
  InstallNumberEntryHooks();
  platform::SetGraphicsMode(640, 480, 16, 60);
  platform::Init();
  platform::SetDrawTarget(platform::kBackBuffer);
  platform::SetFontSize(32);
}
