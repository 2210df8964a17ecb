// Reading numbers and converting text: any bytes, no fault, and the conversions agree.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "number_entry/number_prompt.h"
#include "platform/platform.h"
#include "platform/core/text_encoding.h"

namespace {

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

// Every lead byte has its second byte.
bool IsWholeCp932(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (platform::IsLeadByte(static_cast<unsigned char>(text[i]))) {
      if (i + 1 >= text.size()) return false;
      ++i;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string text = bytes.c_str();  // up to the first 0, as the program's texts are
  int value = ParseDecimal(text.c_str());
  if (text.find_first_of("0123456789-") == std::string::npos)
    Require(value == -1, "no number reads as -1");

  std::string cp932 = platform::Utf8ToCp932(bytes);
  Require(IsWholeCp932(cp932), "UTF-8 to code page 932 gives whole characters");
  Require(cp932.find('\0') == std::string::npos || bytes.find('\0') != std::string::npos,
          "no 0 byte appears from nowhere");
  std::string utf8 = platform::Cp932ToUtf8(cp932);
  Require(platform::Utf8ToCp932(utf8) == cp932, "code page 932 text survives a round trip");
  platform::Cp932ToUtf8(bytes);  // any bytes at all
  return 0;
}
