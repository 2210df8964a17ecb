/*
 * Cuts and measures UTF-8 and code page 932 text by whole characters. Cp932Text::Append takes one
 * character at a time with Utf8PrefixLength, converts it with Utf8ToCp932 and records where it
 * ends on both sides. The two offset lists grow together, so an index found in one holds in the
 * other.
 */
#include "platform/core/text_encoding.h"

#include <algorithm>
#include <utility>

#include "platform/platform.h"

namespace platform {

int IsLeadByte(unsigned char byte) {
  if (CodePageLeadsWithEveryHighByte()) return byte >= 0x80;
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

int CharLength(const char* text, int byteCount) {
  if (byteCount <= 0 || text[0] == 0) return 0;
  if (!IsLeadByte(static_cast<unsigned char>(text[0]))) return 1;
  return byteCount >= 2 && text[1] != 0 ? 2 : 0;
}

size_t Utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

// Each continuation byte carries six bits, highest first: 0x3042 becomes 0xE3 0x81 0x82.
void AppendUtf8(char32_t codePoint, std::string* out) {
  if (codePoint < 0x80) {
    *out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    *out += static_cast<char>(0xC0 | (codePoint >> 6));
    *out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    *out += static_cast<char>(0xE0 | (codePoint >> 12));
    *out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (codePoint >> 18));
    *out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

size_t Utf8PrefixLength(std::string_view utf8, size_t limit) {
  if (limit >= utf8.size()) return utf8.size();
  // A limit inside a character moves forward past its continuation bytes: in "あa" (3 + 1 bytes),
  // limit 1 gives 3.
  size_t end = limit;
  while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) ++end;
  return end;
}

size_t Utf8WholeLength(std::string_view utf8) {
  // The last character starts at most four bytes from the end.
  for (size_t back = 1; back <= 4 && back <= utf8.size(); ++back) {
    auto byte = static_cast<unsigned char>(utf8[utf8.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;
    // back is how many bytes of the last character are present: a text ending in 0xE3 0x81 has 2
    // of 3, so both are left out.
    return Utf8SequenceLength(byte) > back ? utf8.size() - back : utf8.size();
  }
  return utf8.size();  // no character starts near the end: nothing to wait for
}

void Cp932Text::Append(std::string_view utf8) {
  // Read before the loop adds entries, so a second Append continues from the first one's end.
  int base = utf8Offsets.back();
  for (size_t i = 0; i < utf8.size();) {
    size_t next = Utf8PrefixLength(utf8, i + 1);  // one whole character
    std::string character = Utf8ToCp932(utf8.substr(i, next - i));
    text += character.empty() || character.find('\0') != std::string::npos ? "?" : character;
    offsets.push_back(static_cast<int>(text.size()));
    utf8Offsets.push_back(base + static_cast<int>(next));
    i = next;
  }
}

int Cp932Text::ByteOffset(int character) const {
  return offsets[static_cast<size_t>(std::clamp(character, 0, Characters()))];
}

int Cp932Text::CharacterAtUtf8(int utf8Offset) const {
  // An offset inside a character gives the next one: with {0, 3, 4}, 1 gives 1. Past the end, 5
  // gives 3, one above Characters(), which ByteOffset clamps.
  auto at = std::lower_bound(utf8Offsets.begin(), utf8Offsets.end(), utf8Offset);
  return static_cast<int>(at - utf8Offsets.begin());
}

std::string Utf8ToCp932Shown(std::string_view utf8) {
  Cp932Text converted;
  converted.Append(utf8);
  return std::move(converted.text);
}

}  // namespace platform
