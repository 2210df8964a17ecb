// What the input method manager hands over, turned into the program's terms: UTF-16 texts and
// offsets into code page 932 texts and byte offsets, candidate list blocks into candidate texts,
// conversion modes into the mode bits the program reads. No Windows header: the structs below
// mirror the Windows layouts, so that this compiles and is tested on any platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::imm {

// CANDIDATELIST: this header, then dwCount offsets (from the start of the block) of
// 0-terminated UTF-16 candidate strings.
struct CandidateListHeader {
  std::uint32_t size;
  std::uint32_t style;
  std::uint32_t count;
  std::uint32_t selection;
  std::uint32_t pageStart;
  std::uint32_t pageSize;
};
static_assert(sizeof(CandidateListHeader) == 24);

// IME_CMODE_* bits.
constexpr std::uint32_t kModeNative = 0x01;
constexpr std::uint32_t kModeKatakana = 0x02;
constexpr std::uint32_t kModeFullShape = 0x08;
constexpr std::uint32_t kModeRoman = 0x10;

// GCS_COMPATTR values.
constexpr unsigned char kAttrInput = 0;
constexpr unsigned char kAttrTargetConverted = 1;
constexpr unsigned char kAttrConverted = 2;
constexpr unsigned char kAttrTargetNotConverted = 3;

// A composition as GCS_COMPSTR, GCS_COMPCLAUSE (DWORD offsets), GCS_COMPATTR (a byte per
// UTF-16 unit) and GCS_CURSORPOS give it; offsets count UTF-16 units.
struct Utf16Composition {
  std::u16string_view text;
  std::vector<std::uint32_t> clauses;
  std::vector<unsigned char> attributes;
  int cursor = 0;
};

// The same in code page 932: offsets count bytes; an attribute a byte.
struct Composition {
  std::string text;
  std::vector<int> clauses;
  std::vector<unsigned char> attributes;
  int cursorBytes = 0;
};

struct CandidateList {
  std::vector<std::string> candidates;  // code page 932, "?" for what it cannot hold
  int selection = 0;
  int pageStart = 0;
  int pageSize = 0;
};

std::string Utf16ToUtf8(std::u16string_view utf16);
std::u16string Utf8ToUtf16(std::string_view utf8);

// Each character that code page 932 cannot hold shows as "?"; offsets inside a character move
// to its start. Clause offsets out of order or beyond the text are dropped.
Composition TranslateComposition(const Utf16Composition& composition);

// Reads a CANDIDATELIST block of the given size (what ImmGetCandidateListW filled in); false
// when the block is not one.
bool TranslateCandidateList(const void* block, std::size_t size, CandidateList* list);

// The mode bits that name the input mode: native, katakana, full shape.
int ConversionMode(std::uint32_t immConversion);

}  // namespace platform::imm
