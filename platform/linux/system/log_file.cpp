// Log.txt on POSIX: every entry opens the file anew for appending, so that a second copy of the
// program that recreates it loses none of this copy's later lines.
// Uses: POSIX files (openat, unlinkat) in the working folder.
// Cannot: keep a log where the working folder cannot be written: the program then says so once
// and runs without one.
#include "platform/core/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/linux/system/private_folder.h"

namespace platform::log_file {
namespace {

constexpr char kName[] = "Log.txt";
constexpr int kNotOwn = -1;  // in place of an errno value: a file the program did not write

int folder = -1;  // the folder the log is in
mode_t fileMode = 0644;
std::string logPath;

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// An error's text without strerror's buffer, which every thread shares: GNU strerror_r (what
// C++ on glibc gets) returns its own text or one written into the buffer.
std::string ErrorText(int error) {
  char buffer[128];
  return strerror_r(error, buffer, sizeof buffer);
}

bool BeginsWithFirstLine(int fd) {
  char head[kFirstLine.size()];
  return pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) &&
         std::memcmp(head, kFirstLine.data(), sizeof head) == 0;
}

// The program's own Log.txt in dir, open for reading and appending: -1 with errno, or with
// *notOwn where the name holds anything else (a link, a pipe, a file that does not begin with
// the program's first line). A folder of the name is a reason of its own.
int OpenOwn(int dir, bool* notOwn) {
  *notOwn = false;
  struct stat info {};
  if (fstatat(dir, kName, &info, AT_SYMLINK_NOFOLLOW) != 0) return -1;
  if (S_ISDIR(info.st_mode)) {
    errno = EISDIR;
    return -1;
  }
  // Only a regular file is opened: a pipe or a device is never touched.
  if (!S_ISREG(info.st_mode)) {
    *notOwn = true;
    return -1;
  }
  int fd = openat(dir, kName, O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *notOwn = errno == ELOOP;  // a link that appeared in between
    return -1;
  }
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || !BeginsWithFirstLine(fd)) {
    close(fd);
    *notOwn = true;
    return -1;
  }
  return fd;
}

// Creates Log.txt in dir with the program's first line; -1 with errno. O_EXCL | O_NOFOLLOW
// refuse a file or link that appears in the name's place instead of writing through it. A file
// that the first line could not go into is removed again: it would be nobody's log.
int Create(int dir) {
  int fd =
      openat(dir, kName, O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, fileMode);
  if (fd < 0) return -1;
  if (!WriteAll(fd, kFirstLine)) {
    int error = errno;
    struct stat made {
    }, named{};
    if (fstat(fd, &made) == 0 && fstatat(dir, kName, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        made.st_dev == named.st_dev && made.st_ino == named.st_ino)
      unlinkat(dir, kName, 0);
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

// Makes Log.txt anew in dir: 0, an errno value, or kNotOwn.
int MakeAnew(int dir) {
  bool notOwn = false;
  int old = OpenOwn(dir, &notOwn);
  if (notOwn) return kNotOwn;
  if (old < 0 && errno != ENOENT) return errno;
  if (old >= 0) {
    close(old);
    if (unlinkat(dir, kName, 0) != 0 && errno != ENOENT) return errno;
  }
  int fd = Create(dir);
  if (fd < 0) return errno;
  close(fd);
  return 0;
}

std::string WorkingFolder() {
  char path[4096];
  return getcwd(path, sizeof path) != nullptr ? path : ".";
}

// Whether the working folder is the home folder, as menus, launchers and file managers start
// programs: the log then goes to the state folder, out of the user's own files.
bool StartedInHome() {
  std::string home = FolderFromEnvironment("HOME");
  struct stat here {
  }, there{};
  return !home.empty() && stat(".", &here) == 0 && stat(home.c_str(), &there) == 0 &&
         here.st_dev == there.st_dev && here.st_ino == there.st_ino;
}

// The program's folder where the desktop keeps programs' state, made where it is missing:
// $XDG_STATE_HOME/tokinura, by default ~/.local/state/tokinura. -1 with errno.
int OpenStateFolder(std::string* path) {
  std::string base = FolderFromEnvironment("XDG_STATE_HOME");
  if (base.empty()) {
    std::string home = FolderFromEnvironment("HOME");
    if (home.empty()) {
      *path = "~/.local/state/tokinura";
      errno = ENOENT;
      return -1;
    }
    mkdir((home + "/.local").c_str(), 0700);
    base = home + "/.local/state";
  }
  mkdir(base.c_str(), 0700);
  *path = base + "/tokinura";
  return OpenPrivateFolder(*path, true);
}

}  // namespace

Place Recreate() {
  Close();
  Place place;
  bool inHome = StartedInHome();
  for (bool stateFolder : {false, true}) {
    if (!stateFolder && inHome) continue;
    std::string path;
    int dir = -1;
    if (stateFolder) {
      dir = OpenStateFolder(&path);
    } else {
      path = WorkingFolder();
      dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    path += std::string("/") + kName;
    int result = errno;
    if (dir >= 0) {
      fileMode = stateFolder ? 0600 : 0644;  // the state folder is the user's alone
      result = MakeAnew(dir);
    }
    if (result == 0) {
      folder = dir;
      logPath = path;
      place.path = path;
      return place;
    }
    if (dir >= 0) close(dir);
    Problem problem{.path = path, .why = {}, .notOwnFile = result == kNotOwn};
    if (result != kNotOwn) problem.why = ErrorText(result);
    place.passedOver.push_back(problem);
  }
  return place;
}

bool Append(std::string_view line, Problem* problem) {
  if (folder < 0) return true;
  bool notOwn = false;
  int fd = OpenOwn(folder, &notOwn);
  if (fd < 0 && !notOwn && errno == ENOENT) fd = Create(folder);
  bool written = fd >= 0 && WriteAll(fd, line);
  if (!written) *problem = Problem{.path = logPath, .why = {}, .notOwnFile = notOwn};
  if (!written && !notOwn) problem->why = ErrorText(errno);
  if (fd >= 0) close(fd);
  return written;
}

void Close() {
  if (folder >= 0) close(folder);
  folder = -1;
  logPath.clear();
}

}  // namespace platform::log_file
