// Whole frames as PNG files: written as 8-bit RGB, read back from 8-bit RGB or RGBA (the forms
// that the reference frames and the screenshots of the window tests take).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PngImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB, row after row
};

// 0, or -1 when the file cannot be written.
int WritePng(const std::string& path, const PngImage& image);
// 0, or -1 when the file is missing or not a PNG of those forms (*why says which).
int ReadPng(const std::string& path, PngImage* image, std::string* why);
