// A composition under way when the window goes to the background is kept, and given back to the
// input method by the restore step after the window is active again: the step cancels the
// composition and switches the input method off and on, one call after the other within a
// frame, and the kept text is then set again (ImmSetCompositionStringW with SCS_SETSTR). The
// backend sees the step only as that run of its calls. No Windows header, so that this is
// tested on any platform.
#pragma once

#include <string>
#include <string_view>

namespace platform::imm {

struct KeptComposition {
  enum Stage {
    kNone,
    kKept,          // the window is in the background with a composition kept
    kAwaitingStep,  // active again: the restore step comes within a frame or two
    kCancelled,     // the step cancelled the composition
    kSwitchedOff,   // ... and switched the input method off
  };
  Stage stage = kNone;
  int framesWaited = 0;
  std::u16string text;
};

// The window went to the background; text is the composition under way, if composing.
void KeepOnDeactivation(KeptComposition* kept, bool composing, std::u16string_view text);
// The window is active again.
void OnReactivation(KeptComposition* kept);
// The input method committed text: what was kept has gone to the program as typed text. (A
// composition it starts of its own accord, such as the kept one shown again on the return, is
// no reason to forget: the step cancels it and gives back the same text.)
void OnCommitted(KeptComposition* kept);
// The backend cancels the composition (ClearComposition).
void OnCancel(KeptComposition* kept);
// The backend switches the input method for the window on or off (SetTextInput). Returns the
// text to give back when this completes the restore step, else an empty text.
std::u16string OnTextInput(KeptComposition* kept, bool on);
// A frame was presented.
void OnFrame(KeptComposition* kept);

}  // namespace platform::imm
