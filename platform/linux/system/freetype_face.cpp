// The default font's face on Linux: found by fontconfig, rendered by FreeType one bit a pixel.
// Uses: fontconfig and FreeType; runs on the font loader's thread.
// Cannot: draw in grey levels or colour: glyphs are one bit a pixel.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <malloc.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <string>

#include "platform/core/font_face.h"

namespace platform::face {
namespace {

constexpr int kSemiBold = 600;

FT_Library library = nullptr;
FT_Face face = nullptr;

bool HasJapaneseGlyphs(FcPattern* font) {
  FcCharSet* charset = nullptr;
  return FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) == FcResultMatch &&
         FcCharSetHasChar(charset, 0x3042) && FcCharSetHasChar(charset, 0x30C1) &&
         FcCharSetHasChar(charset, 0x4EBA);
}

// Half-width characters must advance half as far as full-width ones, as the layout assumes.
bool HasHalfAndFullWidths(FT_Face candidate) {
  FT_Set_Pixel_Sizes(candidate, 0, 32);
  auto advance = [candidate](FT_ULong codePoint) -> long {
    FT_UInt index = FT_Get_Char_Index(candidate, codePoint);
    if (index == 0 || FT_Load_Glyph(candidate, index, FT_LOAD_DEFAULT) != 0) return -1;
    return candidate->glyph->advance.x;
  };
  long half = advance('0');
  long full = advance(0x3042);
  return half > 0 && full == 2 * half && advance('-') == half && advance(0x4EBA) == full;
}

// Opens the face of a fontconfig match if it is scalable, has the Japanese glyphs and the half
// and full widths; else says why not.
FT_Face OpenIfSuitable(FcPattern* font, std::string* file, std::string* why) {
  FcChar8* path = nullptr;
  if (FcPatternGetString(font, FC_FILE, 0, &path) != FcResultMatch) return nullptr;
  *file = reinterpret_cast<const char*>(path);
  if (!HasJapaneseGlyphs(font)) {
    *why = "no Japanese glyphs";
    return nullptr;
  }
  int index = 0;
  if (FcPatternGetInteger(font, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
  FT_Face candidate = nullptr;
  if (FT_New_Face(library, file->c_str(), index, &candidate) != 0) {
    *why = "cannot be opened";
    return nullptr;
  }
  if (!FT_IS_SCALABLE(candidate)) {
    *why = "not scalable";
  } else if (!HasHalfAndFullWidths(candidate)) {
    *why = "not fixed-pitch (half and full widths)";
  } else {
    return candidate;
  }
  FT_Done_Face(candidate);
  return nullptr;
}

}  // namespace

bool Load(std::string* report) {
  // Before this thread's first allocation: it allocates on the program's one heap, not on a heap
  // of its own. Its blocks are nearly all freed by the end of the lookup, and the few that are
  // not would keep a page each of an otherwise empty heap for good; on the one heap the program
  // allocates into what the lookup freed.
  mallopt(M_ARENA_MAX, 1);  // NOLINT(concurrency-mt-unsafe): glibc's takes the heap's lock
  if (FT_Init_FreeType(&library) != 0) {
    library = nullptr;
    *report = "font: FreeType could not be started; text will not be drawn";
    return false;
  }
  // A configuration of our own, destroyed after the lookup: only the face is kept.
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) {
    *report = "font: fontconfig could not be started; text will not be drawn";
    return false;
  }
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
  // The best match may be a proportional face: walk the sorted matches to the first that fits.
  FcFontSet* sorted = FcFontSort(config, pattern, FcFalse, nullptr, &result);
  std::string passedOver;
  if (sorted != nullptr) {
    for (int i = 0; i < sorted->nfont && face == nullptr; ++i) {
      FcPattern* font = FcFontRenderPrepare(config, pattern, sorted->fonts[i]);
      if (font == nullptr) continue;
      std::string file, why;
      face = OpenIfSuitable(font, &file, &why);
      if (face != nullptr) {
        *report = "font: " + file;
      } else if (!why.empty() && why != "no Japanese glyphs") {
        passedOver += "; passed over " + file + ": " + why;
      }
      FcPatternDestroy(font);
    }
    FcFontSetDestroy(sorted);
  }
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  if (face == nullptr) {
    *report =
        "font: no fixed-pitch face with Japanese glyphs" + passedOver + "; text will not be drawn";
    return false;
  }
  if (IsLighterThanSemiBold()) *report += ", widened to semi-bold";
  *report += passedOver;
  return true;
}

// glibc keeps freed pages with the program: the lookup's, the faces tried and what the loading
// thread held for reuse go back now.
void GiveBackLoadingMemory() {
  malloc_trim(0);
}

void Unload() {
  if (face) FT_Done_Face(face);
  if (library) FT_Done_FreeType(library);
  face = nullptr;
  library = nullptr;
}

bool IsLighterThanSemiBold() {
  const TT_OS2* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  return os2 == nullptr || os2->usWeightClass < kSemiBold;
}

VerticalUnits Units() {
  const TT_OS2* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const TT_HoriHeader* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  VerticalUnits units;
  units.unitsPerEm = face->units_per_EM;
  units.winAscent = os2 ? os2->usWinAscent : face->ascender;
  units.winDescent = os2 ? os2->usWinDescent : -face->descender;
  units.hheaAscender = hhea ? hhea->Ascender : units.winAscent;
  units.hheaDescender = hhea ? hhea->Descender : -units.winDescent;
  units.lineGap = hhea ? hhea->Line_Gap : 0;
  return units;
}

void SetRenderSize(const CellMetrics& metrics) {
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(metrics.ppem));
}

bool Render(std::int32_t codePoint, Glyph* glyph) {
  FT_UInt index = codePoint < 0 ? 0 : FT_Get_Char_Index(face, static_cast<FT_ULong>(codePoint));
  if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0)
    return false;
  const FT_GlyphSlot slot = face->glyph;
  glyph->advance = static_cast<int>(slot->advance.x >> 6);
  bool blank = codePoint == 0x20 || codePoint == 0x3000;  // spaces only advance the pen
  const FT_Bitmap& bitmap = slot->bitmap;
  if (blank || bitmap.pixel_mode != FT_PIXEL_MODE_MONO || bitmap.width == 0) return true;
  glyph->left = slot->bitmap_left;
  glyph->top = slot->bitmap_top;
  glyph->width = static_cast<int>(bitmap.width);
  glyph->height = static_cast<int>(bitmap.rows);
  glyph->mask.assign(static_cast<size_t>(glyph->width) * glyph->height, 0);
  for (int y = 0; y < glyph->height; ++y) {
    const unsigned char* row = bitmap.buffer + static_cast<long>(y) * bitmap.pitch;
    for (int x = 0; x < glyph->width; ++x) {
      if (row[x >> 3] & (0x80 >> (x & 7)))
        glyph->mask[static_cast<size_t>(y) * glyph->width + x] = 1;
    }
  }
  return true;
}

}  // namespace platform::face
