#include "platform/core/font.h"

#include <pthread.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <unordered_map>

#include "platform/core/canvas.h"
#include "platform/core/font_face.h"
#include "platform/core/log.h"
#include "platform/core/text_encoding.h"
#include "platform/platform.h"

namespace platform {
namespace {

constexpr int kDefaultSize = 16;

using face::Glyph;

struct FontState {
  bool loaded = false;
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

// The metrics a cell-height request sees: the cell is the face's Windows ascent plus descent,
// the external leading what the hhea line gap adds beyond it.
face::CellMetrics MetricsForCellHeight(const face::VerticalUnits& units, int cellHeight) {
  long cellUnits = std::max(1L, units.winAscent + units.winDescent);
  long unitsPerEm = std::max(1L, units.unitsPerEm);
  face::CellMetrics m;
  m.ppem = std::max(1, RoundDiv(cellHeight * unitsPerEm, cellUnits));
  m.ascent = RoundDiv(units.winAscent * m.ppem, unitsPerEm);
  m.height = m.ascent + RoundDiv(units.winDescent * m.ppem, unitsPerEm);
  long externalUnits =
      std::max(0L, units.lineGap - (cellUnits - (units.hheaAscender - units.hheaDescender)));
  m.leading = (m.height - m.ppem) + RoundDiv(externalUnits * m.ppem, unitsPerEm);
  return m;
}

// Builds the font for the requested size: the size is the height without leading, so a face
// with leading is asked again with a cell grown by it, and drawn half the growth higher.
void BuildFont() {
  font.glyphs.clear();
  font.builtSize = font.requestedSize;
  if (!font.loaded) return;
  int size = font.requestedSize;
  const face::VerticalUnits units = face::Units();
  face::CellMetrics first = MetricsForCellHeight(units, size);
  face::CellMetrics chosen = first;
  font.raise = 0;
  if (first.leading > 0 && first.leading < first.height) {
    chosen = MetricsForCellHeight(units, size * first.height / (first.height - first.leading));
    font.raise = (chosen.height - first.height) / 2;
  }
  face::SetRenderSize(chosen);
  font.ascent = chosen.ascent;
}

unsigned CharacterCode(const unsigned char* text, int length) {
  return length == 2 ? (static_cast<unsigned>(text[0]) << 8) | text[1] : text[0];
}

// Semi-bold from a regular face: each row is widened by one pixel to the right, as a
// synthesised bold does, while the pen advance stays that of the face.
void Embolden(Glyph* glyph) {
  if (glyph->mask.empty()) return;
  Glyph wide = *glyph;
  wide.width = glyph->width + 1;
  wide.mask.assign(static_cast<size_t>(wide.width) * wide.height, 0);
  for (int y = 0; y < glyph->height; ++y) {
    for (int x = 0; x < glyph->width; ++x) {
      if (!glyph->mask[static_cast<size_t>(y) * glyph->width + x]) continue;
      wide.mask[static_cast<size_t>(y) * wide.width + x] = 1;
      wide.mask[static_cast<size_t>(y) * wide.width + x + 1] = 1;
    }
  }
  *glyph = std::move(wide);
}

const Glyph& GlyphFor(const unsigned char* text, int length) {
  unsigned code = CharacterCode(text, length);
  auto found = font.glyphs.find(code);
  if (found != font.glyphs.end()) return found->second;
  Glyph& glyph = font.glyphs[code];
  std::int32_t codePoint =
      Cp932CharToCodePoint(std::string_view(reinterpret_cast<const char*>(text), length));
  if (!face::Render(codePoint, &glyph)) {
    glyph = Glyph{};
    return glyph;
  }
  if (font.embolden) Embolden(&glyph);
  return glyph;
}

// Calls visit(glyph) for each whole character of the first byteCount bytes of text.
template <typename Visit>
void ForEachGlyph(const char* text, int byteCount, Visit visit) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  for (int i = 0, length = 0; (length = CharLength(text + i, byteCount - i)) > 0; i += length)
    visit(GlyphFor(bytes + i, length));
}

}  // namespace

namespace {

pthread_t loader;
bool loaderRunning = false;
std::string loadReport;  // written by the loader, logged once it has finished
bool loadSucceeded = false;

// Runs on the loader thread: touches only the face's own state until it is joined.
void* LoadFace(void*) {
  loadSucceeded = face::Load(&loadReport);
  return nullptr;
}

}  // namespace

int StartLoadingDefaultFontFace() {
  UnloadDefaultFont();
  // pthread_create reports a failure where std::thread would end the process.
  if (pthread_create(&loader, nullptr, LoadFace, nullptr) != 0) {
    LogUtf8("the font loader's worker thread cannot be started");
    return -1;
  }
  loaderRunning = true;
  return 0;
}

bool LoadingDefaultFontFace() {
  return loaderRunning;
}

void FinishLoadingDefaultFontFace() {
  if (!loaderRunning) return;
  pthread_join(loader, nullptr);
  loaderRunning = false;
  face::GiveBackLoadingMemory();
  font.loaded = loadSucceeded;
  if (font.loaded) font.embolden = face::IsLighterThanSemiBold();
  LogUtf8(loadReport);
}

void UnloadDefaultFont() {
  if (loaderRunning) pthread_join(loader, nullptr);
  loaderRunning = false;
  face::Unload();
  font = FontState{};
  loadReport.clear();
  loadSucceeded = false;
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
  return font.loaded ? 0 : -1;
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

// printf-style by the platform's interface; the compiler checks each format against its
// arguments. A text longer than the buffer is cut; a format that the C library cannot carry
// out draws nothing.
// NOLINTNEXTLINE(cert-dcl50-cpp)
int DrawFormattedText(int x, int y, Color color, const char* format, ...) {
  if (format == nullptr) return -1;
  char buffer[2048];
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (length < 0) return -1;
  return DrawText(x, y, buffer, color, 0);
}

}  // namespace platform
