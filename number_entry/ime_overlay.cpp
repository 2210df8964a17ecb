/*
 * Paints the input method's state from its mirror, which it reads and doesn't change.
 * DrawImeComposition works from back to front: boxes behind the text, the text, its cursor, the
 * clause lines, and last the candidate box. Positions come from measuring the text's leading
 * bytes, so character counts are first turned into byte offsets. The mode name is drawn separately
 * and needs only the open state, not a composition.
 */
#include "ime_overlay.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "field_style.h"
#include "ime_composition.h"
#include "wrapped_drawing.h"

namespace {

// Mode names, Shift-JIS.
constexpr char kFullKatakana[] = "\x91S\x8ap\x83J\x83^\x83J\x83i";     // 全角カタカナ
constexpr char kHalfKatakana[] = "\x94\xbc\x8ap\x83J\x83^\x83J\x83i";  // 半角カタカナ
constexpr char kFullHiragana[] = "\x91S\x8ap\x82\xd0\x82\xe7\x82\xaa\x82\xc8";  // 全角ひらがな
constexpr char kFullAlphanumeric[] = "\x91S\x8ap\x89p\x90\x94";                 // 全角英数
constexpr char kHalfAlphanumeric[] = "\x94\xbc\x8ap\x89p\x90\x94";              // 半角英数

int CompositionLength() {
  const ImeComposition& composition = CurrentImeComposition();
  return static_cast<int>(std::strlen(composition.compositionString.data()));
}

// The text is whole characters, copied by CopyWholeCharacters.
int CharacterSize(const char* text, int offset) {
  // A code page 932 character has at most two bytes, so two is enough to look at. The loops here
  // end when the size is no longer above 0, as at the terminator.
  return platform::CharLength(text + offset, 2);
}

// The bytes taken by the first characterCount characters.
int BytesOfCharacters(const char* text, int characterCount) {
  int offset = 0;
  // Stops at the end of the text if characterCount is too large. A one-byte character followed by
  // a two-byte one gives 3 for a count of 2.
  for (int i = 0, size = 0; i < characterCount && (size = CharacterSize(text, offset)) > 0; ++i)
    offset += size;
  return offset;
}

// pageSize must be above 0, since it is a divisor here; DrawImeComposition checks it before
// calling.
void DrawCandidateBox(int y, int cursorX, int pageSize) {
  const ImeComposition& composition = CurrentImeComposition();
  const FieldStyle& style = CurrentFieldStyle();
  const int fs = FieldFontSize();
  const int a = fs / 3;
  const int b = fs / 2;
  const int count = composition.candidateCount;
  const int selected = composition.selectedCandidate;
  // Integer division finds the page: with selected 7 and pages of 5, 7 / 5 * 5 = 5, so the page
  // covers indexes 5 to 9.
  const int pageStart = selected / pageSize * pageSize;
  // The rows of the page whose texts the input method gave (some give only their own page).
  const int firstKnown = composition.firstCandidate;
  const int endKnown = firstKnown + static_cast<int>(composition.candidates.size());
  const int firstRow = std::max(pageStart, firstKnown);
  // With that page, 12 candidates and texts known for 6 to 8, rows 6 to 8 are drawn and numbered 2
  // to 4, their places on the full page. Without any overlap rows is 0 and only the counter
  // appears.
  const int endRow = std::min({pageStart + pageSize, count, endKnown});
  const int rows = std::max(0, endRow - firstRow);
  std::vector<std::string> lines;
  int widest = 0;
  for (int index = firstRow; index < endRow; ++index) {
    lines.push_back(std::to_string(index - pageStart + 1) + ":" +
                    composition.candidates[static_cast<size_t>(index - firstKnown)]);
    widest = std::max(
        widest, platform::TextWidth(lines.back().c_str(), static_cast<int>(lines.back().size())));
  }
  const std::string counter = std::to_string(selected + 1) + "/" + std::to_string(count);
  int counterWidth = platform::TextWidth(counter.c_str(), static_cast<int>(counter.size()));
  widest = std::max(widest, counterWidth);

  DrawArea area = CurrentDrawArea();
  int left = cursorX;
  int top = y + fs + b;
  // One row more than the candidates, for the counter, with a padding of a above and below.
  int bottom = top + fs * (rows + 1) + 2 * a;
  int right = left + widest + 2 * a;
  if (bottom > area.bottom) {
    int aboveTop = y - 2 * a - fs * (rows + 1) - b;
    // The larger shift moves the box above the text, its bottom b over y. With fs 20, rows 2 and y
    // 400, the top goes from 430 to 430 - 112 = 318, equal to aboveTop. If that would pass the
    // area's top, the box only slides up until its bottom meets the area's edge.
    int shift = aboveTop < area.top ? bottom - area.bottom : fs * (rows + 2) + 2 * a + 2 * b;
    top -= shift;
    bottom -= shift;
  }
  // Slides left with its width unchanged, so the measured rows still fit.
  if (right > area.right) {
    left -= right - area.right;
    right = area.right;
  }
  DrawWrappedBox(left, top, right, bottom, style.candidateBackColor);
  platform::DrawBox(left, top, right, bottom, style.candidateFrameColor, 0);
  for (int row = 0; row < rows; ++row) {
    bool isSelected = firstRow + row == selected;
    DrawWrappedText(left + a, top + a + fs * row, lines[static_cast<size_t>(row)].c_str(),
                    static_cast<int>(lines[static_cast<size_t>(row)].size()),
                    isSelected ? style.convertingColor : style.textColor,
                    isSelected ? style.selectedCandidateEdgeColor : style.textEdgeColor);
  }
  // Ends at the right padding, because widest is at least counterWidth.
  DrawWrappedText(left + a + widest - counterWidth, top + a + fs * rows, counter.c_str(),
                  static_cast<int>(counter.size()), style.textColor, style.textEdgeColor);
  // So that the input method's paging keys move by the pages drawn here.
  platform::SetImeCandidatePage(pageSize, pageStart);
}

}  // namespace

int DrawImeComposition(int x, int y, int pageSize) {
  const ImeComposition& composition = CurrentImeComposition();
  const FieldStyle& style = CurrentFieldStyle();
  if (!ImeEnabled() || !ImeOpen()) return -1;
  const char* text = composition.compositionString.data();
  const int length = CompositionLength();
  // Without text nothing is drawn, not even candidates, and the result is still 0.
  if (length == 0) return 0;
  DrawArea area = CurrentDrawArea();
  x = std::max(x, area.left);
  y = std::max(y, area.top);
  const int fs = FieldFontSize();

  DrawWrappedBox(x, y, x + platform::TextWidth(text, length), y + fs, style.compositionColor);
  for (int offset = 0, size = 0; (size = CharacterSize(text, offset)) > 0; offset += size) {
    // Attributes go by byte, so the one at a character's first byte decides for the whole
    // character. Characters past attributeCount keep the plain background.
    if (offset < composition.attributeCount &&
        composition.attributes[static_cast<size_t>(offset)] == 1) {
      int charX = x + platform::TextWidth(text, offset);
      DrawWrappedBox(charX, y, charX + platform::TextWidth(text + offset, size), y + fs,
                     style.convertingColor);
    }
  }
  // Drawn after the boxes, which would otherwise cover it.
  DrawWrappedText(x, y, text, length, platform::MakeColor(0, 0, 0), style.compositionColor);

  int cursorX =
      x + platform::TextWidth(text, BytesOfCharacters(text, composition.compositionCursor));
  // The candidate box replaces the cursor; without it the cursor follows the field's blink.
  if (!composition.hasCandidates && style.cursorVisible == 1)
    DrawWrappedBox(cursorX, y, cursorX + 2, y + fs, style.imeCursorColor);

  const int t = fs / 10;
  const int u = 2 * t;
  // The last entry is the end of the text, so n entries make n - 1 clauses.
  for (int i = 0; i + 1 < composition.clauseCount; ++i) {
    // The mirror may have cut the text shorter than the reported offsets. Clamping keeps both ends
    // inside it and the length from going negative: offsets 0, 4, 9 with length 6 give 0 to 4 and
    // 4 to 6.
    int from = std::clamp(composition.clauses[static_cast<size_t>(i)], 0, length);
    int to = std::clamp(composition.clauses[static_cast<size_t>(i) + 1], from, length);
    int clauseX = x + platform::TextWidth(text, from);
    int clauseWidth = platform::TextWidth(text + from, to - from);
    // Shortened by u at both ends, so neighbouring clauses show as separate lines.
    DrawWrappedBox(clauseX + u, y + fs + t, clauseX + clauseWidth - u, y + fs + u,
                   style.clauseLineColor);
  }

  if (composition.hasCandidates && pageSize > 0) DrawCandidateBox(y, cursorX, pageSize);
  return 0;
}

// The result points to a constant array: it stays valid and must not be freed.
const char* ImeModeName() {
  if (!ImeOpen()) return nullptr;
  int mode = platform::ImeConversionMode();
  // The order matters: a mode with all of 0x0B set would also pass the three tests below, so the
  // fullest mask comes first.
  if ((mode & 0x0B) == 0x0B) return kFullKatakana;
  if ((mode & 0x03) == 0x03) return kHalfKatakana;
  if ((mode & 0x09) == 0x09) return kFullHiragana;
  if (mode & 0x08) return kFullAlphanumeric;
  return kHalfAlphanumeric;
}

int DrawImeModeName(int x, int y) {
  const FieldStyle& style = CurrentFieldStyle();
  const char* name = ImeModeName();
  if (name == nullptr) return 0;
  const int width = platform::TextWidth(name, static_cast<int>(std::strlen(name)));
  const int fs = FieldFontSize();
  DrawArea area = CurrentDrawArea();
  // A caller can pass the area's right and bottom edges to get the name into that corner.
  if (x + width > area.right) x = area.right - width;
  if (y + fs > area.bottom) y = area.bottom - fs - 2;
  // Applied last, so a name too large for the area keeps its beginning in view.
  x = std::max(x, area.left);
  y = std::max(y, area.top);
  platform::DrawText(x, y, name, style.modeNameColor, style.modeNameEdgeColor);
  return 0;
}
