// The diagnostic log, Log.txt: made anew at every start, one line per entry,
// "milliseconds:text" with CR LF, in UTF-8. Where it goes: log_file.h.
#pragma once

#include <string_view>

namespace platform {

// Makes the log anew and says on the standard error where it went when that is not the usual
// place; the clock of the lines starts here. -1 when no log is kept.
int StartLog();
void StopLog();
void LogUtf8(std::string_view text);

}  // namespace platform
