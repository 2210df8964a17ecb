// A window of the real platform that prints, as hex, every byte that reaches the typed character
// queue, a line per frame in which something arrived. Usage: queue_probe text|keys
// With "text" the input method is enabled (typed text comes as text), with "keys" it is not.
#include <cstdio>
#include <cstring>

#include "number_entry/ime_composition.h"
#include "number_entry/typed_char_queue.h"
#include "number_entry/window_hooks.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  InstallNumberEntryHooks();
  platform::SetCaption("queue probe");
  if (platform::Init() != 0) return 1;
  platform::SetDrawTarget(platform::kBackBuffer);
  SetImeEnabled(std::strcmp(argv[1], "text") == 0 ? 1 : 0);
  for (;;) {
    platform::Clear();
    platform::Present();
    if (platform::Pump() == -1) break;
    char character[3];
    bool any = false;
    while (int size = TakeTypedChar(character)) {
      for (int i = 0; i < size; ++i)
        std::printf("%s%02x", any || i ? " " : "", static_cast<unsigned char>(character[i]));
      any = true;
    }
    if (any) {
      std::printf("\n");
      std::fflush(stdout);
    }
  }
  platform::Shutdown();
  return 0;
}
