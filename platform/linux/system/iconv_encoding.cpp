// Code page 932 through the C library's iconv.
// Uses: the C library's iconv.
// Cannot: follow a code page other than 932: the program's texts are always in it here.
#include <iconv.h>

#include <array>
#include <cerrno>

#include "platform/core/text_encoding.h"
#include "platform/platform.h"

namespace platform {
namespace {

// One converter per direction, opened on first use and kept for the run.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  Converter(Converter&&) = delete;
  Converter& operator=(Converter&&) = delete;

  // Converts one whole unit; false when the target cannot hold it.
  bool Convert(std::string_view in, std::string* out) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return false;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::array<char, 16> buffer{};
    // iconv takes the input as char** but only reads it.
    char* inPtr = const_cast<char*>(in.data());  // NOLINT(cppcoreguidelines-pro-type-const-cast)
    size_t inLeft = in.size();
    char* outPtr = buffer.data();
    size_t outLeft = buffer.size();
    if (iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) return false;
    if (iconv(cd_, nullptr, nullptr, &outPtr, &outLeft) == static_cast<size_t>(-1)) return false;
    out->append(buffer.data(), static_cast<size_t>(outPtr - buffer.data()));
    return true;
  }

 private:
  iconv_t cd_;
};

Converter& ToCp932() {
  static Converter converter("CP932", "UTF-8");
  return converter;
}

Converter& FromCp932() {
  static Converter converter("UTF-8", "CP932");
  return converter;
}

Converter& Cp932ToUcs4() {
  static Converter converter("UCS-4LE", "CP932");
  return converter;
}

}  // namespace

std::string Utf8ToCp932(std::string_view utf8) {
  std::string out;
  size_t i = 0;
  while (i < utf8.size()) {
    size_t length = Utf8SequenceLength(static_cast<unsigned char>(utf8[i]));
    if (length == 0 || i + length > utf8.size()) {
      ++i;
      continue;
    }
    ToCp932().Convert(utf8.substr(i, length), &out);
    i += length;
  }
  return out;
}

std::string Cp932ToUtf8(std::string_view cp932) {
  std::string out;
  size_t i = 0;
  while (i < cp932.size()) {
    size_t length =
        IsLeadByte(static_cast<unsigned char>(cp932[i])) && i + 1 < cp932.size() ? 2 : 1;
    if (!FromCp932().Convert(cp932.substr(i, length), &out)) out += "\xEF\xBF\xBD";
    i += length;
  }
  return out;
}

std::int32_t Cp932CharToCodePoint(std::string_view character) {
  std::string ucs4;
  if (!Cp932ToUcs4().Convert(character, &ucs4) || ucs4.size() != 4) return -1;
  const auto* b = reinterpret_cast<const unsigned char*>(ucs4.data());
  return static_cast<std::int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (b[3] << 24));
}

// The program's code page is always 932 here.
bool CodePageLeadsWithEveryHighByte() {
  return false;
}

}  // namespace platform
