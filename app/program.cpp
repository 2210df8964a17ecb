/*
 * Sets up the window and repeats clear, update and present until Escape is held or Pump returns
 * -1, then shuts the platform down.
 */
#include "program.h"

#include "calc_state.h"
#include "number_entry/window_hooks.h"
#include "platform/platform.h"

namespace {

constexpr char kCaption[] = "\x83g\x83L\x83k\x83\x89";  // トキヌラ

}  // namespace

int RunProgram() {
  InstallNumberEntryHooks();
  platform::SetGraphicsMode(640, 480, 16, 60);
  platform::SetCaption(kCaption);
  platform::SetWindowed(1);
  if (platform::Init() == -1) return -1;
  platform::SetDrawTarget(platform::kBackBuffer);
  platform::SetFilterMode(1);
  for (;;) {
    platform::Clear();
    UpdateFrame();
    platform::Present();
    // Tested after Present, so the last frame is still shown before the loop ends.
    if (platform::KeyHeld(platform::key::kEscape) != 0) break;
    if (platform::Pump() == -1) break;
  }
  platform::Shutdown();
  return 0;
}
