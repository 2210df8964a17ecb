#include "platform/linux/input_method/sdl_input_context.h"

#include <SDL_syswm.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/font.h"
#include "platform/core/log.h"
#include "platform/linux/system/environment.h"
#include "platform/linux/input_method/ibus_address.h"
#include "platform/linux/input_method/ime_translation.h"
#include "platform/linux/input_method/input_context.h"
#include "platform/linux/modules/session_bus.h"
#include "platform/linux/keys/sdl_key_feed.h"

namespace platform::backend {
namespace {

SDL_Window* contextWindow = nullptr;
bool keysFromSdl = false;   // no X key events (Wayland): the context's keys come from SDL's
bool usingContext = false;  // keys go to a ready context; SDL's text input is off
bool textInput = false;
bool windowFocused = true;

// Variables set for SDL's start only, with what they held before. They are written before any
// thread of the program runs (before the font loader starts) and put back once the font loader
// has ended and before the modules' GLib threads start: glibc may move the environment while it
// is written, under a getenv on another thread.
struct Override {
  const char* name;
  bool had = false;
  std::string value;
};
std::vector<Override> overrides;

void SetForStart(const char* name, const char* value) {
  const char* old = std::getenv(name);
  overrides.push_back({name, old != nullptr, old != nullptr ? old : ""});
  environment::Set(name, value);
}

void RestoreAfterStart() {
  FinishLoadingDefaultFontFace();  // its thread reads the environment
  for (const Override& saved : overrides) {
    if (saved.had)
      environment::Set(saved.name, saved.value.c_str());
    else
      environment::Unset(saved.name);
  }
  overrides.clear();
}

// SDL's IBus client reads IBUS_ADDRESS as the name of the address file: one that cannot be
// read keeps it from connecting at all.
void KeepSdlFromIbus() {
  SetForStart("IBUS_ADDRESS", "/nonexistent/tokinura");
}

// Whether SDL's own input method support would talk to IBus (it does unless told Fcitx).
bool SdlWouldUseIbus() {
  const char* module = std::getenv("SDL_IM_MODULE");
  const char* modifiers = std::getenv("XMODIFIERS");
  if (module != nullptr) return std::strcmp(module, "fcitx") != 0;
  return modifiers == nullptr || std::strstr(modifiers, "@im=fcitx") == nullptr;
}

void UpdateFocus() {
  input_context::SetFocus(textInput && windowFocused);
}

void SetSdlTextInput(bool on) {
  if (on)
    SDL_StartTextInput();
  else
    SDL_StopTextInput();
}

}  // namespace

void PrepareInputContext() {
  // SDL's D-Bus client connects at SDL's start; where the session has no bus, it would launch
  // one that outlives the program. It gets an address it cannot use instead.
  if (SessionBusAddress().empty()) SetForStart("DBUS_SESSION_BUS_ADDRESS", "disabled:");
  const char* choice = std::getenv("TOKINURA_IM");
  if (choice != nullptr && std::strcmp(choice, "sdl") == 0) {
    // SDL's own IBus client would wait in SDL_Init for a daemon that does not answer.
    std::string address = SdlWouldUseIbus() ? ibus_address::Find() : "";
    if (!address.empty() && !ibus_address::Answers(address, 500)) {
      LogUtf8("input method: the IBus daemon does not answer; SDL's text input goes without it");
      KeepSdlFromIbus();
    }
    return;
  }
  if (!input_context::DesktopNamesFramework()) return;
  // SDL's own input method support stays off: its clients connect at SDL's start and wait for
  // a daemon that does not answer; its Fcitx client would start a second Fcitx5 through D-Bus
  // activation when the first has gone; and its X input method would take the input method's
  // focus from the context.
  SetForStart("XMODIFIERS", "@im=none");
  SetForStart("SDL_IM_MODULE", "none");
  KeepSdlFromIbus();
}

void StartInputContext(SDL_Window* window) {
  RestoreAfterStart();
  const char* choice = std::getenv("TOKINURA_IM");
  bool onX11 = std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0;
  bool onWayland = std::strcmp(SDL_GetCurrentVideoDriver(), "wayland") == 0;
  if ((choice != nullptr && std::strcmp(choice, "sdl") == 0) || (!onX11 && !onWayland) ||
      (onX11 && std::getenv("DISPLAY") == nullptr))
    return;
  contextWindow = window;
  keysFromSdl = onWayland;
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  windowFocused = (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) != 0;
  // SDL's text input serves until a context is ready.
  textInput = SDL_IsTextInputActive() == SDL_TRUE;
  input_context::Connect();
}

void StopInputContext() {
  RestoreAfterStart();  // when the start failed before the window was made
  if (contextWindow == nullptr) return;
  input_context::Close();
  contextWindow = nullptr;
  usingContext = false;
}

void RouteSystemEvent(const SDL_Event& event) {
  if (contextWindow == nullptr || !input_context::Focused()) return;
  const SDL_SysWMmsg* message = event.syswm.msg;
  if (message == nullptr || message->subsystem != SDL_SYSWM_X11) return;
  XEvent xevent = message->msg.x11.event;
  if (xevent.type != KeyPress && xevent.type != KeyRelease) return;
  char latin1[8] = {};
  KeySym keysym = NoSymbol;
  XLookupString(&xevent.xkey, latin1, sizeof latin1, &keysym, nullptr);
  input_context::Key key{.keysym = static_cast<unsigned>(keysym),
                         .keycode = xevent.xkey.keycode,
                         .state = xevent.xkey.state,
                         .release = xevent.type == KeyRelease,
                         .time = static_cast<unsigned>(xevent.xkey.time)};
  input_context::SendKey(key, ime::KeysymToUtf8(key.keysym));
}

void RouteSdlKey(const SDL_KeyboardEvent& event) {
  if (contextWindow == nullptr || !keysFromSdl || !input_context::Focused()) return;
  input_context::Key key;
  if (KeyFromSdlEvent(event, &key)) input_context::SendKey(key, ime::KeysymToUtf8(key.keysym));
}

// A key that the context was not sent (one without an evdev code) still goes after the keys
// before it.
bool HoldForInputContext(const InputEvent& event) {
  return contextWindow != nullptr && (input_context::HoldForLastKey(event) ||
                                      (keysFromSdl && input_context::HoldBehindPendingKeys(event)));
}

bool HoldBehindInputContextKeys(const InputEvent& event) {
  return contextWindow != nullptr && input_context::HoldBehindPendingKeys(event);
}

// A context that becomes ready takes the keys from SDL's text input; one that is lost leaves
// them to it again.
void PumpInputContext() {
  if (contextWindow == nullptr) return;
  input_context::Pump();
  bool ready = input_context::Ready();
  if (ready == usingContext) return;
  usingContext = ready;
  if (textInput) SetSdlTextInput(!ready);
}

int InputContextWaitFds(pollfd* fds, int capacity, int* timeoutMs) {
  if (contextWindow == nullptr) return 0;
  return input_context::WaitFds(fds, capacity, timeoutMs);
}

bool SdlInputMethodInUse() {
  return contextWindow == nullptr && SDL_IsTextInputActive() == SDL_TRUE;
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
  if (!usingContext) SetSdlTextInput(on);
  // A framework that went away may be back for this entry.
  if (on) input_context::Retry();
  return true;
}

bool ResetInputContext() {
  if (!usingContext) return false;
  input_context::Reset();
  return true;
}

void SetInputContextRect(int x, int y, int width, int height) {
  if (contextWindow == nullptr) return;
  int windowX = 0, windowY = 0;
  SDL_GetWindowPosition(contextWindow, &windowX, &windowY);
  input_context::SetCursorRect(windowX + x, windowY + y, width, height);
}

}  // namespace platform::backend
