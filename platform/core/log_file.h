// Log.txt: the program's own file, made anew at each start in the working folder (on Linux, in
// the state folder where the working folder is the home folder), never written through a link
// standing in its place. A Log.txt the program did not write is never removed, overwritten or
// appended to: the log then goes to the state folder. The rule is written once, in
// core/log_file.cpp; a platform provides only the system's calls on the files (Calls).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::log_file {

// The first line of every Log.txt the program makes, its line end included: a file that does
// not begin with the whole of it (another line end, or none) is not the program's.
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

// What a call on the files found: 0 for done, the system's error code (errno, or Windows'
// GetLastError), or one of these.
using Error = std::int64_t;
constexpr Error kMissing = -1;  // nothing has the name
constexpr Error kNotOwn = -2;   // a link, a pipe, a device: nothing the program wrote
constexpr int kSkipped = -2;    // a place that is not used

// The places of the log, in the order they are tried.
constexpr int kWorkingFolder = 0;
constexpr int kStateFolder = 1;

// The system's calls on Log.txt in a folder that a platform provides. File handles are -1 for
// none; a folder is a handle of the platform's choosing, -1 for none.
struct Calls {
  // Opens the folder of a place (the state folder is made where missing) and names its
  // Log.txt, in UTF-8, in *path: the folder, kSkipped, or -1 with *error.
  int (*openFolder)(int place, std::string* path, Error* error);
  void (*closeFolder)(int folder);
  // What holds the name, a link not followed: 0 for a file, kMissing, kNotOwn, or an error
  // (a folder of the name is one of its own).
  Error (*look)(int folder);
  // Opens the file of the name for reading and appending, never through a link: -1 with
  // *error otherwise (kMissing where it is gone, kNotOwn where a link took its place).
  std::intptr_t (*open)(int folder, Error* error);
  // Creates the file exclusively, never through a link, for appending: -1 with *error, also
  // where anything has the name.
  std::intptr_t (*create)(int folder, Error* error);
  bool (*isRegularFile)(std::intptr_t file);  // no pipe, device or link
  // Reads up to size bytes from the start of the file: how many, or -1.
  int (*readStart)(std::intptr_t file, char* buffer, int size);
  Error (*append)(std::intptr_t file, std::string_view text);  // all of it, at the end
  Error (*remove)(int folder);  // the name; 0 where it is gone already
  // Removes the file that create just made, never another that has taken its name since.
  void (*removeMade)(int folder, std::intptr_t file);
  void (*closeFile)(std::intptr_t file);
  std::string (*why)(Error error);  // the system's words for an error, on one line
};
// The platform's calls.
const Calls& SystemCalls();

// Removes a Log.txt of the program's own and creates it anew, beginning with kFirstLine; where
// that cannot be done, tries the next place. Later lines go through the same calls.
Place Recreate(const Calls& calls = SystemCalls());
// Appends a whole line to the file that is the log at this moment, where it is still the
// program's own (made anew, with its first line, where it is gone); false with *problem
// otherwise. True where no log is kept.
bool Append(std::string_view line, Problem* problem);
void Close();

}  // namespace platform::log_file
