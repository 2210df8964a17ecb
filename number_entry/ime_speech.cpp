#include "ime_speech.h"

#include <cstdio>
#include <string>

#include "ime_composition.h"
#include "ime_overlay.h"
#include "platform/platform.h"

namespace {

struct Spoken {
  std::string mode;
  std::string composition;
  std::string candidate;
};

Spoken spoken;
// A screen reader in the process reads the input method itself: the program keeps following
// it, silently, and says only its own messages (a dropped digit, a refused number).
bool leftToScreenReader = false;

// The selected candidate and its place in the whole list, or "" where its text is not known.
std::string SelectedCandidate(const ImeComposition& ime) {
  if (!ime.hasCandidates) return "";
  const int at = ime.selectedCandidate - ime.firstCandidate;
  if (at < 0 || at >= static_cast<int>(ime.candidates.size())) return "";
  char place[32];
  // Two ints fit.
  (void)std::snprintf(place, sizeof place, " %d/%d", ime.selectedCandidate + 1, ime.candidateCount);
  return ime.candidates[static_cast<size_t>(at)] + place;
}

}  // namespace

void StartImeSpeech() {
  spoken = {};
  leftToScreenReader = platform::ScreenReaderReadsIme() == 1;
}

// What changed, in one announcement: a second one would cut the first short.
void SpeakImeChanges() {
  const ImeComposition& ime = CurrentImeComposition();
  const char* name = ImeModeName();
  Spoken now{.mode = name != nullptr ? name : "",
             .composition = ime.composing ? ime.compositionString.data() : "",
             .candidate = SelectedCandidate(ime)};
  std::string message;
  auto add = [&message](const std::string& part) {
    if (part.empty()) return;
    if (!message.empty()) message += ' ';
    message += part;
  };
  if (now.mode != spoken.mode && !now.mode.empty()) add(now.mode);
  if (now.candidate != spoken.candidate && !now.candidate.empty())
    add(now.candidate);
  else if (now.composition != spoken.composition && !now.composition.empty())
    add(now.composition);
  // A framework may hide the composition, the candidates and with them the mode for a moment
  // between two of its reports: the same shown again is not said twice.
  if (now.composition.empty()) now.composition = spoken.composition;
  if (now.mode.empty()) now.mode = spoken.mode;
  if (now.candidate.empty() && ime.composing) now.candidate = spoken.candidate;
  spoken = now;
  if (!message.empty() && !leftToScreenReader)
    platform::AnnounceAccessible(message.c_str(), message.c_str());
}
