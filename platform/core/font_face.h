// What a platform provides for the default font: a fixed-pitch Japanese face, its vertical
// metrics for a requested cell height, and one-bit glyphs. The font module above it turns the
// program's size into a cell height, caches the glyphs and draws them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::face {

// The face's vertical numbers in font units, from its OS/2, hhea and head tables. A face
// without an hhea table has a line gap of 0 and the hhea extent of the Windows cell.
struct VerticalUnits {
  long unitsPerEm = 0;
  long winAscent = 0;
  long winDescent = 0;
  long hheaAscender = 0;
  long hheaDescender = 0;
  long lineGap = 0;
};

// Vertical metrics of the face requested with some cell height, in pixels.
struct CellMetrics {
  int ppem = 0;     // the size at which glyphs are rendered
  int ascent = 0;   // from the top of the cell to the baseline
  int height = 0;   // ascent plus descent
  int leading = 0;  // internal plus external
};

struct Glyph {
  int left = 0;  // from the pen to the bitmap's first column
  int top = 0;   // from the baseline up to the bitmap's first row
  int width = 0;
  int height = 0;
  int advance = 0;
  std::vector<unsigned char> mask;  // one byte a pixel, 1 where the glyph is set
};

// Finds and opens the face. May run on a worker thread; touches only the face's own state.
// *report says which face was chosen, or why there is none.
bool Load(std::string* report);
// After the loading thread has ended: gives the system back what loading freed (the loading
// thread's cached blocks return to its heap only as it ends).
void GiveBackLoadingMemory();
void Unload();
// Whether the face is lighter than semi-bold, so that its glyphs are to be widened.
bool IsLighterThanSemiBold();
VerticalUnits Units();
void SetRenderSize(const CellMetrics& metrics);
// Renders one character at the current size; false when the face cannot render it at all.
// A blank character (a space) gets its advance and no mask.
bool Render(std::int32_t codePoint, Glyph* glyph);

}  // namespace platform::face
