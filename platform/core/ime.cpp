// The input method as far as the window system lets the program steer it.
#include <array>

#include "platform/core/backend.h"
#include "platform/platform.h"
#include "platform/core/session.h"

namespace platform {

int SetImeAvailable(int enabled) {
  Session& session = CurrentSession();
  if (!session.open) return -1;
  session.textInput = enabled != 0;
  if (!session.textInput) session.composing = false;  // stopping text input drops it
  backend::SetTextInput(session.textInput);
  return 0;
}

int CancelImeComposition() {
  Session& session = CurrentSession();
  if (!session.open) return -1;
  backend::ClearComposition();
  session.composing = false;
  return 0;
}

// SDL does not report the conversion mode; where no backend knows it, a composition under way
// means that the Japanese input method is on, and it composes in hiragana.
int ImeConversionMode() {
  constexpr int kNative = 0x01;
  constexpr int kFullShape = 0x08;
  const Session& session = CurrentSession();
  if (session.conversionMode >= 0) return session.conversionMode;
  return session.composing ? kNative | kFullShape : 0;
}

int SetImeCursorRect(int x, int y, int width, int height) {
  Session& session = CurrentSession();
  if (!session.open) return -1;
  std::array<int, 4> rect{x, y, width, height};
  if (rect == session.imeRect) return 0;  // the input method is told only of changes
  session.imeRect = rect;
  backend::SetTextInputRect(x, y, width, height);
  return 0;
}

}  // namespace platform
