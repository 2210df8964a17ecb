// The kept composition's states across the restore step (kept_composition.h).
// Uses: the C++ library only: tested on any platform.
// Cannot: talk to the input method: imm_input.cpp does what the states say.
#include "platform/win32/kept_composition.h"

#include <utility>

namespace platform::imm {

namespace {

// The restore step runs at the start of the first field pass after the activation, at most a
// frame later.
constexpr int kFramesBeforeStep = 2;

void Forget(KeptComposition* kept) {
  kept->stage = KeptComposition::kNone;
  kept->framesWaited = 0;
  kept->text.clear();
}

}  // namespace

void KeepOnDeactivation(KeptComposition* kept, bool composing, std::u16string_view text) {
  Forget(kept);
  if (!composing || text.empty()) return;
  kept->stage = KeptComposition::kKept;
  kept->text.assign(text);
}

void OnReactivation(KeptComposition* kept) {
  if (kept->stage != KeptComposition::kKept) return;
  kept->stage = KeptComposition::kAwaitingStep;
  kept->framesWaited = 0;
}

void OnCommitted(KeptComposition* kept) {
  Forget(kept);
}

void OnCancel(KeptComposition* kept) {
  if (kept->stage == KeptComposition::kAwaitingStep)
    kept->stage = KeptComposition::kCancelled;
  else
    Forget(kept);  // a new field's cancel: the composition is meant to go
}

std::u16string OnTextInput(KeptComposition* kept, bool on) {
  if (!on && kept->stage == KeptComposition::kCancelled) {
    kept->stage = KeptComposition::kSwitchedOff;
    return {};
  }
  if (on && kept->stage == KeptComposition::kSwitchedOff) {
    std::u16string text = std::move(kept->text);
    Forget(kept);
    return text;
  }
  Forget(kept);
  return {};
}

void OnFrame(KeptComposition* kept) {
  switch (kept->stage) {
    case KeptComposition::kAwaitingStep:
      if (++kept->framesWaited > kFramesBeforeStep) Forget(kept);
      break;
    case KeptComposition::kCancelled:
    case KeptComposition::kSwitchedOff:
      Forget(kept);  // the step's calls come one after the other, never across a frame
      break;
    default:
      break;
  }
}

}  // namespace platform::imm
