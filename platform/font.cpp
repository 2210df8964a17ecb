#include "font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "canvas.h"
#include "log.h"
#include "platform.h"
#include "text_encoding.h"

namespace platform {
namespace {

constexpr int kDefaultSize = 16;
constexpr int kSemiBold = 600;

struct Glyph {
  int left = 0;  // from the pen to the bitmap's first column
  int top = 0;   // from the baseline up to the bitmap's first row
  int width = 0;
  int height = 0;
  int advance = 0;
  std::vector<unsigned char> mask;  // one byte a pixel, 1 where the glyph is set
};

// Vertical metrics the way a cell-height request sees them, in pixels.
struct CellMetrics {
  int ppem = 0;
  int ascent = 0;
  int height = 0;
  int leading = 0;  // internal plus external
};

struct FontState {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  bool embolden = false;
  int requestedSize = kDefaultSize;
  int builtSize = 0;  // 0: not built for the current settings
  int ascent = 0;
  int raise = 0;  // text is drawn this much higher to make up for leading
  std::unordered_map<unsigned, Glyph> glyphs;
};

FontState font;

int RoundDiv(long numerator, long denominator) {
  return static_cast<int>((numerator + denominator / 2) / denominator);
}

// Metrics of the face requested with a cell height (ascent plus descent) of cellHeight pixels.
CellMetrics MetricsForCellHeight(int cellHeight) {
  const TT_OS2* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(font.face, FT_SFNT_OS2));
  const TT_HoriHeader* hhea =
      static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(font.face, FT_SFNT_HHEA));
  long unitsPerEm = font.face->units_per_EM;
  long winAscent = os2 ? os2->usWinAscent : font.face->ascender;
  long winDescent = os2 ? os2->usWinDescent : -font.face->descender;
  long cellUnits = std::max(1L, winAscent + winDescent);
  CellMetrics m;
  m.ppem = std::max(1, RoundDiv(cellHeight * unitsPerEm, cellUnits));
  m.ascent = RoundDiv(winAscent * m.ppem, unitsPerEm);
  m.height = m.ascent + RoundDiv(winDescent * m.ppem, unitsPerEm);
  long externalUnits = 0;
  if (hhea) {
    externalUnits = hhea->Line_Gap - (cellUnits - (hhea->Ascender - hhea->Descender));
    externalUnits = std::max(0L, externalUnits);
  }
  m.leading = (m.height - m.ppem) + RoundDiv(externalUnits * m.ppem, unitsPerEm);
  return m;
}

// Builds the font for the requested size: the size is the height without leading, so a face
// with leading is asked again with a cell grown by it, and drawn half the growth higher.
void BuildFont() {
  font.glyphs.clear();
  font.builtSize = font.requestedSize;
  if (font.face == nullptr) return;
  int size = font.requestedSize;
  CellMetrics first = MetricsForCellHeight(size);
  CellMetrics chosen = first;
  font.raise = 0;
  if (first.leading > 0 && first.leading < first.height) {
    chosen = MetricsForCellHeight(size * first.height / (first.height - first.leading));
    font.raise = (chosen.height - first.height) / 2;
  }
  FT_Set_Pixel_Sizes(font.face, 0, static_cast<FT_UInt>(chosen.ppem));
  font.ascent = chosen.ascent;
}

unsigned CharacterCode(const unsigned char* text, int length) {
  return length == 2 ? (static_cast<unsigned>(text[0]) << 8) | text[1] : text[0];
}

const Glyph& GlyphFor(const unsigned char* text, int length) {
  unsigned code = CharacterCode(text, length);
  auto found = font.glyphs.find(code);
  if (found != font.glyphs.end()) return found->second;
  Glyph& glyph = font.glyphs[code];
  std::int32_t codePoint =
      Cp932CharToCodePoint(std::string_view(reinterpret_cast<const char*>(text), length));
  FT_UInt index =
      codePoint < 0 ? 0 : FT_Get_Char_Index(font.face, static_cast<FT_ULong>(codePoint));
  if (FT_Load_Glyph(font.face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) !=
      0)
    return glyph;
  const FT_GlyphSlot slot = font.face->glyph;
  glyph.advance = static_cast<int>(slot->advance.x >> 6);
  bool blank = codePoint == 0x20 || codePoint == 0x3000;  // spaces only advance the pen
  const FT_Bitmap& bitmap = slot->bitmap;
  if (blank || bitmap.pixel_mode != FT_PIXEL_MODE_MONO || bitmap.width == 0) return glyph;
  // Semi-bold from a regular face: each row is widened by one pixel to the right, as a
  // synthesised bold does, while the pen advance stays that of the face.
  int extra = font.embolden ? 1 : 0;
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
  glyph.width = static_cast<int>(bitmap.width) + extra;
  glyph.height = static_cast<int>(bitmap.rows);
  glyph.mask.assign(static_cast<size_t>(glyph.width) * glyph.height, 0);
  for (int y = 0; y < glyph.height; ++y) {
    const unsigned char* row = bitmap.buffer + static_cast<long>(y) * bitmap.pitch;
    for (int x = 0; x < static_cast<int>(bitmap.width); ++x) {
      if (row[x >> 3] & (0x80 >> (x & 7))) {
        for (int e = 0; e <= extra; ++e)
          glyph.mask[static_cast<size_t>(y) * glyph.width + x + e] = 1;
      }
    }
  }
  return glyph;
}

// Bytes in the character at text, or 0 for a lead byte whose second byte is not there.
int CharLength(const unsigned char* text, int remaining) {
  if (!IsLeadByte(text[0])) return 1;
  return remaining >= 2 && text[1] != 0 ? 2 : 0;
}

// Calls visit(glyph) for each whole character of the first byteCount bytes of text.
template <typename Visit>
void ForEachGlyph(const char* text, int byteCount, Visit visit) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  for (int i = 0; i < byteCount && bytes[i] != 0;) {
    int length = CharLength(bytes + i, byteCount - i);
    if (length == 0) break;
    visit(GlyphFor(bytes + i, length));
    i += length;
  }
}

std::string FindFaceFile(int* index) {
  // A configuration of our own, destroyed after the lookup: only the file's name is kept.
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return {};
  FcPattern* pattern = FcPatternCreate();
  // The Windows face first, then the faces that stand in for it on Linux.
  for (const char* family :
       {"\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF", "MS Gothic",
        "IPAGothic", "IPAexGothic", "monospace"}) {
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  }
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  std::string file;
  if (match != nullptr) {
    FcChar8* path = nullptr;
    FcCharSet* charset = nullptr;
    bool japanese = FcPatternGetCharSet(match, FC_CHARSET, 0, &charset) == FcResultMatch &&
                    FcCharSetHasChar(charset, 0x3042) && FcCharSetHasChar(charset, 0x30C1) &&
                    FcCharSetHasChar(charset, 0x4EBA);
    if (japanese && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
      file = reinterpret_cast<const char*>(path);
      if (FcPatternGetInteger(match, FC_INDEX, 0, index) != FcResultMatch) *index = 0;
    }
    FcPatternDestroy(match);
  }
  FcConfigDestroy(config);
  return file;
}

// Half-width characters must advance half as far as full-width ones, as the layout assumes.
bool HasHalfAndFullWidths() {
  FT_Set_Pixel_Sizes(font.face, 0, 32);
  auto advance = [](FT_ULong codePoint) -> long {
    FT_UInt index = FT_Get_Char_Index(font.face, codePoint);
    if (index == 0 || FT_Load_Glyph(font.face, index, FT_LOAD_DEFAULT) != 0) return -1;
    return font.face->glyph->advance.x;
  };
  long half = advance('0');
  long full = advance(0x3042);
  return half > 0 && full == 2 * half && advance('-') == half && advance(0x4EBA) == full;
}

}  // namespace

namespace {

std::thread loader;
std::string loadReport;  // written by the loader, logged once it has finished

// Runs on the loader thread: touches only the font's own state until it is joined.
void LoadDefaultFontFace() {
  if (FT_Init_FreeType(&font.library) != 0) {
    font.library = nullptr;
    loadReport = "font: FreeType could not be started; text will not be drawn";
    return;
  }
  int index = 0;
  std::string file = FindFaceFile(&index);
  if (file.empty()) {
    loadReport =
        "font: fontconfig found no fixed-pitch face with Japanese glyphs; text will not be drawn";
    return;
  }
  if (FT_New_Face(font.library, file.c_str(), index, &font.face) != 0 ||
      !FT_IS_SCALABLE(font.face)) {
    if (font.face) FT_Done_Face(font.face);
    font.face = nullptr;
    loadReport =
        "font: " + file + " could not be opened as a scalable face; text will not be drawn";
    return;
  }
  if (!HasHalfAndFullWidths()) {
    FT_Done_Face(font.face);
    font.face = nullptr;
    loadReport =
        "font: " + file + " is not fixed-pitch (half and full widths); text will not be drawn";
    return;
  }
  const TT_OS2* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(font.face, FT_SFNT_OS2));
  font.embolden = os2 == nullptr || os2->usWeightClass < kSemiBold;
  loadReport = "font: " + file + (font.embolden ? ", widened to semi-bold" : "");
}

}  // namespace

void StartLoadingDefaultFontFace() {
  UnloadDefaultFont();
  loader = std::thread(LoadDefaultFontFace);
}

void FinishLoadingDefaultFontFace() {
  if (!loader.joinable()) return;
  loader.join();
  LogUtf8(loadReport);
}

void UnloadDefaultFont() {
  if (loader.joinable()) loader.join();
  font.glyphs.clear();
  if (font.face) FT_Done_Face(font.face);
  if (font.library) FT_Done_FreeType(font.library);
  font = FontState{};
}

int SetFontSize(int size) {
  if (size == -1) size = kDefaultSize;
  if (size <= 0) return -1;
  font.requestedSize = size;
  return RefreshFont();
}

int FontSize() {
  return font.requestedSize;
}

int RefreshFont() {
  if (font.builtSize != font.requestedSize) BuildFont();
  return font.face ? 0 : -1;
}

int TextWidth(const char* text, int byteCount) {
  if (RefreshFont() != 0 || text == nullptr) return 0;
  int width = 0;
  ForEachGlyph(text, byteCount, [&](const Glyph& glyph) { width += glyph.advance; });
  return width;
}

int DrawTextBytes(int x, int y, const char* text, int byteCount, Color color, Color /*edgeColor*/) {
  // The default font has no edge, so the edge colour is never drawn.
  if (RefreshFont() != 0 || text == nullptr) return -1;
  ClipRect clip = CurrentClip();
  Surface& target = CurrentTarget();
  int baseline = y - font.raise + font.ascent;
  int pen = x;
  bool drawn = false;
  ForEachGlyph(text, byteCount, [&](const Glyph& glyph) {
    int originX = pen + glyph.left;
    int originY = baseline - glyph.top;
    for (int gy = 0; gy < glyph.height; ++gy) {
      int py = originY + gy;
      if (py < clip.top || py >= clip.bottom) continue;
      const unsigned char* row = &glyph.mask[static_cast<size_t>(gy) * glyph.width];
      std::uint32_t* out = &target.pixels[static_cast<size_t>(py) * target.width];
      int from = std::max(0, clip.left - originX);
      int to = std::min(glyph.width, clip.right - originX);
      for (int gx = from; gx < to; ++gx) {
        if (row[gx]) out[originX + gx] = color;
      }
      drawn = true;
    }
    pen += glyph.advance;
  });
  if (drawn) NoteTargetDrawn();
  return 0;
}

int DrawText(int x, int y, const char* text, Color color, Color edgeColor) {
  if (text == nullptr) return -1;
  return DrawTextBytes(x, y, text, static_cast<int>(std::char_traits<char>::length(text)), color,
                       edgeColor);
}

int DrawFormattedText(int x, int y, Color color, const char* format, ...) {
  char buffer[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return DrawText(x, y, buffer, color, 0);
}

}  // namespace platform
