// What the input method manager may hand over, however odd: compositions with any clauses,
// attributes and cursor, and any bytes as a candidate list block. No fault, every offset
// within its text, and a block read only where it says it is.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/imm_translation.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

using fuzz::Require;
using namespace platform::imm;

char16_t Unit(fuzz::Input& input) {
  unsigned low = input.Byte();
  return static_cast<char16_t>(low | (input.Byte() << 8));
}

void CheckComposition(fuzz::Input& input) {
  std::u16string text(input.Byte() % 24, u'\0');
  for (char16_t& unit : text) {
    // Mostly kana and kanji, now and then surrogates, 0 and any unit at all.
    unsigned kind = input.Byte();
    unit = kind < 0xC0 ? static_cast<char16_t>(0x3040 + kind) : Unit(input);
  }
  Utf16Composition composition;
  composition.text = text;
  composition.clauses.resize(input.Byte() % 8);
  for (std::uint32_t& clause : composition.clauses) clause = input.Offset();
  composition.attributes.resize(input.Byte() % 32);
  for (unsigned char& attribute : composition.attributes) attribute = input.Byte() % 5;
  composition.cursor = static_cast<int>(input.Offset());
  Composition out = TranslateComposition(composition);
  fuzz::RequireComposition(out.text, out.cursorBytes, out.clauses, out.attributes);
  Require(!out.clauses.empty() && out.clauses.front() == 0, "the clauses start at 0");
}

void CheckCandidateList(fuzz::Input& input) {
  std::vector<std::uint8_t> block = input.Rest();
  // The size the caller gives may be less than the block's own.
  std::size_t size =
      block.empty() ? 0 : block.size() - std::min<std::size_t>(block.size(), block.back() % 4);
  CandidateList list;
  if (!TranslateCandidateList(block.data(), size, &list)) return;
  const int count = static_cast<int>(list.candidates.size());
  for (const std::string& candidate : list.candidates) fuzz::RequireShownText(candidate);
  if (count > 0) {
    Require(list.selection >= 0 && list.selection < count, "the selection is in the list");
    Require(list.pageStart >= 0 && list.pageStart < count, "the page starts in the list");
  }
  Require(list.pageSize >= 0 && list.pageSize <= count, "the page is no longer than the list");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  switch (input.Byte() % 3) {
    case 0:
      CheckComposition(input);
      break;
    case 1:
      CheckCandidateList(input);
      break;
    case 2: {
      std::u16string text;
      while (!input.Empty()) text += Unit(input);
      std::string utf8 = Utf16ToUtf8(text);
      Require(Utf16ToUtf8(Utf8ToUtf16(utf8)) == utf8, "UTF-8 from UTF-16 survives a round trip");
      Require((ConversionMode(static_cast<std::uint32_t>(text.size())) & ~0x0B) == 0,
              "a mode keeps only the bits that name it");
      break;
    }
  }
  return 0;
}
