// The window's keys through the screen reader (screen_reader_keys.h).
// Uses: SDL's X11 events, Xlib's key lookup, the accessibility module's keys, the input
// context's key queue.
// Cannot: hand keys over on Wayland: there the screen reader takes keys from the compositor.
#include "platform/linux/window/screen_reader_keys.h"

#include <SDL_syswm.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <string>

#include "platform/linux/accessibility/accessibility.h"
#include "platform/linux/accessibility/accessibility_module.h"
#include "platform/linux/input_method/ime_translation.h"
#include "platform/linux/input_method/input_context.h"
#include "platform/linux/input_method/key_queue.h"

namespace platform::backend {
namespace {

using Clock = std::chrono::steady_clock;

// The module gives up on an answer sooner; this backs it should the module itself go.
constexpr std::chrono::milliseconds kLimit{2000};

struct Waiting {
  int serial;
  input_context::Key key;
  std::string text;
  Clock::time_point sent;
};

std::deque<Waiting> waiting;
bool started = false;

void Answered(int serial, bool consumed) {
  for (auto it = waiting.begin(); it != waiting.end(); ++it) {
    if (it->serial != serial) continue;
    Waiting key = std::move(*it);
    waiting.erase(it);
    // Left by the screen reader, the key goes where it would have gone without one.
    if (consumed || !input_context::SendHeldKey(key.key, key.text, serial))
      input_context::key_queue::Answer(serial, consumed);
    return;
  }
}

}  // namespace

void StartScreenReaderKeys() {
  accessibility::SetKeyAnswerHandler(Answered);
  started = true;
}

void StopScreenReaderKeys() {
  accessibility::SetKeyAnswerHandler(nullptr);
  waiting.clear();
  started = false;
}

bool OfferKeyToScreenReader(const SDL_Event& event) {
  if (!started || !accessibility::AccessibilityServing()) return false;
  const SDL_SysWMmsg* message = event.syswm.msg;
  if (message == nullptr || message->subsystem != SDL_SYSWM_X11) return false;
  XEvent xevent = message->msg.x11.event;
  if (xevent.type != KeyPress && xevent.type != KeyRelease) return false;
  char latin1[8] = {};
  KeySym keysym = NoSymbol;
  XLookupString(&xevent.xkey, latin1, sizeof latin1, &keysym, nullptr);
  const input_context::Key key{.keysym = static_cast<unsigned>(keysym),
                               .keycode = xevent.xkey.keycode,
                               .state = xevent.xkey.state,
                               .release = xevent.type == KeyRelease,
                               .time = static_cast<unsigned>(xevent.xkey.time)};
  const std::string text = ime::KeysymToUtf8(key.keysym);
  // The registry names a key that types nothing by its keysym ("BackSpace", "KP_Up"), as
  // toolkits do: screen readers echo it by that name.
  const char* name = text.empty() ? XKeysymToString(keysym) : nullptr;
  const std::string said = name != nullptr ? name : text;
  const int serial = input_context::key_queue::Push(key.release, "");
  const accessibility::AccessibilityKey sent{.release = key.release,
                                             .keysym = key.keysym,
                                             .keycode = key.keycode,
                                             .modifiers = key.state,
                                             .time = key.time,
                                             .text = said.c_str(),
                                             .typesText = !text.empty()};
  if (accessibility::SendKeyToScreenReader(sent, serial) != 0) {
    input_context::key_queue::Withdraw(serial);
    return false;
  }
  waiting.push_back({serial, key, text, Clock::now()});
  return true;
}

bool HoldForScreenReader(const InputEvent& event) {
  return !waiting.empty() && input_context::key_queue::HoldForLastKey(event);
}

bool HoldTextForScreenReader(const InputEvent& event) {
  return !waiting.empty() && (input_context::key_queue::HoldWithLastKey(event) ||
                              input_context::key_queue::HoldBehindQueue(event));
}

bool HoldBehindScreenReaderKeys(const InputEvent& event) {
  return !waiting.empty() && input_context::key_queue::HoldBehindQueue(event);
}

void PumpScreenReaderKeys() {
  if (!started) return;
  const Clock::time_point now = Clock::now();
  while (!waiting.empty() && now - waiting.front().sent > kLimit)
    Answered(waiting.front().serial, false);
  input_context::key_queue::DispatchReady();
}

}  // namespace platform::backend

namespace platform::backend {

int ScreenReaderKeysDueInMs() {
  if (waiting.empty()) return -1;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(waiting.front().sent +
                                                                          kLimit - Clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

}  // namespace platform::backend
