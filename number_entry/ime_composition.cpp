#include "ime_composition.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "field_style.h"

namespace {

int imeEnabled = 0;
int imeOpen = 0;
ImeComposition imeComposition{};

void ClearCompositionString() {
  imeComposition.compositionString[0] = 0;
}

void DropCandidates() {
  imeComposition.hasCandidates = false;
  imeComposition.candidates.clear();
  imeComposition.firstCandidate = 0;
  imeComposition.candidateCount = 0;
  imeComposition.selectedCandidate = 0;
  imeComposition.seenPages.clear();
}

// Whether two pages can be parts of one list: the same length, the same texts where they meet,
// and not the same page at two places. A framework that sends the page before its position
// (IBus with Mozc) sends one page at a wrong place first: it fits no list, and the page at its
// right place joins the list seen before it again.
bool SameList(const ImeComposition::SeenPage& a, const ImeComposition::SeenPage& b) {
  if (a.total != b.total || (a.texts == b.texts && a.first != b.first)) return false;
  const int from = std::max(a.first, b.first);
  const int to = std::min(a.first + static_cast<int>(a.texts.size()),
                          b.first + static_cast<int>(b.texts.size()));
  for (int index = from; index < to; ++index) {
    if (a.texts[static_cast<size_t>(index - a.first)] !=
        b.texts[static_cast<size_t>(index - b.first)])
      return false;
  }
  return true;
}

// The list a page belongs to: the latest one that all of whose pages it fits, else a new one.
int ListOf(const ImeComposition::SeenPage& page) {
  std::vector<ImeComposition::SeenPage>& seen = imeComposition.seenPages;
  int newest = 0;
  for (const auto& other : seen) newest = std::max(newest, other.list + 1);
  for (auto latest = seen.rbegin(); latest != seen.rend(); ++latest) {
    bool fits = std::all_of(seen.begin(), seen.end(), [&](const ImeComposition::SeenPage& other) {
      return other.list != latest->list || SameList(other, page);
    });
    if (fits) return latest->list;
  }
  return newest;
}

void TakeCandidates(const platform::ImeEvent& event) {
  constexpr size_t kMostPages = 64;  // a bound on what is kept, whatever the framework sends
  ImeComposition::SeenPage page{
      .first = std::max(0, event.firstCandidate),
      .total = 0,
      .texts = {event.candidates, event.candidates + event.candidateCount},
      .list = 0};
  page.total = std::max(event.totalCandidates, page.first + event.candidateCount);
  page.list = ListOf(page);
  std::vector<ImeComposition::SeenPage>& seen = imeComposition.seenPages;
  if (seen.size() >= kMostPages) seen.erase(seen.begin());
  seen.push_back(page);
  // The known texts: the unbroken run of rows of the page's list that holds the page.
  std::map<int, const std::string*> rows;
  for (const auto& other : seen) {
    if (other.list != page.list) continue;
    for (size_t i = 0; i < other.texts.size(); ++i)
      rows[other.first + static_cast<int>(i)] = &other.texts[i];
  }
  int from = page.first;
  while (from > 0 && rows.count(from - 1)) --from;
  int to = page.first + event.candidateCount;
  while (rows.count(to)) ++to;
  imeComposition.candidates.clear();
  for (int index = from; index < to; ++index) imeComposition.candidates.push_back(*rows[index]);
  imeComposition.firstCandidate = from;
  imeComposition.candidateCount = page.total;
  imeComposition.selectedCandidate = std::clamp(event.selectedCandidate, 0, page.total - 1);
  imeComposition.hasCandidates = true;
}

// Copies text into a fixed buffer, cut at a whole character.
void CopyWholeCharacters(const char* text, std::array<char, 1024>* to) {
  const int room = static_cast<int>(to->size()) - 1;
  int length = 0;
  for (int size = 0; (size = platform::CharLength(text + length, room + 1 - length)) > 0 &&
                     length + size <= room;)
    length += size;
  std::memcpy(to->data(), text, static_cast<size_t>(length));
  (*to)[static_cast<size_t>(length)] = 0;
}

// The number of characters that cover the first byteCount bytes.
int CharactersCovering(const char* text, int byteCount) {
  int characters = 0;
  for (int offset = 0, size = 0;
       offset < byteCount && (size = platform::CharLength(text + offset, 2)) > 0; offset += size)
    ++characters;
  return characters;
}

}  // namespace

int ImeEnabled() {
  return imeEnabled;
}

int ImeOpen() {
  return imeOpen;
}

const ImeComposition& CurrentImeComposition() {
  return imeComposition;
}

void ResetImeState() {
  imeEnabled = 0;
  imeOpen = 0;
  imeComposition = ImeComposition{};
}

int SetImeEnabled(int flag) {
  flag = flag != 0;
  if (flag == imeEnabled) return 0;
  platform::SetImeAvailable(flag);
  imeEnabled = flag;
  if (!flag) {
    DropCandidates();
    ClearCompositionString();
    imeComposition.composing = 0;
    imeComposition.restorePending = 0;
    imeOpen = 0;  // with the input method off no composition can be under way
  }
  return 0;
}

int CancelImeComposition() {
  if (!platform::IsWindowOpen() || !imeEnabled || !imeOpen) return 0;
  ClearCompositionString();
  platform::ClearImeComposition();
  return 0;
}

void RunImeRestoreStep() {
  if (!imeComposition.restorePending) return;
  imeComposition.restorePending = 0;
  if (!platform::IsWindowOpen()) return;
  // The input method kept or committed its composition while the window was inactive: start
  // it afresh, so that the mirror and the input method agree again. Cancelling ends the
  // composition in the mirror too.
  ClearCompositionString();
  platform::ClearImeComposition();
  platform::SetImeAvailable(0);
  platform::SetImeAvailable(1);
  DropCandidates();
  imeComposition.composing = 0;
  imeOpen = 0;
}

void OnImeMessage(const platform::ImeEvent& event) {
  ResetCursorBlink();
  switch (event.kind) {
    case platform::ImeEvent::kStartComposition:
      imeComposition.compositionCursor = 0;
      imeComposition.composing = 1;
      imeOpen = 1;
      break;
    case platform::ImeEvent::kEndComposition:
      ClearCompositionString();
      DropCandidates();
      imeComposition.composing = 0;
      imeOpen = 0;
      break;
    case platform::ImeEvent::kComposition: {
      CopyWholeCharacters(event.text, &imeComposition.compositionString);
      const char* text = imeComposition.compositionString.data();
      imeComposition.compositionCursor = CharactersCovering(text, event.cursorBytes);
      imeComposition.clauseCount = std::min(event.clauseCount, 1024);
      std::copy_n(event.clauses, imeComposition.clauseCount, imeComposition.clauses.begin());
      imeComposition.attributeCount = std::min(event.attributeCount, 1024);
      std::copy_n(event.attributes, imeComposition.attributeCount,
                  imeComposition.attributes.begin());
      break;
    }
    case platform::ImeEvent::kCandidates:
      if (event.candidateCount > 0)
        TakeCandidates(event);
      else
        DropCandidates();
      break;
    case platform::ImeEvent::kOpenStatus:
      imeOpen = event.open != 0;
      break;
  }
}

void OnWindowActivated() {
  if (imeEnabled && imeOpen) imeComposition.restorePending = 1;
}
