// A window of the real platform with the input method enabled and no field: prints what the
// composition mirror holds whenever it changes, and the bytes that reach the typed character
// queue, and draws the composition overlay at (100, 100). Ends when the window is closed.
// With an argument, puts the input method of the program's own input context in that mode
// ("InputMode.Hiragana") once the context has the focus, and prints "mode set".
#include <cstdio>
#include <string>

#include "number_entry/ime_composition.h"
#include "number_entry/ime_overlay.h"
#include "number_entry/typed_char_queue.h"
#include "number_entry/window_hooks.h"
#include "platform/linux/input_method/input_context.h"
#include "platform/platform.h"

namespace {

std::string Hex(const std::string& bytes) {
  std::string out;
  char buffer[4];
  for (unsigned char byte : bytes) {
    std::snprintf(buffer, sizeof buffer, "%s%02x", out.empty() ? "" : " ", byte);
    out += buffer;
  }
  return out;
}

std::string MirrorLine() {
  std::string line = "composition [";
  line += Hex(CurrentImeComposition().compositionString.data());
  line += "] cursor ";
  line += std::to_string(CurrentImeComposition().compositionCursor);
  line += " clauses";
  for (int i = 0; i < CurrentImeComposition().clauseCount; ++i) {
    line += ' ';
    line += std::to_string(CurrentImeComposition().clauses[static_cast<size_t>(i)]);
  }
  line += " converting";
  for (int i = 0; i < CurrentImeComposition().attributeCount; ++i) {
    if (CurrentImeComposition().attributes[static_cast<size_t>(i)] != 1) continue;
    line += ' ';
    line += std::to_string(i);
  }
  line += " open ";
  line += std::to_string(ImeOpen());
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  const char* mode = argc > 1 ? argv[1] : nullptr;
  InstallNumberEntryHooks();
  platform::SetCaption("ime probe");
  if (platform::Init() != 0) return 1;
  platform::SetDrawTarget(platform::kBackBuffer);
  platform::SetFontSize(32);
  SetImeEnabled(1);
  std::string shown;
  for (;;) {
    platform::SetBackgroundColor(80, 80, 80);
    platform::Clear();
    platform::SetImeCursorRect(100, 100, 2, 32);
    DrawImeComposition(100, 100, 5);
    DrawImeModeName(640, 480);
    platform::Present();
    if (platform::Pump() == -1) break;
    if (mode != nullptr && platform::input_context::Focused()) {
      platform::input_context::ActivateProperty(mode);
      std::printf("mode set\n");
      mode = nullptr;
    }
    std::string line = MirrorLine();
    if (line != shown) {
      std::printf("%s\n", line.c_str());
      shown = line;
    }
    std::string typed;
    char character[3];
    while (int size = TakeTypedChar(character)) typed.append(character, static_cast<size_t>(size));
    if (!typed.empty()) std::printf("queue %s\n", Hex(typed).c_str());
    std::fflush(stdout);
  }
  platform::Shutdown();
  return 0;
}
