// The input method's overlay at a field's cursor: the composition with its clauses and cursor,
// the page of candidates, and the name of the conversion mode, drawn from the mirror
// (ime_composition.h) in the field style.
#pragma once

// At the cursor's x and y, with pageSize candidates to a page: 0, or -1 while the input method
// is off or closed.
int DrawImeComposition(int x, int y, int pageSize);
// At (x, y), kept within the draw area: the conversion mode while the input method is open.
int DrawImeModeName(int x, int y);
// The conversion mode's name as drawn (code page 932), or nullptr while the input method is
// closed.
const char* ImeModeName();
