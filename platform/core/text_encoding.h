// Conversions between UTF-8 (the system side: window titles, typed text, clipboard, log) and
// code page 932 (the program's texts), and the lead-byte rule of the program's code page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Converts a UTF-8 text; characters that code page 932 cannot hold are dropped.
std::string Utf8ToCp932(std::string_view utf8);

// Converts code page 932 bytes; an invalid character becomes U+FFFD.
std::string Cp932ToUtf8(std::string_view cp932);

// The Unicode code point of one code page 932 character (1 or 2 bytes), or -1.
std::int32_t Cp932CharToCodePoint(std::string_view character);

// Whether the code page counts every byte from 0x80 on as a lead byte (Korean, Chinese).
bool CodePageLeadsWithEveryHighByte();

}  // namespace platform
