/*
 * Takes an exclusive flock on a lock file and keeps its descriptor open in lockFd, since closing
 * it gives the lock up. A failed attempt leaves lockFd at -1; success leaves *reason untouched.
 */
#include "platform/linux/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

int lockFd = -1;

std::string LockPath(const std::string& name) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') return std::string(runtime) + "/" + name + ".lock";
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
  // Users may share this folder, so the user id keeps their files apart: "a" for user 1000 gives
  // /tmp/a-1000.lock.
  return dir + "/" + name + "-" + std::to_string(getuid()) + ".lock";
}

}  // namespace

int AcquireSingleInstance(const std::string& nameUtf8, std::string* reason) {
  // flock conflicts between separate opens even within one process, so an earlier lock must go
  // first.
  ReleaseSingleInstance();
  std::string name = nameUtf8;
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  std::string path = LockPath(name);
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    *reason = "the lock file " + path + " cannot be opened: " + std::strerror(errno);
    return -1;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || info.st_uid != getuid() || !S_ISREG(info.st_mode)) {
    close(fd);
    *reason = "the lock file " + path + " is not a file of this user";
    return -1;
  }
  // LOCK_NB fails at once instead of waiting for the holder to end.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    *reason = "another copy of the program is running (" + path + " is locked)";
    return -1;
  }
  lockFd = fd;
  return 0;
}

void ReleaseSingleInstance() {
  if (lockFd >= 0) close(lockFd);
  lockFd = -1;
}

}  // namespace platform
