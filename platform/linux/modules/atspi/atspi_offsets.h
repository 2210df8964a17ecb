// The numbers a client of the accessibility bus sends (offsets, ranges, points) kept within
// the text or the box they are about, with no arithmetic on them before they are: any int may
// arrive, the int's limits included.
// Uses: nothing but the C++ library, so that it is tested without a bus.
// Cannot: tell a client that its number was out of range: it gets the nearest answer.
#pragma once

namespace platform::accessibility::atspi {

// Characters [start, end) of a text of `length` characters.
struct CharacterRange {
  int start = 0;
  int end = 0;
};

// The character at `offset`; empty at the nearer end of the text when the offset is outside it.
CharacterRange CharacterAt(int offset, int length);

// The range a client asks for, its start kept within the text and its end within [start, length].
CharacterRange RangeWithin(int start, int end, int length);

// The offset `shift` characters from `offset`, or -1 when that lies outside the text.
int ShiftedOffset(int offset, int shift, int length);

// A range of cells `cell` wide starting at `x`: its left edge and width, kept within an int.
void CellsOf(int x, int cell, CharacterRange range, int* left, int* width);

// Whether the point lies in the box at (x, y), width by height.
bool Inside(int px, int py, int x, int y, int width, int height);

}  // namespace platform::accessibility::atspi
