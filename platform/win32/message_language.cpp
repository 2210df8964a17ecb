// Windows: the language of the user's interface.
// Uses: GetUserDefaultUILanguage.
// Cannot: follow a language changed while the program runs.
#include "platform/core/message_language.h"

#include <windows.h>

namespace platform {

bool JapaneseMessages() {
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE;
}

}  // namespace platform
