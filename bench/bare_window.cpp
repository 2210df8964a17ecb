// The floor to compare the program with: a bare SDL2 window that draws a comparable frame in
// software through the plain window surface, paced at 60 Hz by an absolute deadline: a grey
// screen, four black boxes, two green outlines and the same labels and values in the same
// face, its glyphs rendered once by FreeType and copied in every frame.
// Built by scripts/measure. Ends on Escape or when the window is closed.
#include <SDL.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <time.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace {

// A rendered character: left and top place the bitmap relative to the pen and the baseline, and
// pitch is the bytes in one bitmap row. Each pixel is one bit, the leftmost in the highest bit of
// its byte.
struct Glyph {
  int left, top, width, height, pitch, advance;
  std::vector<unsigned char> bits;
};

// Filled by GlyphFor on first use. A std::map keeps references to its elements valid while others
// are added.
std::map<char32_t, Glyph> glyphs;
FT_Face face = nullptr;

void FillRect(SDL_Surface* surface, int x, int y, int w, int h, Uint32 color) {
  SDL_Rect rect{x, y, w, h};
  SDL_FillRect(surface, &rect, color);
}

// Asks fontconfig for the face by name; when it is not installed, the closest match is used. If no
// face can be opened, the frame is drawn without text.
void LoadFace() {
  FcConfig* config = FcInitLoadConfigAndFonts();
  FcPattern* pattern =
      FcNameParse(reinterpret_cast<const FcChar8*>("IPAGothic:lang=ja:spacing=mono"));
  // Both substitutions have to run before FcFontMatch, which expects a completed pattern.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcChar8* file = nullptr;
  FT_Library library;
  FT_Init_FreeType(&library);
  // The file name belongs to match, so the face is opened before match is destroyed.
  if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
      FT_New_Face(library, reinterpret_cast<const char*>(file), 0, &face) == 0)
    FT_Set_Pixel_Sizes(face, 0, 32);
  FcPatternDestroy(pattern);
  if (match) FcPatternDestroy(match);
  FcConfigDestroy(config);
}

const Glyph& GlyphFor(char32_t c) {
  auto found = glyphs.find(c);
  if (found != glyphs.end()) return found->second;
  // Inserts a zeroed glyph first. If rendering fails, that empty one stays cached: it draws
  // nothing, advances by 0 and is not tried again.
  Glyph& glyph = glyphs[c];
  if (face &&
      FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) == 0) {
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    // The bits are copied because the next FT_Load_Char reuses the face's glyph slot. The advance
    // is in 64ths of a pixel, so 1024 becomes 16.
    glyph = {face->glyph->bitmap_left,
             face->glyph->bitmap_top,
             static_cast<int>(bitmap.width),
             static_cast<int>(bitmap.rows),
             bitmap.pitch,
             static_cast<int>(face->glyph->advance.x >> 6),
             std::vector<unsigned char>(bitmap.buffer, bitmap.buffer + bitmap.rows * bitmap.pitch)};
  }
  return glyph;
}

// Here y is the top of the line and the baseline lies 28 pixels below it: with y 5 and a glyph top
// of 26, the first row lands on 7. Pixels are written as 32-bit values without clipping, so the
// text must lie inside the surface.
void DrawText(SDL_Surface* surface, int x, int y, const std::u32string& text, Uint32 color) {
  for (char32_t c : text) {
    const Glyph& glyph = GlyphFor(c);
    for (int row = 0; row < glyph.height; ++row) {
      int py = y + 28 - glyph.top + row;
      auto* line =
          reinterpret_cast<Uint32*>(static_cast<char*>(surface->pixels) + py * surface->pitch);
      for (int col = 0; col < glyph.width; ++col) {
        // For col 10 this tests byte 1 of the row with the mask 0x20.
        if (glyph.bits[static_cast<size_t>(row * glyph.pitch + col / 8)] & (0x80 >> (col % 8)))
          line[x + glyph.left + col] = color;
      }
    }
    x += glyph.advance;
  }
}

}  // namespace

int main() {
  // Keeps SDL from putting an accelerated renderer behind the window surface; it has to be set
  // before the surface is first requested.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("bare window", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, 640, 480, SDL_WINDOW_SHOWN);
  if (window == nullptr) return 1;
  LoadFace();
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  // This black update comes before the loop because frame_counter.c takes the second update as the
  // first frame.
  SDL_FillRect(surface, nullptr, 0);
  SDL_UpdateWindowSurface(window);
  timespec tick{};
  clock_gettime(CLOCK_MONOTONIC, &tick);
  // Whole nanoseconds: 16,666,666.
  const long period = 1'000'000'000L / 60;
  for (bool running = true; running;) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      if (event.type == SDL_QUIT) running = false;
      if (event.type == SDL_KEYDOWN && event.key.keysym.scancode == SDL_SCANCODE_ESCAPE)
        running = false;
    }
    // A grey screen with four black boxes and two green outlines, like the calculator's.
    FillRect(surface, 0, 0, 640, 480, SDL_MapRGB(surface->format, 80, 80, 80));
    // The boxes start at y 35, 135, 235 and 335, as ValueBox places them.
    for (int row = 0; row < 4; ++row) FillRect(surface, 250, 35 + 100 * row, 130, 32, 0);
    for (int x : {213, 385}) {
      Uint32 green = SDL_MapRGB(surface->format, 0, 255, 0);
      FillRect(surface, x, 335, 32, 1, green);
      FillRect(surface, x, 366, 32, 1, green);
      FillRect(surface, x, 335, 1, 32, green);
      FillRect(surface, x + 31, 335, 1, 32, green);
    }
    const std::u32string labels[] = {U"全体人数", U"チーム数", U"片チームの人数", U"退散人数"};
    // The numbers agree with the calculator's formula: (100 - 2) / 3 is 32 in whole people.
    const std::u32string values[] = {U"100", U"3", U" 32", U" 2"};
    const int valueX[] = {253, 300, 242, 242};
    Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
    Uint32 white = SDL_MapRGB(surface->format, 255, 255, 255);
    for (int row = 0; row < 4; ++row) {
      DrawText(surface, row == 2 ? 200 : 245, 5 + 100 * row, labels[row], black);
      DrawText(surface, valueX[row], 35 + 100 * row, values[row], white);
    }
    SDL_UpdateWindowSurface(window);
    // The deadline advances from the previous deadline, not from the current time, so drawing time
    // does not add to the period. The nanoseconds must stay below one second: 990,000,000 becomes
    // 6,666,666 with a second carried.
    tick.tv_nsec += period;
    if (tick.tv_nsec >= 1'000'000'000L) {
      tick.tv_nsec -= 1'000'000'000L;
      ++tick.tv_sec;
    }
    // A deadline already past returns at once, so late frames catch up.
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &tick, nullptr);
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
