// Code page 932 through Windows' own conversions (Microsoft's mapping).
// Uses: kernel32's MultiByteToWideChar and WideCharToMultiByte.
// Cannot: convert what Microsoft's mapping lacks: such characters are dropped or become U+FFFD.
#include <windows.h>

#include <string>

#include "platform/core/text_encoding.h"
#include "platform/platform.h"
#include "platform/win32/wide_text.h"

namespace platform {
namespace {

constexpr UINT kCodePage = 932;

}  // namespace

std::wstring WideFromUtf8(std::string_view utf8) {
  if (utf8.empty()) return {};
  int count =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(count), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), count);
  return wide;
}

std::string Utf8FromWide(std::wstring_view wide) {
  if (wide.empty()) return {};
  int count = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                  0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(count), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), count,
                      nullptr, nullptr);
  return utf8;
}

std::string Utf8ToCp932(std::string_view utf8) {
  std::wstring wide = WideFromUtf8(utf8);
  std::string out;
  for (size_t i = 0; i < wide.size();) {
    size_t units = IS_HIGH_SURROGATE(wide[i]) && i + 1 < wide.size() ? 2 : 1;
    wchar_t character[2] = {wide[i], units == 2 ? wide[i + 1] : L'\0'};
    // Linux text writes the wave dash where Windows writes the full-width tilde; both are 8160.
    if (character[0] == 0x301C) character[0] = 0xFF5E;
    char bytes[4];
    BOOL usedDefault = FALSE;
    int count =
        WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, character, static_cast<int>(units),
                            bytes, sizeof bytes, nullptr, &usedDefault);
    if (count > 0 && !usedDefault) out.append(bytes, static_cast<size_t>(count));
    i += units;
  }
  return out;
}

std::string Cp932ToUtf8(std::string_view cp932) {
  std::wstring wide;
  for (size_t i = 0; i < cp932.size();) {
    size_t length =
        IsLeadByte(static_cast<unsigned char>(cp932[i])) && i + 1 < cp932.size() ? 2 : 1;
    wchar_t character[2];
    int count = MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, cp932.data() + i,
                                    static_cast<int>(length), character, 2);
    if (count > 0)
      wide.append(character, static_cast<size_t>(count));
    else
      wide += L'\uFFFD';
    i += length;
  }
  return Utf8FromWide(wide);
}

std::int32_t Cp932CharToCodePoint(std::string_view character) {
  wchar_t wide[2];
  int count = MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, character.data(),
                                  static_cast<int>(character.size()), wide, 2);
  return count == 1 ? static_cast<std::int32_t>(wide[0]) : -1;
}

// On Korean and Chinese systems every byte from 0x80 on starts a two-byte character.
bool CodePageLeadsWithEveryHighByte() {
  UINT oem = GetOEMCP();
  return oem == 936 || oem == 949 || oem == 950;
}

}  // namespace platform
