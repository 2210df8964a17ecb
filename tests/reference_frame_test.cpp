// Whole frames of the screen's states, drawn headless, against the reference PNG files that the
// window tests also compare with: any pixel out of place fails. After a reviewed change of the
// drawing, scripts/update-references writes the files anew.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "headless_fixture.h"
#include "png_image.h"
#include "reference_frames.h"

namespace {

class ReferenceFrameTest : public HeadlessTest,
                           public ::testing::WithParamInterface<std::string> {};

TEST_P(ReferenceFrameTest, HeadlessFrameEqualsTheReferenceFile) {
  const std::string& name = GetParam();
  PngImage reference;
  std::string why;
  ASSERT_EQ(ReadPng(std::string(TOKINURA_REFERENCE_DIR) + "/" + name + ".png", &reference, &why), 0)
      << why;
  ASSERT_EQ(reference.width, 640);
  ASSERT_EQ(reference.height, 480);
  PngImage drawn{640, 480, {}};
  ASSERT_EQ(RenderReferenceFrame(name, &drawn.pixels), 0);
  int differing = 0, left = 640, top = 480, right = -1, bottom = -1;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      size_t at = static_cast<size_t>(y) * 640 + x;
      if (drawn.pixels[at] == reference.pixels[at]) continue;
      ++differing;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  if (differing != 0) {
    std::filesystem::create_directories(TOKINURA_FRAME_OUT);
    WritePng(std::string(TOKINURA_FRAME_OUT) + "/" + name + ".png", drawn);
  }
  EXPECT_EQ(differing, 0) << name << ": pixels differ in (" << left << ", " << top << ") to ("
                          << right << ", " << bottom << "); the frame drawn is in "
                          << TOKINURA_FRAME_OUT;
}

INSTANTIATE_TEST_SUITE_P(States, ReferenceFrameTest, ::testing::ValuesIn(ReferenceFrameNames()),
                         [](const auto& info) { return info.param; });

// Every file in the folder is a state's, so none is left unchecked.
TEST(ReferenceFolderTest, HoldsTheFramesOfTheStatesAndNothingElse) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(TOKINURA_REFERENCE_DIR))
    found.push_back(entry.path().stem().string());
  std::vector<std::string> names = ReferenceFrameNames();
  std::sort(found.begin(), found.end());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(found, names);
}

}  // namespace
