// The platform's one default font: a fixed-pitch Japanese face found by fontconfig, rendered by
// FreeType one bit per pixel, its glyphs cached per character until its size changes.
#pragma once

namespace platform {

// Finds and opens the face on a worker thread, so that it overlaps the window's creation;
// finishing waits for it and logs the face, or why there is none.
void StartLoadingDefaultFontFace();
void FinishLoadingDefaultFontFace();
void UnloadDefaultFont();

}  // namespace platform
