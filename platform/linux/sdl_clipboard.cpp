// The window's clipboard through SDL, as UTF-8.
#include <SDL.h>

#include <string>
#include <string_view>

#include "platform/core/backend.h"
#include "platform/core/text_encoding.h"
#include "platform/linux/sdl_window.h"

namespace platform::backend {

// SDL fetches the whole text; only the start that was asked for is kept.
bool GetClipboardUtf8(std::string* text, size_t limit) {
  if (!VideoStarted() || !SDL_HasClipboardText()) return false;
  char* utf8 = SDL_GetClipboardText();
  if (utf8 == nullptr) return false;
  std::string_view whole(utf8);
  text->assign(whole.substr(0, Utf8PrefixLength(whole, limit)));
  SDL_free(utf8);
  return true;
}

bool SetClipboardUtf8(const std::string& text) {
  return VideoStarted() && SDL_SetClipboardText(text.c_str()) == 0;
}

}  // namespace platform::backend
