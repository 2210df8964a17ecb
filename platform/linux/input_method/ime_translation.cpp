// The frameworks' reports turned into the program's terms (ime_translation.h).
// Uses: the program's code page 932 conversion; plain data only.
// Cannot: show a character that code page 932 has none for: it is shown as "?".
#include "platform/linux/input_method/ime_translation.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

#include "platform/core/text_encoding.h"

namespace platform::ime {
namespace {

// Both preedit translators append UTF-8 text to a Cp932Text while collecting clause boundaries and
// one converting range in characters, and Finish then maps these to byte offsets in the converted
// text. Candidates of both frameworks end in Page, which places what was sent within the whole
// list by a "position/total" pair found in the auxiliary text. The events hand out borrowed
// pointers, so the composition, the page and the pointer vector must stay alive and unchanged
// while an event is in use. Nothing is remembered between calls.
constexpr unsigned kMaxOffset = std::numeric_limits<int>::max();

// Clause boundaries and the converting range, in characters, become the mirror's byte lists.
Composition Finish(const Cp932Text& converted, std::vector<int> boundaries, int convertingFrom,
                   int convertingTo, int cursorCharacters) {
  Composition composition;
  composition.text = converted.text;
  const int length = static_cast<int>(converted.text.size());
  composition.cursorBytes = converted.ByteOffset(cursorCharacters);
  composition.attributes.assign(static_cast<size_t>(length), 0);
  // Empty text leaves the clause list empty; other text has at least two entries, 0 and the
  // length.
  if (length == 0) return composition;
  // The framework's offsets: kept within the text; a reversed range marks nothing.
  const int from = converted.ByteOffset(convertingFrom);
  const int to = converted.ByteOffset(convertingTo);
  if (from < to)
    std::fill(composition.attributes.begin() + from, composition.attributes.begin() + to, 1);
  composition.clauses.push_back(0);
  std::vector<int> bytes;
  for (int boundary : boundaries) bytes.push_back(converted.ByteOffset(boundary));
  // Attributes can come in any order and share their ends, so the offsets are sorted and the loop
  // takes only those strictly between the last clause start and the length. With three two-byte
  // characters, boundaries 2, 0, 2, 3 become bytes 0, 4, 4, 6 and the clauses 0, 4, 6.
  std::sort(bytes.begin(), bytes.end());
  for (int offset : bytes) {
    if (offset > composition.clauses.back() && offset < length)
      composition.clauses.push_back(offset);
  }
  composition.clauses.push_back(length);
  return composition;
}

// The result is a view into the caller's text, which must outlive it. The casts are needed because
// isspace is undefined for negative char values, which UTF-8 bytes can be.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  return text;
}

CandidatePage Page(const std::vector<std::string>& utf8Candidates, int cursor,
                   std::string_view auxiliaryText) {
  CandidatePage page;
  const int count = static_cast<int>(utf8Candidates.size());
  if (count == 0 || cursor < 0) return page;
  cursor = std::min(cursor, count - 1);  // a cursor past the list is on its last candidate
  for (const std::string& candidate : utf8Candidates)
    page.texts.push_back(Utf8ToCp932Shown(candidate));
  int position = 0, total = 0;
  // A list longer than what was sent: the texts are the page around the selected candidate.
  if (ParsePagePosition(auxiliaryText, &position, &total) && total > count) {
    // The cursor counts within what was sent, the position within the whole list from 1. Position
    // 12 with the cursor on 2 gives first 9, and selected comes out as 11, the same candidate
    // counted from 0.
    page.first = std::max(0, position - 1 - cursor);
    // The total never falls short of the page's end: nine texts starting at 20 make it 29 even
    // where the auxiliary text says 24.
    page.total = std::max(total, page.first + count);
  } else {
    page.total = count;
  }
  page.selected = page.first + cursor;
  return page;
}

}  // namespace

ImeEvent Composition::Event() const {
  return {.kind = ImeEvent::kComposition,
          .text = text.c_str(),
          .cursorBytes = cursorBytes,
          .clauses = clauses.data(),
          .clauseCount = static_cast<int>(clauses.size()),
          .attributes = attributes.data(),
          .attributeCount = static_cast<int>(attributes.size())};
}

Composition FromIbusPreedit(std::string_view utf8, const std::vector<IbusAttribute>& attributes,
                            int cursorCharacters) {
  Cp932Text converted;
  converted.Append(utf8);
  std::vector<int> boundaries;
  int convertingFrom = 0, convertingTo = 0;
  // Offsets past the text end there; a reversed range marks nothing.
  auto character = [](unsigned offset) { return static_cast<int>(std::min(offset, kMaxOffset)); };
  for (const IbusAttribute& attribute : attributes) {
    bool underline = attribute.type == kIbusUnderline && attribute.value != 0;
    bool background = attribute.type == kIbusBackground;
    if (!underline && !background) continue;  // colours of the text alone mark no clause
    if (attribute.start > attribute.end) continue;
    boundaries.push_back(character(attribute.start));
    boundaries.push_back(character(attribute.end));
    // The clause being converted has a background (Anthy) or a double underline (Mozc).
    if (background || attribute.value == kIbusUnderlineDouble) {
      // Where several attributes qualify, the last one sets the converting range, as there is room
      // for only one.
      convertingFrom = character(attribute.start);
      convertingTo = character(attribute.end);
    }
  }
  return Finish(converted, boundaries, convertingFrom, convertingTo, cursorCharacters);
}

Composition FromFcitxPreedit(const std::vector<FcitxSegment>& segments, int cursorUtf8Bytes) {
  Cp932Text converted;
  std::vector<int> boundaries;
  int convertingFrom = 0, convertingTo = 0;
  for (const FcitxSegment& segment : segments) {
    // The characters converted so far are where this segment starts. Two segments of 2 and 3
    // characters, the second highlighted, give boundaries 0 and 2 and the converting range 2 to 5;
    // Finish adds the end itself.
    int start = converted.Characters();
    converted.Append(segment.text);
    boundaries.push_back(start);
    if (segment.format & kFcitxHighLight) {
      convertingFrom = start;
      convertingTo = converted.Characters();
    }
  }
  // Without a cursor: at the clause being converted, or at the end while typing.
  int cursor = cursorUtf8Bytes >= 0            ? converted.CharacterAtUtf8(cursorUtf8Bytes)
               : convertingTo > convertingFrom ? convertingFrom
                                               : converted.Characters();
  return Finish(converted, boundaries, convertingFrom, convertingTo, cursor);
}

ImeEvent CandidatePage::Event(std::vector<const char*>* pointers) const {
  pointers->clear();
  // The vector is filled before data() is taken below, since growing it could move its storage.
  for (const std::string& text : texts) pointers->push_back(text.c_str());
  return {.kind = ImeEvent::kCandidates,
          .candidates = pointers->data(),
          .candidateCount = static_cast<int>(pointers->size()),
          .selectedCandidate = selected,
          .firstCandidate = first,
          .totalCandidates = total};
}

bool ParsePagePosition(std::string_view text, int* position, int* total) {
  auto number = [](std::string_view* rest, int* value) {
    *rest = Trim(*rest);
    size_t digits = 0;
    // Nine digits at most keep the value within an int, so the result of from_chars needs no
    // check; a longer run is cut to its first nine.
    while (digits < rest->size() && digits < 9 &&
           std::isdigit(static_cast<unsigned char>((*rest)[digits])))
      ++digits;
    if (digits == 0) return false;
    std::from_chars(rest->data(), rest->data() + digits, *value);
    rest->remove_prefix(digits);
    return true;
  };
  // Each slash is tried in turn, so one that belongs to other text before the position does not
  // end the search.
  for (size_t slash = text.find('/'); slash != std::string_view::npos;
       slash = text.find('/', slash + 1)) {
    // The digits right before the slash, then those right after it.
    size_t start = slash;
    while (start > 0 && text[start - 1] == ' ') --start;
    size_t end = start;
    while (start > 0 && std::isdigit(static_cast<unsigned char>(text[start - 1]))) --start;
    std::string_view before = text.substr(start, end - start);
    std::string_view after = text.substr(slash + 1);
    int p = 0, t = 0;
    // A pair such as "0/5" or "7/3" is no position, and the search goes on at the next slash. The
    // outputs are written only on success.
    if (number(&before, &p) && number(&after, &t) && p >= 1 && p <= t) {
      *position = p;
      *total = t;
      return true;
    }
  }
  return false;
}

CandidatePage FromIbusLookupTable(const std::vector<std::string>& utf8Candidates, int cursor,
                                  bool cursorVisible, std::string_view auxiliaryText) {
  if (!cursorVisible) return {};
  return Page(utf8Candidates, cursor, auxiliaryText);
}

std::string_view WithoutComment(std::string_view candidate) {
  if (candidate.size() < 3 || candidate.back() != ']') return candidate;
  int depth = 0;
  // Walking back from the final bracket, the depth finds its partner across nested ones: "a
  // [b[c]]" becomes "a". Bytes can be compared singly because UTF-8 never uses ASCII values inside
  // a longer character. The text stays whole where the brackets do not balance, no space precedes
  // the opening one, or nothing else would be left.
  for (size_t i = candidate.size(); i-- > 0;) {
    if (candidate[i] == ']') ++depth;
    if (candidate[i] == '[' && --depth == 0) {
      if (i == 0 || candidate[i - 1] != ' ') return candidate;
      return Trim(candidate.substr(0, i - 1)).empty() ? candidate
                                                      : Trim(candidate.substr(0, i - 1));
    }
  }
  return candidate;
}

CandidatePage FromFcitxPanel(const std::vector<std::string>& utf8Candidates, int cursor,
                             std::string_view auxiliaryText, int pageSize) {
  std::vector<std::string> texts;
  for (const std::string& candidate : utf8Candidates) texts.emplace_back(WithoutComment(candidate));
  int position = 0, total = 0;
  if (cursor < 0 && !texts.empty() && ParsePagePosition(auxiliaryText, &position, &total)) {
    // The longest page is needed on a short last page: at "11/14" with five texts and pageSize 9
    // the cursor is 10 % 9 = 1, and Page then finds first 9; dividing by five would give cursor 0.
    // As texts is not empty here, the divisor is at least 1. Without a position the cursor stays
    // negative and Page returns no list.
    int size = std::max(pageSize, static_cast<int>(texts.size()));
    cursor = (position - 1) % size;
  }
  return Page(texts, cursor, auxiliaryText);
}

InputMode FromIbusProperty(std::string_view key, std::string_view symbol) {
  constexpr int kHiragana = 0x09, kFullKatakana = 0x0B, kHalfKatakana = 0x03;
  constexpr int kFullAlphanumeric = 0x08, kHalfAlphanumeric = 0x00;
  struct Mode {
    std::string_view item, symbol;
    bool open;
    int conversionMode;
  };
  static constexpr Mode kModes[] = {
      {"Direct", "A", false, -1},
      {"Hiragana", "\u3042", true, kHiragana},                // あ
      {"Katakana", "\u30a2", true, kFullKatakana},            // ア
      {"HalfWidthKatakana", "_\uff71", true, kHalfKatakana},  // _ｱ
      {"Latin", "_A", true, kHalfAlphanumeric},
      {"WideLatin", "\uff21", true, kFullAlphanumeric},  // Ａ
  };
  constexpr std::string_view kProperty = "InputMode";
  if (key.substr(0, kProperty.size()) != kProperty) return {};
  std::string_view item = key.substr(kProperty.size());
  for (const Mode& mode : kModes) {
    // The bare property is told by its symbol alone, an item by the name after the dot alone. A
    // key that merely begins with "InputMode", without a dot, matches nothing and stays unknown.
    bool matches = item.empty() ? Trim(symbol) == mode.symbol
                                : item.size() > 1 && item[0] == '.' && item.substr(1) == mode.item;
    if (matches) return {.known = true, .open = mode.open, .conversionMode = mode.conversionMode};
  }
  return {};
}

bool FcitxInputMethodIsOn(std::string_view uniqueName) {
  return !uniqueName.empty() && uniqueName.substr(0, 9) != "keyboard-";
}

std::string KeysymToUtf8(unsigned keysym) {
  // Zero stands for no character. The Unicode range ends at 0x10FFFF once its offset is taken off.
  // In the keypad signs the comma only keeps the indices aligned, as 0xFFAC is excluded: 0xFFAE
  // has index 4, the point.
  unsigned codePoint = 0;
  if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF))
    codePoint = keysym;  // Latin-1 keysyms are their characters
  else if (keysym >= 0x1000100 && keysym <= 0x110FFFF)
    codePoint = keysym - 0x1000000;  // Unicode keysyms
  else if (keysym >= 0xFFB0 && keysym <= 0xFFB9)
    codePoint = '0' + (keysym - 0xFFB0);  // keypad digits
  else if (keysym >= 0xFFAA && keysym <= 0xFFAF && keysym != 0xFFAC)
    codePoint = static_cast<unsigned char>("*+,-./"[keysym - 0xFFAA]);  // keypad signs, point
  // The Unicode keysym range also covers the surrogates, which are not characters and have no
  // valid UTF-8 form.
  if (codePoint == 0 || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return {};
  std::string utf8;
  AppendUtf8(codePoint, &utf8);
  return utf8;
}

}  // namespace platform::ime
