#include "headless_fixture.h"

void HeadlessTest::SetUp() {
  platform::headless::Reset();
  platform::SetWindowHooks({});
  calcState = {};
}

void HeadlessTest::TearDown() { platform::Shutdown(); }

void HeadlessTest::StartPlatform() {
  platform::SetGraphicsMode(640, 480, 16, 60);
  platform::SetWindowed(1);
  ASSERT_EQ(platform::Init(), 0);
  platform::SetDrawTarget(platform::kBackBuffer);
}

void HeadlessTest::DrawCalculatorFrame() {
  platform::Clear();
  UpdateFrame();
}

int CountPixels(const std::vector<std::uint32_t>& pixels, int x1, int y1, int x2, int y2,
                std::uint32_t color) {
  int count = 0;
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) count += pixels[static_cast<size_t>(y) * 640 + x] == color;
  }
  return count;
}

int CountOtherPixels(const std::vector<std::uint32_t>& pixels, int x1, int y1, int x2, int y2,
                     std::uint32_t color) {
  return (x2 - x1 + 1) * (y2 - y1 + 1) - CountPixels(pixels, x1, y1, x2, y2, color);
}
