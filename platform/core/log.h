// Log.txt in the working directory: recreated at every start, one line per entry,
// "milliseconds:text" with CR LF, in UTF-8.
#pragma once

#include <string_view>

namespace platform {

int StartLog();  // deletes and recreates the file; the clock of the lines starts here
void StopLog();
void LogUtf8(std::string_view text);

}  // namespace platform
