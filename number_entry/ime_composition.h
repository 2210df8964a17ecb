// The number entry's mirror of the input method: whether it is enabled for the window and
// open, its composition and its candidates, as the platform reports them. The overlay that
// draws them is ime_overlay.h.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/platform.h"

struct ImeComposition {
  std::array<char, 1024> compositionString;  // 0-terminated, code page 932
  int compositionCursor;                     // in characters
  std::array<int, 1024> clauses;             // byte offsets where the clauses begin, then the end
  int clauseCount;
  std::array<unsigned char, 1024> attributes;  // one per byte; 1 marks the clause being converted
  int attributeCount;
  bool hasCandidates;
  std::vector<std::string> candidates;  // the texts known, from firstCandidate on
  int firstCandidate;                   // index in the whole list of candidates[0]
  int candidateCount;                   // the whole list, known texts or not
  int selectedCandidate;                // index in the whole list
  // The pages sent during this conversion, oldest first, each with the list it belongs to:
  // input methods that send one page at a time fill candidates with every row sent so far.
  struct SeenPage {
    int first;
    int total;
    std::vector<std::string> texts;
    int list;
  };
  std::vector<SeenPage> seenPages;
  int composing;
  int restorePending;
};

// Read anywhere; changed only by the functions below.
int ImeEnabled();
int ImeOpen();
const ImeComposition& CurrentImeComposition();

void ResetImeState();
int SetImeEnabled(int flag);
// Drops a composition under way, in the mirror and in the input method.
int CancelImeComposition();
// Run by the field's edit step at the start of every pass.
void RunImeRestoreStep();
// What the platform reports of the input method, and the window's activation.
void OnImeMessage(const platform::ImeEvent& event);
void OnWindowActivated();
