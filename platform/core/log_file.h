// What a platform provides for Log.txt: the program's own file, made anew at each start in the
// working folder (on Linux, in the state folder where the working folder is the home folder),
// never written through a link standing in its place. A Log.txt the program did not write is
// never removed, overwritten or appended to: the log then goes to the state folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::log_file {

// The first line of every Log.txt the program makes; a file that does not begin with it is not
// the program's.
inline constexpr std::string_view kFirstLine = "0:tokinura log\r\n";

// A Log.txt that could not be used, and why.
struct Problem {
  std::string path;
  std::string why;          // the system's reason; empty where notOwnFile says it all
  bool notOwnFile = false;  // a file (or link, pipe...) that the program did not write
};

// Where the log went at the start.
struct Place {
  std::string path;                 // the file the log is written to; empty when no log is kept
  std::vector<Problem> passedOver;  // the places tried first, in order
};

// Removes a Log.txt of the program's own and creates it anew, beginning with kFirstLine; where
// that cannot be done, tries the next place.
Place Recreate();
// Appends a whole line to the file that is the log at this moment, where it is still the
// program's own (made anew, with its first line, where it is gone); false with *problem
// otherwise. True where no log is kept.
bool Append(std::string_view line, Problem* problem);
void Close();

}  // namespace platform::log_file
