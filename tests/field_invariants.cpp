/*
 * Checks one text field and returns the first broken rule it meets, or an empty string when all of
 * them hold. The order of the checks matters: the length is bounded before it indexes the text,
 * and each position is bounded before it indexes the table of character starts.
 */
#include "field_invariants.h"

#include <cstring>
#include <vector>

#include "platform/platform.h"

std::string FieldInvariantViolation(const InputField& f) {
  const char* text = f.text.get();
  if (f.textLength < 0 || f.textLength > f.maxLength) return "textLength out of 0 to maxLength";
  if (text[f.textLength] != 0) return "no 0 at textLength";
  if (static_cast<int>(std::strlen(text)) != f.textLength) return "a 0 inside the text";
  if (f.cursorPos < 0 || f.cursorPos > f.textLength) return "cursorPos out of the text";
  if (f.scrollStart < 0 || f.scrollStart > f.textLength) return "scrollStart out of the text";
  if ((f.selAnchor == -1) != (f.selEnd == -1))
    return "selAnchor and selEnd disagree on a selection";
  // Character starts, walking from the beginning.
  std::vector<bool> starts(static_cast<size_t>(f.textLength) + 1, false);
  // The end counts as a start too, since the cursor may stand after the last character. A two-byte
  // character and a one-byte one give starts 0, 2 and 3, so position 1 is refused.
  for (int i = 0; i <= f.textLength;) {
    starts[static_cast<size_t>(i)] = true;
    if (i == f.textLength) break;
    i += platform::IsLeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
    if (i > f.textLength) return "a lead byte without its second byte";
  }
  if (!starts[static_cast<size_t>(f.cursorPos)]) return "cursorPos inside a character";
  if (!starts[static_cast<size_t>(f.scrollStart)]) return "scrollStart inside a character";
  if (f.selAnchor != -1) {
    if (f.selAnchor < 0 || f.selAnchor > f.textLength || f.selEnd < 0 || f.selEnd > f.textLength)
      return "selection out of the text";
    if (!starts[static_cast<size_t>(f.selAnchor)] || !starts[static_cast<size_t>(f.selEnd)])
      return "selection end inside a character";
  }
  return {};
}
