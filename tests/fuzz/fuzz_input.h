// What the input method fuzz targets read their cases from, and the rules every composition
// and candidate text they produce must keep.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/text_encoding.h"
#include "platform/platform.h"

namespace fuzz {

// The bytes of a case, read from the front; past the end everything reads as 0.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Empty() const { return position_ >= size_; }
  unsigned Byte() { return Empty() ? 0 : data_[position_++]; }
  std::uint32_t Word() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(Byte()) << (8 * i);
    return value;
  }
  // Mostly small, so that offsets land in the text, now and then any value at all.
  std::uint32_t Offset() {
    unsigned byte = Byte();
    return byte < 0xF0 ? byte : Word();
  }
  // A byte length, then that many bytes.
  std::string Text() {
    std::string text;
    for (unsigned length = Byte(); length > 0 && !Empty(); --length)
      text += static_cast<char>(Byte());
    return text;
  }
  std::vector<std::uint8_t> Rest() {
    std::vector<std::uint8_t> rest(data_ + std::min(position_, size_), data_ + size_);
    position_ = size_;
    return rest;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

inline void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

// Where each character of a code page 932 text starts, then its length; false when a lead
// byte lacks its second byte.
inline bool CharacterStarts(const std::string& text, std::vector<bool>* starts) {
  starts->assign(text.size() + 1, false);
  for (std::size_t i = 0; i < text.size(); ++i) {
    (*starts)[i] = true;
    if (platform::IsLeadByte(static_cast<unsigned char>(text[i]))) {
      if (i + 1 >= text.size()) return false;
      ++i;
    }
  }
  (*starts)[text.size()] = true;
  return true;
}

// A text the program shows: whole characters and no 0 byte (the mirror reads it up to its 0).
inline void RequireShownText(const std::string& text) {
  std::vector<bool> starts;
  Require(CharacterStarts(text, &starts), "a shown text holds whole characters");
  Require(text.find('\0') == std::string::npos, "a shown text holds no 0 byte");
}

// A composition in the mirror's terms: an attribute a byte, the cursor and the clauses on
// character starts within the text, the clauses rising from 0 to the length.
inline void RequireComposition(const std::string& text, int cursorBytes,
                               const std::vector<int>& clauses,
                               const std::vector<unsigned char>& attributes) {
  RequireShownText(text);
  std::vector<bool> starts;
  CharacterStarts(text, &starts);
  const int length = static_cast<int>(text.size());
  Require(attributes.size() == text.size(), "an attribute for each byte");
  Require(cursorBytes >= 0 && cursorBytes <= length, "the cursor lies within the text");
  Require(starts[static_cast<std::size_t>(cursorBytes)], "the cursor stands at a character");
  if (length > 0) {
    Require(clauses.size() >= 2 && clauses.front() == 0 && clauses.back() == length,
            "the clauses run from 0 to the length");
  }
  for (std::size_t i = 0; i < clauses.size(); ++i) {
    Require(clauses[i] >= 0 && clauses[i] <= length, "a clause lies within the text");
    Require(starts[static_cast<std::size_t>(clauses[i])], "a clause starts at a character");
    if (i > 0) Require(clauses[i] > clauses[i - 1], "the clauses rise");
  }
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (!starts[i + 1])
      Require(attributes[i] == attributes[i + 1], "a character has one attribute");
  }
}

}  // namespace fuzz
