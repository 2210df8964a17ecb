// Where Log.txt goes, and when a file of the name is the program's own, the same on every
// platform; each line opens the file anew for appending, so that a second copy of the program
// that recreates it loses none of this copy's later lines.
#include "platform/core/log_file.h"

#include <cstring>

namespace platform::log_file {
namespace {

const Calls* calls = nullptr;  // the platform's, or a test's
int folder = -1;               // the folder the log is in
std::string logPath;

// The whole first line, its line end included: "0:tokinura log\n" or "0:tokinura log" alone is
// a file of the user's.
bool BeginsWithFirstLine(std::intptr_t file) {
  char start[kFirstLine.size()];
  return calls->readStart(file, start, sizeof start) == static_cast<int>(sizeof start) &&
         std::memcmp(start, kFirstLine.data(), sizeof start) == 0;
}

// The program's own Log.txt in dir, open for reading and appending: -1 with *error otherwise,
// kNotOwn where the name holds anything but a regular file that begins with the first line.
// The file opened is looked at again: the name may have changed hands since the look.
std::intptr_t OpenOwn(int dir, Error* error) {
  *error = calls->look(dir);
  if (*error != 0) return -1;
  std::intptr_t file = calls->open(dir, error);
  if (file < 0) return -1;
  if (!calls->isRegularFile(file) || !BeginsWithFirstLine(file)) {
    calls->closeFile(file);
    *error = kNotOwn;
    return -1;
  }
  return file;
}

// Creates Log.txt in dir with the first line: -1 with *error otherwise. The creation is
// exclusive, so that a file or link that took the name since the look is never written. A
// file that the first line could not go into is removed again: it would be nobody's log.
std::intptr_t Create(int dir, Error* error) {
  std::intptr_t file = calls->create(dir, error);
  if (file < 0) return -1;
  *error = calls->append(file, kFirstLine);
  if (*error != 0) {
    calls->removeMade(dir, file);
    calls->closeFile(file);
    return -1;
  }
  return file;
}

// Makes Log.txt anew in dir: 0 or why not.
Error MakeAnew(int dir) {
  Error error = 0;
  std::intptr_t old = OpenOwn(dir, &error);
  if (old < 0 && error != kMissing) return error;
  if (old >= 0) {
    calls->closeFile(old);
    // A file that cannot be removed (read-only, or held by another program) stays, and that is
    // the reason to give.
    error = calls->remove(dir);
    if (error != 0) return error;
  }
  std::intptr_t made = Create(dir, &error);
  if (made < 0) return error;
  calls->closeFile(made);
  return 0;
}

Problem ProblemOf(const std::string& path, Error error) {
  bool notOwn = error == kNotOwn;
  return Problem{.path = path, .why = notOwn ? "" : calls->why(error), .notOwnFile = notOwn};
}

}  // namespace

Place Recreate(const Calls& platformCalls) {
  Close();
  calls = &platformCalls;
  Place place;
  for (int where : {kWorkingFolder, kStateFolder}) {
    std::string path;
    Error error = 0;
    int dir = calls->openFolder(where, &path, &error);
    if (dir == kSkipped) continue;
    if (dir >= 0) {
      error = MakeAnew(dir);
      if (error == 0) {
        folder = dir;
        logPath = path;
        place.path = path;
        return place;
      }
      calls->closeFolder(dir);
    }
    place.passedOver.push_back(ProblemOf(path, error));
  }
  return place;
}

bool Append(std::string_view line, Problem* problem) {
  if (folder < 0) return true;
  Error error = 0;
  std::intptr_t file = OpenOwn(folder, &error);
  if (file < 0 && error == kMissing) file = Create(folder, &error);
  if (file >= 0) {
    error = calls->append(file, line);
    calls->closeFile(file);
    if (error == 0) return true;
  }
  *problem = ProblemOf(logPath, error);
  return false;
}

void Close() {
  if (folder >= 0) calls->closeFolder(folder);
  folder = -1;
  logPath.clear();
}

}  // namespace platform::log_file
