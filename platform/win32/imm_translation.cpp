// IMM32's data in the program's terms (imm_translation.h): texts, offsets, candidate blocks,
// modes.
// Uses: the C++ library and core/text_encoding.h only: tested on any platform.
// Cannot: call IMM32: imm_input.cpp hands it the data.
#include "platform/win32/imm_translation.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/core/text_encoding.h"

namespace platform::imm {
namespace {

bool IsHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The code point at text[i] and how many units it takes; a lone surrogate becomes U+FFFD.
char32_t CodePointAt(std::u16string_view text, size_t i, size_t* units) {
  // The caller keeps i below text.size(); units is set to 1 first, so a lone surrogate advances
  // the caller's loop by one unit.
  char16_t unit = text[i];
  *units = 1;
  // The bounds test comes before text[i + 1] is read, so a high surrogate at the very end falls
  // through to U+FFFD.
  if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
    *units = 2;
    // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
    return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
  }
  if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) return 0xFFFD;
  return unit;
}

template <typename T>
T Read(const unsigned char* at) {
  T value{};
  // Copied bytewise because a candidate string's offset need not be aligned for T; the caller
  // checks beforehand that the bytes lie inside the block.
  std::memcpy(&value, at, sizeof value);
  return value;
}

}  // namespace

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  for (size_t i = 0, units = 0; i < utf16.size(); i += units)
    AppendUtf8(CodePointAt(utf16, i, &units), &out);
  return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    auto byte = static_cast<unsigned char>(utf8[i]);
    size_t length = Utf8SequenceLength(byte);
    // A byte that starts no sequence, or a sequence cut off by the end, costs one U+FFFD and one
    // byte; reading resumes at the next byte.
    if (length == 0 || i + length > utf8.size()) {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    // The shift leaves the lead byte's payload bits: for length 3 the mask is 0x0F, so E3 81 82
    // gives 3, then 0xC1, then U+3042.
    char32_t c = length == 1 ? byte : byte & (0x7F >> length);
    for (size_t k = 1; k < length; ++k)
      c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    if (c >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
    i += length;
  }
  return out;
}

// Converts character by character, so that byteAt can carry unit offsets over to bytes. For "aあ"
// byteAt is {0, 1, 3}, and clauses {0, 1, 2} become {0, 1, 3}.
Composition TranslateComposition(const Utf16Composition& composition) {
  const std::u16string_view text = composition.text;
  Composition out;
  Cp932Text converted;  // the conversion that compositions share on every platform
  // byteAt[i]: where the character holding UTF-16 unit i starts in the code page 932 text.
  std::vector<int> byteAt(text.size() + 1, 0);
  for (size_t i = 0, units = 0; i < text.size(); i += units) {
    std::string utf8;
    AppendUtf8(CodePointAt(text, i, &units), &utf8);
    const int start = static_cast<int>(converted.text.size());
    converted.Append(utf8);
    const size_t bytes = converted.text.size() - static_cast<size_t>(start);
    for (size_t k = 0; k < units; ++k) byteAt[i + k] = start;
    // A character's first unit decides the attribute for all its bytes; where the input method
    // gave too few, the rest count as plain input.
    unsigned char attribute =
        i < composition.attributes.size() ? composition.attributes[i] : kAttrInput;
    out.attributes.insert(out.attributes.end(), bytes, attribute);
  }
  out.text = std::move(converted.text);
  const int length = static_cast<int>(out.text.size());
  byteAt[text.size()] = length;
  auto toBytes = [&](std::uint32_t unit) { return byteAt[std::min<size_t>(unit, text.size())]; };
  out.cursorBytes = toBytes(static_cast<std::uint32_t>(std::max(0, composition.cursor)));
  out.clauses.push_back(0);
  for (std::uint32_t boundary : composition.clauses) {
    if (boundary > text.size()) break;
    int at = toBytes(boundary);
    // Only rising offsets strictly inside the text pass; 0 and the length are added outside the
    // loop, so neither appears twice. An empty text keeps the single 0.
    if (at > out.clauses.back() && at < length) out.clauses.push_back(at);
  }
  if (length > 0) out.clauses.push_back(length);
  return out;
}

bool TranslateCandidateList(const void* block, std::size_t size, CandidateList* list) {
  const auto* bytes = static_cast<const unsigned char*>(block);
  if (block == nullptr || size < sizeof(CandidateListHeader)) return false;
  CandidateListHeader header = Read<CandidateListHeader>(bytes);
  // The block may claim less than the buffer holds; the smaller size bounds every later read, so
  // it is checked against the header again.
  size = std::min<std::size_t>(size, header.size);
  const std::size_t offsetsEnd = sizeof header + std::size_t{header.count} * 4;
  // The count is tested against size / 4 before offsetsEnd is relied on, as the multiplication
  // could wrap where size_t has 32 bits.
  if (size < sizeof header || header.count > size / 4 || offsetsEnd > size) return false;
  CandidateList out;
  for (std::uint32_t i = 0; i < header.count; ++i) {
    std::uint32_t offset = Read<std::uint32_t>(bytes + sizeof header + std::size_t{i} * 4);
    // With two candidates the offsets end at 24 + 8 = 32, so a string starting earlier would
    // overlap the table.
    if (offset < offsetsEnd || offset >= size) return false;
    std::u16string text;
    std::size_t at = offset;
    for (; at + 1 < size; at += 2) {
      char16_t unit = Read<char16_t>(bytes + at);
      if (unit == 0) break;
      text += unit;
    }
    if (at + 1 >= size) return false;  // no terminating 0 inside the block
    out.candidates.push_back(Utf8ToCp932Shown(Utf16ToUtf8(text)));
  }
  const int count = static_cast<int>(header.count);
  // Zero is handled apart because count - 1 would wrap; otherwise selection 9 among 5 candidates
  // becomes 4.
  out.selection =
      count == 0 ? 0
                 : static_cast<int>(std::min<std::uint32_t>(header.selection, header.count - 1));
  out.pageStart =
      count == 0 ? 0
                 : static_cast<int>(std::min<std::uint32_t>(header.pageStart, header.count - 1));
  out.pageSize = static_cast<int>(std::min<std::uint32_t>(header.pageSize, header.count));
  *list = std::move(out);
  return true;
}

int ConversionMode(std::uint32_t immConversion) {
  // The roman bit is masked out: 0x19 gives 0x09, so switching it alone is no new mode to
  // ReadConversionMode.
  return static_cast<int>(immConversion & (kModeNative | kModeKatakana | kModeFullShape));
}

}  // namespace platform::imm
