// The default font's face on Windows: a GDI font, rendered one bit a pixel by
// GetGlyphOutlineW. The cell metrics come from the face's own tables, as on Linux, so that
// both platforms render the same face at the same size with the same ink.
// Uses: GDI; runs on the font loader's thread.
// Cannot: draw in grey levels or colour: glyphs are one bit a pixel.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/font_face.h"
#include "platform/win32/wide_text.h"

namespace platform::face {
namespace {

constexpr int kSemiBold = 600;
constexpr int kProbeHeight = 32;

HDC dc = nullptr;
HFONT font = nullptr;
std::wstring faceName;     // the face GDI gave
std::wstring requestName;  // the name that asked for it

VerticalUnits units;  // from the face's OS/2, hhea and head tables
int weight = 0;       // its OS/2 weight class

constexpr DWORD Tag(char a, char b, char c, char d) {
  return static_cast<DWORD>(a) | static_cast<DWORD>(b) << 8 | static_cast<DWORD>(c) << 16 |
         static_cast<DWORD>(d) << 24;
}

bool ReadTable(DWORD tag, std::vector<unsigned char>* data) {
  DWORD size = GetFontData(dc, tag, 0, nullptr, 0);
  if (size == GDI_ERROR || size == 0) return false;
  data->resize(size);
  return GetFontData(dc, tag, 0, data->data(), size) == size;
}

long BigEndian16(const std::vector<unsigned char>& data, size_t at, bool isSigned) {
  if (at + 2 > data.size()) return 0;
  unsigned value = static_cast<unsigned>(data[at]) << 8 | data[at + 1];
  return isSigned ? static_cast<short>(value) : static_cast<long>(value);
}

bool ReadFaceTables() {
  std::vector<unsigned char> os2, hhea, head;
  if (!ReadTable(Tag('O', 'S', '/', '2'), &os2) || !ReadTable(Tag('h', 'h', 'e', 'a'), &hhea) ||
      !ReadTable(Tag('h', 'e', 'a', 'd'), &head) || os2.size() < 78 || hhea.size() < 10 ||
      head.size() < 20)
    return false;
  weight = static_cast<int>(BigEndian16(os2, 4, false));
  units.winAscent = BigEndian16(os2, 74, false);
  units.winDescent = BigEndian16(os2, 76, false);
  units.hheaAscender = BigEndian16(hhea, 4, true);
  units.hheaDescender = BigEndian16(hhea, 6, true);
  units.lineGap = BigEndian16(hhea, 8, true);
  units.unitsPerEm = BigEndian16(head, 18, false);
  return units.unitsPerEm > 0;
}

HFONT MakeFont(const wchar_t* name, int pixelHeight) {
  LOGFONTW request{};
  request.lfHeight = -pixelHeight;  // the em, as FreeType's pixel size
  request.lfWeight = FW_NORMAL;     // the font module widens the glyphs itself
  request.lfCharSet = SHIFTJIS_CHARSET;
  request.lfOutPrecision = OUT_TT_ONLY_PRECIS;
  request.lfQuality = NONANTIALIASED_QUALITY;
  request.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  lstrcpynW(request.lfFaceName, name, LF_FACESIZE);
  return CreateFontIndirectW(&request);
}

int Advance(wchar_t c) {
  GLYPHMETRICS metrics{};
  const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  WORD index = 0;
  if (GetGlyphIndicesW(dc, &c, 1, &index, GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR ||
      index == 0xFFFF)
    return -1;
  if (GetGlyphOutlineW(dc, c, GGO_METRICS, &metrics, 0, nullptr, &identity) == GDI_ERROR) return -1;
  return metrics.gmCellIncX;
}

// Japanese glyphs, and half-width characters half as wide as full-width ones.
bool IsSuitable(std::string* why) {
  int half = Advance(L'0');
  int full = Advance(0x3042);
  if (full <= 0 || Advance(0x30C1) <= 0 || Advance(0x4EBA) <= 0) {
    *why = "no Japanese glyphs";
    return false;
  }
  if (half <= 0 || full != 2 * half || Advance(L'-') != half || Advance(0x4EBA) != full) {
    *why = "not fixed-pitch (half and full widths)";
    return false;
  }
  if (!ReadFaceTables()) {
    *why = "no OS/2, hhea or head table";
    return false;
  }
  return true;
}

}  // namespace

bool Load(std::string* report) {
  dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) {
    *report = "font: no device context; text will not be drawn";
    return false;
  }
  std::string passedOver;
  // The Windows face first; where it is missing, the face that stands in for it on Linux.
  for (const wchar_t* name : {L"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF", L"IPAGothic"}) {
    font = MakeFont(name, kProbeHeight);
    if (font == nullptr) continue;
    SelectObject(dc, font);
    wchar_t used[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, used);
    std::string why;
    if (IsSuitable(&why)) {
      faceName = used;
      requestName = name;
      *report = "font: " + Utf8FromWide(faceName) + " (asked for " + Utf8FromWide(name) + ")";
      if (IsLighterThanSemiBold()) *report += ", widened to semi-bold";
      *report += passedOver;
      return true;
    }
    passedOver += "; passed over " + Utf8FromWide(used) + " for " + Utf8FromWide(name) + ": " + why;
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
    font = nullptr;
  }
  *report =
      "font: no fixed-pitch face with Japanese glyphs" + passedOver + "; text will not be drawn";
  return false;
}

void GiveBackLoadingMemory() {}  // the GDI face's loading frees its memory as it goes

void Unload() {
  if (dc != nullptr) {
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteDC(dc);
  }
  if (font != nullptr) DeleteObject(font);
  dc = nullptr;
  font = nullptr;
  faceName.clear();
  requestName.clear();
  units = VerticalUnits{};
  weight = 0;
}

bool IsLighterThanSemiBold() {
  return weight < kSemiBold;
}

VerticalUnits Units() {
  return units;
}

void SetRenderSize(const CellMetrics& metrics) {
  HFONT sized = MakeFont(requestName.c_str(), metrics.ppem);
  if (sized == nullptr) return;
  SelectObject(dc, sized);
  DeleteObject(font);
  font = sized;
}

bool Render(std::int32_t codePoint, Glyph* glyph) {
  const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  GLYPHMETRICS metrics{};
  // A character that is not there is drawn as the face's missing glyph, index 0.
  UINT format = GGO_BITMAP;
  UINT character = static_cast<UINT>(codePoint);
  if (codePoint < 0 || codePoint > 0xFFFF) {
    format |= GGO_GLYPH_INDEX;
    character = 0;
  }
  DWORD size = GetGlyphOutlineW(dc, character, format, &metrics, 0, nullptr, &identity);
  if (size == GDI_ERROR) return false;
  glyph->advance = metrics.gmCellIncX;
  bool blank = codePoint == 0x20 || codePoint == 0x3000;  // spaces only advance the pen
  if (blank || size == 0) return true;
  std::vector<unsigned char> bits(size);
  if (GetGlyphOutlineW(dc, character, format, &metrics, size, bits.data(), &identity) == GDI_ERROR)
    return false;
  // Rows are padded to 4 bytes. The box may be larger than the ink: the origin places it.
  const int width = static_cast<int>(metrics.gmBlackBoxX);
  const int height = static_cast<int>(metrics.gmBlackBoxY);
  const size_t pitch = ((static_cast<size_t>(width) + 31) / 32) * 4;
  if (pitch * static_cast<size_t>(height) > bits.size()) return false;
  glyph->left = metrics.gmptGlyphOrigin.x;
  glyph->top = metrics.gmptGlyphOrigin.y;
  glyph->width = width;
  glyph->height = height;
  glyph->mask.assign(static_cast<size_t>(width) * height, 0);
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = &bits[static_cast<size_t>(y) * pitch];
    for (int x = 0; x < width; ++x) {
      if (row[x >> 3] & (0x80 >> (x & 7))) glyph->mask[static_cast<size_t>(y) * width + x] = 1;
    }
  }
  return true;
}

}  // namespace platform::face
