/*
 * Feeds the X11 window's raw key events to the input context and tells it about focus and the
 * cursor's place. PrepareInputContext must run before SDL starts video and StartInputContext once
 * the window exists. From then on a non-null contextWindow means the context is in use; without it
 * the calls do nothing or return false, and the caller turns to SDL's own text input.
 */
#include "platform/linux/sdl_input_context.h"

#include <SDL_syswm.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/linux/ime_translation.h"
#include "platform/linux/input_context.h"

namespace platform::backend {
namespace {

SDL_Window* contextWindow = nullptr;
bool prepared = false;
bool hadModifiers = false;
std::string savedModifiers;
bool textInput = false;
bool windowFocused = true;

// Both conditions are kept apart, so a window that loses focus and regains it gets the context's
// focus back without text input being asked for again.
void UpdateFocus() {
  input_context::SetFocus(textInput && windowFocused);
}

}  // namespace

void PrepareInputContext() {
  // TOKINURA_IM=sdl keeps SDL's own input method handling; without X there are no X key events.
  const char* choice = std::getenv("TOKINURA_IM");
  if (choice != nullptr && std::strcmp(choice, "sdl") == 0) return;
  if (std::getenv("DISPLAY") == nullptr || !input_context::Open()) return;
  // SDL's X input method would take the input method's focus from the context: give it none.
  const char* modifiers = std::getenv("XMODIFIERS");
  // Copied, because the setenv below may invalidate the pointer getenv returned.
  if (modifiers != nullptr) savedModifiers = modifiers;
  hadModifiers = modifiers != nullptr;
  setenv("XMODIFIERS", "@im=none", 1);
  prepared = true;
}

void StartInputContext(SDL_Window* window) {
  if (!prepared) return;
  prepared = false;
  // SDL has started video by now, so the environment gets its old value back; a variable that was
  // absent is removed, not left empty.
  if (hadModifiers)
    setenv("XMODIFIERS", savedModifiers.c_str(), 1);
  else
    unsetenv("XMODIFIERS");
  // DISPLAY can be set while SDL runs on Wayland, so the driver really chosen decides.
  if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") != 0) {
    input_context::Close();
    return;
  }
  contextWindow = window;
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  // SDL starts its text input with the video; the context takes its place.
  SDL_StopTextInput();
  textInput = false;
  // Read from the window, since InputContextWindowFocus ignores changes while contextWindow is
  // null.
  windowFocused = (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

void StopInputContext() {
  if (contextWindow == nullptr) return;
  input_context::Close();
  contextWindow = nullptr;
}

void RouteSystemEvent(const SDL_Event& event) {
  if (contextWindow == nullptr || !input_context::Focused()) return;
  const SDL_SysWMmsg* message = event.syswm.msg;
  if (message == nullptr || message->subsystem != SDL_SYSWM_X11) return;
  XEvent xevent = message->msg.x11.event;
  if (xevent.type != KeyPress && xevent.type != KeyRelease) return;
  char latin1[8] = {};
  KeySym keysym = NoSymbol;
  // Applies the modifiers in the event's state: the A key with Shift gives the keysym for "A", not
  // "a".
  XLookupString(&xevent.xkey, latin1, sizeof latin1, &keysym, nullptr);
  input_context::Key key{.keysym = static_cast<unsigned>(keysym),
                         .keycode = xevent.xkey.keycode,
                         .state = xevent.xkey.state,
                         .release = xevent.type == KeyRelease,
                         .time = static_cast<unsigned>(xevent.xkey.time)};
  input_context::SendKey(key, ime::KeysymToUtf8(key.keysym));
}

// True means the context keeps the event and the caller must not dispatch it now.
bool HoldForInputContext(const InputEvent& event) {
  return contextWindow != nullptr && input_context::HoldForLastKey(event);
}

bool HoldBehindInputContextKeys(const InputEvent& event) {
  return contextWindow != nullptr && input_context::HoldBehindPendingKeys(event);
}

// A framework that went away leaves the window to SDL's own text input, as if there had been
// none from the start.
void PumpInputContext() {
  if (contextWindow == nullptr) return;
  input_context::Pump();
  if (input_context::IsOpen()) return;
  // Cleared first, so that later calls go to SDL; textInput still holds the last request and
  // decides whether SDL's text input starts.
  contextWindow = nullptr;
  SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
  if (textInput) SDL_StartTextInput();
}

void InputContextWindowFocus(bool focused) {
  if (contextWindow == nullptr) return;
  windowFocused = focused;
  UpdateFocus();
}

bool SetInputContextTextInput(bool on) {
  if (contextWindow == nullptr) return false;
  textInput = on;
  UpdateFocus();
  return true;
}

bool ResetInputContext() {
  if (contextWindow == nullptr) return false;
  input_context::Reset();
  return true;
}

void SetInputContextRect(int x, int y, int width, int height) {
  if (contextWindow == nullptr) return;
  int windowX = 0, windowY = 0;
  SDL_GetWindowPosition(contextWindow, &windowX, &windowY);
  // The context gets desktop coordinates: a window at (100, 50) and a rectangle at (20, 30) give
  // (120, 80).
  input_context::SetCursorRect(windowX + x, windowY + y, width, height);
}

}  // namespace platform::backend
