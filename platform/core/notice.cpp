#include "platform/core/notice.h"

#include <cstdio>

#include "platform/core/message_language.h"

namespace platform {

void Notice(const std::string& english, const std::string& japanese) {
  std::fprintf(stderr, "tokinura: %s\n", (JapaneseMessages() ? japanese : english).c_str());
  // A notice that cannot be written has no one left to tell.
  (void)std::fflush(stderr);
}

void NoticeAnotherCopyRuns(const std::string& display) {
  std::string where = display.empty() ? "" : " (" + display + ")";
  Notice("another copy of the program is already running on this display" + where +
             "; this one does not start",
         "このディスプレイ" + where + "ではすでにトキヌラが動いているので、起動しません");
}

}  // namespace platform
