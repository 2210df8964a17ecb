// What the program tells the user on the standard error: one line, "tokinura: " and the text in
// the user's language (message_language.h).
#pragma once

#include <string>

namespace platform {

void Notice(const std::string& english, const std::string& japanese);
// A second copy that does not start says why; display names the display it would have used.
void NoticeAnotherCopyRuns(const std::string& display);

}  // namespace platform
