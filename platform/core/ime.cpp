// The input method as far as the window system lets the program steer it.
#include <array>

#include "platform/core/backend.h"
#include "platform/core/session.h"
#include "platform/platform.h"

namespace platform {

int SetImeAvailable(int enabled) {
  Session& session = CurrentSession();
  if (!session.open) return -1;
  session.textInput = enabled != 0;
  if (!session.textInput) session.composing = false;  // stopping text input drops it
  backend::SetTextInput(session.textInput);
  return 0;
}

// The input method drops its composition; the program hears of its end as from the input
// method itself.
int ClearImeComposition() {
  Session& session = CurrentSession();
  if (!session.open) return -1;
  backend::ClearComposition();
  if (session.composing) {
    session.composing = false;
    if (session.hooks.ime) session.hooks.ime({.kind = ImeEvent::kEndComposition});
  }
  return 0;
}

// The mode is asked for only while the input method is open. Where the backend does not report
// it, an open Japanese input method composes in hiragana.
int ImeConversionMode() {
  constexpr int kNative = 0x01;
  constexpr int kFullShape = 0x08;
  const Session& session = CurrentSession();
  return session.conversionMode >= 0 ? session.conversionMode : kNative | kFullShape;
}

int ScreenReaderReadsIme() {
  return backend::ScreenReaderReadsInputMethod() ? 1 : 0;
}

int SetImeCandidatePage(int pageSize, int pageStart) {
  if (!CurrentSession().open || pageSize <= 0 || pageStart < 0) return -1;
  backend::SetCandidatePage(pageSize, pageStart);
  return 0;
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
