// The platform's one default font: a fixed-pitch Japanese face found by fontconfig, rendered by
// FreeType one bit per pixel, its glyphs cached per character until its size changes.
#pragma once

namespace platform {

void LoadDefaultFontFace();  // finds the face; logs why when there is none
void UnloadDefaultFont();

}  // namespace platform
