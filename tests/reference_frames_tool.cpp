// Writes the reference frames as PNG files into a folder (scripts/update-references runs it).
// Usage: reference_frames OUT_DIR [NAME...]
#include <cstdio>
#include <string>
#include <vector>

#include "png_image.h"
#include "reference_frames.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR [NAME...]\n", argv[0]);
    return 2;
  }
  std::vector<std::string> names(argv + 2, argv + argc);
  if (names.empty()) names = ReferenceFrameNames();
  for (const std::string& name : names) {
    PngImage image{640, 480, {}};
    std::string path = std::string(argv[1]) + "/" + name + ".png";
    if (RenderReferenceFrame(name, &image.pixels) != 0 || WritePng(path, image) != 0) {
      std::fprintf(stderr, "%s: cannot be drawn or written\n", path.c_str());
      return 1;
    }
    std::printf("%s\n", path.c_str());
  }
  return 0;
}
