// The locale that messages follow, by the usual precedence: LC_ALL, LC_MESSAGES, then LANG.
// Uses: the environment only.
// Cannot: tell any language but Japanese from English: every other locale gets English.
#include "platform/core/message_language.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace platform {

bool JapaneseMessages() {
  const char* locale = "";
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] != '\0') {
      locale = value;
      break;
    }
  }
  return std::strncmp(locale, "ja", 2) == 0 &&
         (locale[2] == '\0' || locale[2] == '_' || locale[2] == '.' || locale[2] == '@');
}

}  // namespace platform
