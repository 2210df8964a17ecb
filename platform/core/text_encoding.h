// Conversions between UTF-8 (the system side: window titles, typed text, clipboard, log) and
// code page 932 (the program's texts), the way through code page 932 text a character at a
// time, and UTF-8's own two rules, written once here for every platform.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Code page 932 text is walked from its start, a character at a time: a character is one
// byte, or two when its first byte is a lead byte (0x81 to 0x9F and 0xE0 to 0xFC; every byte
// from 0x80 on where CodePageLeadsWithEveryHighByte). It is never walked backwards: the second
// byte of 亜 (0x88 0x9F) is a lead byte value too, so only a walk from the start tells them
// apart.
//
// A lead byte whose second byte is not there (the text ends after it, or the next byte is the
// terminating 0) is half a character, and no character: it is not drawn, not measured, not
// copied and not stored. A field never holds one. Where bytes arrive one at a time (the typed
// character queue), a lead byte waits for its second byte instead.
int IsLeadByte(unsigned char byte);

// The bytes of the character that starts text, of which at most byteCount are looked at: 1,
// or 2 for a two-byte character; 0 where no whole character starts there (byteCount is 0,
// the byte is the terminating 0, or it is half a character).
int CharLength(const char* text, int byteCount);

// The length of the UTF-8 sequence that starts with this byte: 1 to 4, or 0 for a byte that
// starts none (a continuation byte, or 0xF8 and above).
size_t Utf8SequenceLength(unsigned char lead);

// Appends the UTF-8 of a code point (below 0x110000; surrogates are the caller's to keep out).
void AppendUtf8(char32_t codePoint, std::string* out);

// Converts a UTF-8 text; characters that code page 932 cannot hold are dropped.
std::string Utf8ToCp932(std::string_view utf8);

// Converts code page 932 bytes; an invalid character becomes U+FFFD.
std::string Cp932ToUtf8(std::string_view cp932);

// The length of the shortest start of a UTF-8 text that holds at least limit bytes and ends
// on a whole character, or the whole length.
size_t Utf8PrefixLength(std::string_view utf8, size_t limit);

// The length of the longest start of a UTF-8 text that does not end inside a character: a
// character that the text cuts short at its end (a piece of a longer text) is left out.
size_t Utf8WholeLength(std::string_view utf8);

// The Unicode code point of one code page 932 character (1 or 2 bytes), or -1.
std::int32_t Cp932CharToCodePoint(std::string_view character);

// Whether the code page counts every byte from 0x80 on as a lead byte (Korean, Chinese).
bool CodePageLeadsWithEveryHighByte();

// A UTF-8 text turned into code page 932 character by character, with where each character
// starts on both sides, so that offsets that an input method counts in characters or UTF-8
// bytes can be given in code page 932 bytes. For compositions and candidates: a character that
// code page 932 cannot hold (or a 0) shows as "?", as Windows' conversion into the code page
// does, so that a text made only of such characters still shows.
struct Cp932Text {
  std::string text;
  std::vector<int> offsets{0};      // code page 932 offset of each character, then the length
  std::vector<int> utf8Offsets{0};  // the same in the UTF-8 text

  void Append(std::string_view utf8);
  int Characters() const { return static_cast<int>(offsets.size()) - 1; }
  int ByteOffset(int character) const;  // of a character number, kept within the text
  int CharacterAtUtf8(int utf8Offset) const;
};

// A candidate's text by the same rule: each character code page 932 cannot hold is a "?".
std::string Utf8ToCp932Shown(std::string_view utf8);

}  // namespace platform
