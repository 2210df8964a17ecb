// Whether a screen reader reads the input method on its own (core/backend.h), on Linux.
// Uses: nothing. Orca reads neither the composition nor the candidates of a window that draws
// them itself, so the program always says them.
#include "platform/core/backend.h"

namespace platform::backend {

bool ScreenReaderReadsInputMethod() {
  return false;
}

}  // namespace platform::backend
