// What IBus and Fcitx5 report of a composition, its candidates and the input mode, turned into
// the terms of the program's mirror: code page 932 text, byte offsets, candidate indices in the
// whole list, Windows conversion mode bits. Plain data in and out, so that it runs without a
// daemon.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace platform::ime {

struct Composition {
  std::string text;  // code page 932
  int cursorBytes = 0;
  std::vector<int> clauses;               // byte offsets where clauses begin, then the length
  std::vector<unsigned char> attributes;  // one per byte, 1 in the clause being converted
  ImeEvent Event() const;                 // points into this composition
};

// IBus: attribute ranges count characters. Ranges and cursors are kept within the text; a
// reversed range marks nothing.
struct IbusAttribute {
  unsigned type = 0;
  unsigned value = 0;
  unsigned start = 0;
  unsigned end = 0;
};
constexpr unsigned kIbusUnderline = 1;
constexpr unsigned kIbusBackground = 3;
constexpr unsigned kIbusUnderlineDouble = 2;
Composition FromIbusPreedit(std::string_view utf8, const std::vector<IbusAttribute>& attributes,
                            int cursorCharacters);

// Fcitx5: one segment per clause; the cursor counts UTF-8 bytes, -1 for none.
struct FcitxSegment {
  std::string text;
  int format = 0;
};
constexpr int kFcitxUnderline = 8;
constexpr int kFcitxHighLight = 16;
Composition FromFcitxPreedit(const std::vector<FcitxSegment>& segments, int cursorUtf8Bytes);

// The candidates the input method shows: texts[0] is candidate number first of total.
// No texts: no list is shown.
struct CandidatePage {
  std::vector<std::string> texts;  // code page 932
  int first = 0;
  int total = 0;
  int selected = 0;
  ImeEvent Event(std::vector<const char*>* pointers) const;
};

// "2/38", "( 2 / 24 )": the selected candidate's number (from 1) and the list's length.
bool ParsePagePosition(std::string_view text, int* position, int* total);

// A lookup table: the whole list or only the current page, with the cursor in what was sent
// (past its end: on the last; below 0: no list). Each character code page 932 cannot hold shows
// as "?", in candidates as in compositions. A table whose cursor is hidden offers suggestions
// while typing, not a choice in conversion.
CandidatePage FromIbusLookupTable(const std::vector<std::string>& utf8Candidates, int cursor,
                                  bool cursorVisible, std::string_view auxiliaryText);
// The client-side panel: the current page, the cursor on it, the upper aux text. Mozc marks no
// cursor (-1) and tells the position in the aux text ("[2/14]"): the page then starts at a
// multiple of the longest page seen so far (pageSize). Comments after a candidate ("にほんごです
// [ひらがな]") are not part of it.
CandidatePage FromFcitxPanel(const std::vector<std::string>& utf8Candidates, int cursor,
                             std::string_view auxiliaryText, int pageSize);
// A candidate without the bracketed comment at its end.
std::string_view WithoutComment(std::string_view candidate);

struct InputMode {
  bool known = false;
  bool open = false;
  int conversionMode = -1;  // Windows IME_CMODE bits while open
};
// IBus's InputMode property ("InputMode", by its symbol) or one of its items ("InputMode.Katakana",
// when checked).
InputMode FromIbusProperty(std::string_view key, std::string_view symbol);
// Fcitx5's current input method: a keyboard layout means the input method is off.
bool FcitxInputMethodIsOn(std::string_view uniqueName);

// The character a key types when the input method leaves it (X keysym), UTF-8; empty for none.
std::string KeysymToUtf8(unsigned keysym);

}  // namespace platform::ime
