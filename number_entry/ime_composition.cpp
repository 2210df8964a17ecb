#include "ime_composition.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "field_style.h"

int imeEnabled = 0;
int imeOpen = 0;
ImeComposition imeComposition{};

namespace {

// Mode names, Shift-JIS.
constexpr char kFullKatakana[] = "\x91S\x8ap\x83J\x83^\x83J\x83i";     // 全角カタカナ
constexpr char kHalfKatakana[] = "\x94\xbc\x8ap\x83J\x83^\x83J\x83i";  // 半角カタカナ
constexpr char kFullHiragana[] = "\x91S\x8ap\x82\xd0\x82\xe7\x82\xaa\x82\xc8";  // 全角ひらがな
constexpr char kFullAlphanumeric[] = "\x91S\x8ap\x89p\x90\x94";                 // 全角英数
constexpr char kHalfAlphanumeric[] = "\x94\xbc\x8ap\x89p\x90\x94";              // 半角英数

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

int CompositionLength() {
  return static_cast<int>(std::strlen(imeComposition.compositionString.data()));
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

// The text is whole characters, copied by CopyWholeCharacters.
int CharacterSize(const char* text, int offset) {
  return platform::CharLength(text + offset, 2);
}

// The number of characters that cover the first byteCount bytes.
int CharactersCovering(const char* text, int byteCount) {
  int characters = 0;
  for (int offset = 0, size = 0; offset < byteCount && (size = CharacterSize(text, offset)) > 0;
       offset += size)
    ++characters;
  return characters;
}

// The bytes taken by the first characterCount characters.
int BytesOfCharacters(const char* text, int characterCount) {
  int offset = 0;
  for (int i = 0, size = 0; i < characterCount && (size = CharacterSize(text, offset)) > 0; ++i)
    offset += size;
  return offset;
}

void DrawCandidateBox(int y, int cursorX, int pageSize) {
  const int fs = FieldFontSize();
  const int a = fs / 3;
  const int b = fs / 2;
  const int count = imeComposition.candidateCount;
  const int selected = imeComposition.selectedCandidate;
  const int pageStart = selected / pageSize * pageSize;
  // The rows of the page whose texts the input method gave (some give only their own page).
  const int firstKnown = imeComposition.firstCandidate;
  const int endKnown = firstKnown + static_cast<int>(imeComposition.candidates.size());
  const int firstRow = std::max(pageStart, firstKnown);
  const int endRow = std::min({pageStart + pageSize, count, endKnown});
  const int rows = std::max(0, endRow - firstRow);
  std::vector<std::string> lines;
  int widest = 0;
  char buffer[2048];
  for (int index = firstRow; index < endRow; ++index) {
    std::snprintf(buffer, sizeof buffer, "%d:%s", index - pageStart + 1,
                  imeComposition.candidates[static_cast<size_t>(index - firstKnown)].c_str());
    lines.emplace_back(buffer);
    widest = std::max(widest, platform::TextWidth(buffer, static_cast<int>(lines.back().size())));
  }
  char counter[32];
  std::snprintf(counter, sizeof counter, "%d/%d", selected + 1, count);
  int counterWidth = platform::TextWidth(counter, static_cast<int>(std::strlen(counter)));
  widest = std::max(widest, counterWidth);

  DrawArea area = CurrentDrawArea();
  int left = cursorX;
  int top = y + fs + b;
  int bottom = top + fs * (rows + 1) + 2 * a;
  int right = left + widest + 2 * a;
  if (bottom > area.bottom) {
    int aboveTop = y - 2 * a - fs * (rows + 1) - b;
    int shift = aboveTop < area.top ? bottom - area.bottom : fs * (rows + 2) + 2 * a + 2 * b;
    top -= shift;
    bottom -= shift;
  }
  if (right > area.right) {
    left -= right - area.right;
    right = area.right;
  }
  DrawWrappedBox(left, top, right, bottom, fieldStyle.candidateBackColor);
  platform::DrawBox(left, top, right, bottom, fieldStyle.candidateFrameColor, 0);
  for (int row = 0; row < rows; ++row) {
    bool isSelected = firstRow + row == selected;
    DrawWrappedText(left + a, top + a + fs * row, lines[static_cast<size_t>(row)].c_str(),
                    static_cast<int>(lines[static_cast<size_t>(row)].size()),
                    isSelected ? fieldStyle.convertingColor : fieldStyle.textColor,
                    isSelected ? fieldStyle.selectedCandidateEdgeColor : fieldStyle.textEdgeColor);
  }
  DrawWrappedText(left + a + widest - counterWidth, top + a + fs * rows, counter,
                  static_cast<int>(std::strlen(counter)), fieldStyle.textColor,
                  fieldStyle.textEdgeColor);
  // So that the input method's paging keys move by the pages drawn here.
  platform::SetImeCandidatePage(pageSize, pageStart);
}

}  // namespace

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
  platform::CancelImeComposition();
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
  platform::CancelImeComposition();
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

int DrawImeComposition(int x, int y, int pageSize) {
  if (!imeEnabled || !imeOpen) return -1;
  const char* text = imeComposition.compositionString.data();
  const int length = CompositionLength();
  if (length == 0) return 0;
  DrawArea area = CurrentDrawArea();
  x = std::max(x, area.left);
  y = std::max(y, area.top);
  const int fs = FieldFontSize();

  DrawWrappedBox(x, y, x + platform::TextWidth(text, length), y + fs, fieldStyle.compositionColor);
  for (int offset = 0, size = 0; (size = CharacterSize(text, offset)) > 0; offset += size) {
    if (offset < imeComposition.attributeCount &&
        imeComposition.attributes[static_cast<size_t>(offset)] == 1) {
      int charX = x + platform::TextWidth(text, offset);
      DrawWrappedBox(charX, y, charX + platform::TextWidth(text + offset, size), y + fs,
                     fieldStyle.convertingColor);
    }
  }
  DrawWrappedText(x, y, text, length, platform::MakeColor(0, 0, 0), fieldStyle.compositionColor);

  int cursorX =
      x + platform::TextWidth(text, BytesOfCharacters(text, imeComposition.compositionCursor));
  if (!imeComposition.hasCandidates && fieldStyle.cursorVisible == 1)
    DrawWrappedBox(cursorX, y, cursorX + 2, y + fs, fieldStyle.imeCursorColor);

  const int t = fs / 10;
  const int u = 2 * t;
  for (int i = 0; i + 1 < imeComposition.clauseCount; ++i) {
    int from = std::clamp(imeComposition.clauses[static_cast<size_t>(i)], 0, length);
    int to = std::clamp(imeComposition.clauses[static_cast<size_t>(i) + 1], from, length);
    int clauseX = x + platform::TextWidth(text, from);
    int clauseWidth = platform::TextWidth(text + from, to - from);
    DrawWrappedBox(clauseX + u, y + fs + t, clauseX + clauseWidth - u, y + fs + u,
                   fieldStyle.clauseLineColor);
  }

  if (imeComposition.hasCandidates && pageSize > 0) DrawCandidateBox(y, cursorX, pageSize);
  return 0;
}

int DrawImeModeName(int x, int y) {
  if (!imeOpen) return 0;
  int mode = platform::ImeConversionMode();
  const char* name = kHalfAlphanumeric;
  if ((mode & 0x0B) == 0x0B)
    name = kFullKatakana;
  else if ((mode & 0x03) == 0x03)
    name = kHalfKatakana;
  else if ((mode & 0x09) == 0x09)
    name = kFullHiragana;
  else if (mode & 0x08)
    name = kFullAlphanumeric;
  const int width = platform::TextWidth(name, static_cast<int>(std::strlen(name)));
  const int fs = FieldFontSize();
  DrawArea area = CurrentDrawArea();
  if (x + width > area.right) x = area.right - width;
  if (y + fs > area.bottom) y = area.bottom - fs - 2;
  x = std::max(x, area.left);
  y = std::max(y, area.top);
  platform::DrawText(x, y, name, fieldStyle.modeNameColor, fieldStyle.modeNameEdgeColor);
  return 0;
}
