// Writes the calculator's screen as the headless platform draws it, as a binary PPM, for
// comparison with a screenshot of the real window.
// Usage: render_reference OUT.ppm TOTAL TEAMS LEFT
#include <cstdio>
#include <cstdlib>

#include "app/calc_state.h"
#include "platform/headless.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s OUT.ppm TOTAL TEAMS LEFT\n", argv[0]);
    return 2;
  }
  platform::headless::Reset();
  platform::SetGraphicsMode(640, 480, 16, 60);
  if (platform::Init() != 0) return 1;
  platform::SetDrawTarget(platform::kBackBuffer);
  platform::headless::SetMouse(-100, -100, 0);
  calcState.totalPlayers = std::atoi(argv[2]);
  calcState.teamCount = std::atoi(argv[3]);
  calcState.leftPlayers = std::atoi(argv[4]);
  for (int frame = 0; frame < 2; ++frame) {
    platform::Clear();
    UpdateFrame();
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) return 1;
  std::fprintf(out, "P6\n640 480\n255\n");
  for (std::uint32_t pixel : platform::headless::BackPixels()) {
    unsigned char rgb[3] = {static_cast<unsigned char>(pixel >> 16),
                            static_cast<unsigned char>(pixel >> 8),
                            static_cast<unsigned char>(pixel)};
    std::fwrite(rgb, 1, 3, out);
  }
  std::fclose(out);
  platform::Shutdown();
  return 0;
}
