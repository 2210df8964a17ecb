// Log.txt's files on POSIX, for the rule of core/log_file.cpp: the working folder, skipped
// where it is the home folder, and the state folder, made for the user alone; the file opened
// and created relative to the folder (openat), never through a link.
// Uses: POSIX files (openat, unlinkat), the private folder.
// Cannot: keep a log where neither folder can be written: the program then says so once and
// runs without one.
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

mode_t fileMode = 0644;  // of the files made in the folder opened last

int Fd(std::intptr_t file) {
  return static_cast<int>(file);
}

// An error's text without strerror's buffer, which every thread shares: GNU strerror_r (what
// C++ on glibc gets) returns its own text or one written into the buffer.
std::string ErrorText(Error error) {
  char buffer[128];
  return strerror_r(static_cast<int>(error), buffer, sizeof buffer);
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

int OpenFolder(int place, std::string* path, Error* error) {
  int dir = -1;
  if (place == kStateFolder) {
    dir = OpenStateFolder(path);
    fileMode = 0600;  // the state folder is the user's alone
  } else {
    if (StartedInHome()) return kSkipped;
    *path = WorkingFolder();
    dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    fileMode = 0644;
  }
  if (dir < 0) *error = errno;
  *path += std::string("/") + kName;
  return dir;
}

void CloseFolder(int dir) {
  close(dir);
}

Error Look(int dir) {
  struct stat info {};
  if (fstatat(dir, kName, &info, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? kMissing : errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  return S_ISREG(info.st_mode) ? 0 : kNotOwn;
}

// Without blocking: a pipe that took the name since the look is never waited for.
std::intptr_t Open(int dir, Error* error) {
  int fd = openat(dir, kName, O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) *error = errno == ELOOP ? kNotOwn : errno == ENOENT ? kMissing : errno;
  return fd;
}

// O_EXCL | O_NOFOLLOW: a file or link in the name's place is refused, never written through.
std::intptr_t Create(int dir, Error* error) {
  int fd =
      openat(dir, kName, O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, fileMode);
  if (fd < 0) *error = errno;
  return fd;
}

bool IsRegularFile(std::intptr_t file) {
  struct stat info {};
  return fstat(Fd(file), &info) == 0 && S_ISREG(info.st_mode);
}

int ReadStart(std::intptr_t file, char* buffer, int size) {
  return static_cast<int>(pread(Fd(file), buffer, static_cast<size_t>(size), 0));
}

Error Append(std::intptr_t file, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = write(Fd(file), text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0 ? EIO : errno;
    text.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

Error Remove(int dir) {
  return unlinkat(dir, kName, 0) == 0 || errno == ENOENT ? 0 : errno;
}

void RemoveMade(int dir, std::intptr_t file) {
  struct stat made {
  }, named{};
  if (fstat(Fd(file), &made) == 0 && fstatat(dir, kName, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      made.st_dev == named.st_dev && made.st_ino == named.st_ino)
    unlinkat(dir, kName, 0);
}

void CloseFile(std::intptr_t file) {
  close(Fd(file));
}

constexpr Calls kCalls{.openFolder = OpenFolder,
                       .closeFolder = CloseFolder,
                       .look = Look,
                       .open = Open,
                       .create = Create,
                       .isRegularFile = IsRegularFile,
                       .readStart = ReadStart,
                       .append = Append,
                       .remove = Remove,
                       .removeMade = RemoveMade,
                       .closeFile = CloseFile,
                       .why = ErrorText};

}  // namespace

const Calls& SystemCalls() {
  return kCalls;
}

}  // namespace platform::log_file
