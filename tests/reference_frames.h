// The screen's states whose whole frames are kept as reference PNG files in tests/reference/:
// each is drawn by the headless platform from a fresh start, as the program runs it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The names of the states, each that of its file without ".png".
const std::vector<std::string>& ReferenceFrameNames();

// The frame that the window shows in the state of that name, 640 by 480 pixels 0xRRGGBB; 0, or
// -1 for an unknown name or a platform that did not start. Uses and ends the headless platform.
int RenderReferenceFrame(const std::string& name, std::vector<std::uint32_t>* pixels);
