// The input method: whether it is enabled for the window and open, the mirror of its
// composition, and the overlay that draws the composition and its candidates at a field's
// cursor.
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

extern int imeEnabled;
extern int imeOpen;
extern ImeComposition imeComposition;

void ResetImeState();
int SetImeEnabled(int flag);
int CancelImeComposition();
// Run by the field's edit step at the start of every pass.
void RunImeRestoreStep();
// What the platform reports of the input method, and the window's activation.
void OnImeMessage(const platform::ImeEvent& event);
void OnWindowActivated();

int DrawImeComposition(int x, int y, int pageSize);
int DrawImeModeName(int x, int y);
