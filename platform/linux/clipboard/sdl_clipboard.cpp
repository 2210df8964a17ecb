// The window's clipboard as UTF-8: read from the X server without waiting where the window is
// on X, else through SDL; given through SDL.
// Uses: SDL2's clipboard, x11_clipboard.cpp on X.
// Cannot: read only the start of the clipboard's text through SDL: SDL hands over all of it.
#include <SDL.h>

#include <cstring>
#include <string>
#include <string_view>

#include "platform/core/backend.h"
#include "platform/core/input_dispatch.h"
#include "platform/core/text_encoding.h"
#include "platform/linux/clipboard/x11_clipboard.h"
#include "platform/linux/window/sdl_window.h"

namespace platform::backend {
namespace {

// Hands SDL's clipboard text on in pieces until no more is wanted. SDL waits for the owner
// itself: used only where there is no X display.
void ReadThroughSdl(int serial) {
  std::string text;
  if (!GetClipboardUtf8(&text, std::string::npos)) text.clear();
  DispatchWholeClipboardText(serial, text);
}

}  // namespace

void ReadClipboardUtf8(int serial) {
  bool onX11 = VideoStarted() && std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0;
  if (!onX11 || !x11::StartClipboardRead(serial, Millis())) ReadThroughSdl(serial);
}

void CancelClipboardRead() {
  x11::CancelClipboardRead();
}

void PumpClipboard(bool readShare) {
  x11::PumpClipboard(Millis(), readShare);
}

int ClipboardWaitFd(int* timeoutMs, bool readsNow) {
  return x11::ClipboardWaitFd(Millis(), timeoutMs, readsNow);
}

void CloseClipboard() {
  x11::CloseClipboardConnection();
}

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
