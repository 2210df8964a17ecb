// The platform's one default font: the face a platform provides (font_face.h), its size turned
// into a cell height, its one-bit glyphs cached per character until the size changes.
#pragma once

namespace platform {

// Finds and opens the face on a worker thread; -1 when the thread cannot be started.
// Finishing waits for it and logs the face, or why there is none.
int StartLoadingDefaultFontFace();
void FinishLoadingDefaultFontFace();
void UnloadDefaultFont();
bool LoadingDefaultFontFace();  // whether the worker thread runs

}  // namespace platform
