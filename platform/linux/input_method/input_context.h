// The program's own input context with the desktop's input method framework (IBus, else
// Fcitx5): keys go to it first, and what it reports (commits, the composition with its clauses,
// the candidates, the mode) reaches the program as from any input method. Keys are answered
// asynchronously: the window's events for a key wait until the framework has answered for it,
// so the pump never blocks on the framework. The context is made asynchronously too: until it
// is ready, and whenever its framework has gone away or stalled, the window serves with SDL's
// text input. A context that answers nothing past its deadline while a key waits is abandoned,
// never used again, and a fresh one is made once the framework answers.
#pragma once

#include <poll.h>

#include <string>

#include "platform/core/input_dispatch.h"

namespace platform::input_context {

struct Key {
  unsigned keysym = 0;
  unsigned keycode = 0;  // X keycode
  unsigned state = 0;    // X modifier state
  bool release = false;
  unsigned time = 0;
};

// Whether the desktop names a framework the context can use (an IBus daemon for this display,
// or Fcitx in the input method variables); nothing is loaded or connected to find out.
bool DesktopNamesFramework();
// Starts making a context with the desktop's framework; false when there is none to ask.
bool Connect();
// At the start of an entry: where no context is ready or being made, the framework is looked
// for again (it may have come back).
void Retry();
void Close();
bool Ready();  // a context is ready: keys go to it (the input method itself may be on or off)
const char* FrameworkName();

void SetFocus(bool focused);  // applied to each context once it is ready
bool Focused();               // a ready context has the focus
void Reset();  // drops the composition, and what the framework commits while dropping it
void SetCursorRect(int x, int y, int width, int height);  // in screen coordinates
// Puts the input method in a mode by name (IBus: "InputMode.Hiragana"); where supported.
void ActivateProperty(const char* name);

// text: what the key types when the framework leaves it.
void SendKey(const Key& key, const std::string& text);
// A key already waiting in the key queue under serial (the screen reader left it): it goes to
// a ready context with the focus under the same serial. False when there is none to take it.
bool SendHeldKey(const Key& key, const std::string& text, int serial);
// An event the window system made of the key last sent: held until that key is answered,
// dropped when the framework takes a press. False when no key waits for it.
bool HoldForLastKey(const InputEvent& event);
// A window event that comes while keys still wait for their answers: held to go after them, so
// that a focus change does not overtake the keys before it. False when no key waits.
bool HoldBehindPendingKeys(const InputEvent& event);
// Runs the framework's traffic that has arrived and dispatches answered keys; never blocks.
// A context that is lost (its framework went away, or it answered nothing for longer than
// the deadline while a key waited) is closed here: the program is told the composition ended, no
// candidates are shown and the input method is closed, and the keys still waiting type as without
// an input method.
void Pump();
// What a wait watches for the framework: its module's descriptors, at most capacity (how many
// are returned), and *timeoutMs lowered to the module's next timeout or the stall deadline of a
// key waiting for its answer (-1: none). Pump runs what arrived and keeps the deadline.
int WaitFds(pollfd* fds, int capacity, int* timeoutMs);

}  // namespace platform::input_context
