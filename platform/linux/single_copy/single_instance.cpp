// One copy of the program a user (single_instance.h): an advisory lock on a file named after the
// caption.
// Uses: POSIX files and locks.
// Cannot: see a copy of another user, or one that runs with another folder for its lock (the
// display's claim in x11_desktop.h meets those).
#include "platform/linux/single_copy/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/linux/system/private_folder.h"

namespace platform {
namespace {

int lockFd = -1;

// The folders where the lock may live, best first: the session's runtime folder, a folder of
// the program's own in the user's cache, then one in the temporary folder named after the user.
std::vector<std::pair<std::string, bool>> LockFolders() {
  std::vector<std::pair<std::string, bool>> folders;
  std::string runtime = FolderFromEnvironment("XDG_RUNTIME_DIR");
  if (!runtime.empty()) folders.emplace_back(runtime, false);
  std::string cache = FolderFromEnvironment("XDG_CACHE_HOME");
  std::string home = FolderFromEnvironment("HOME");
  if (cache.empty() && !home.empty()) {
    mkdir((home + "/.cache").c_str(), 0700);
    cache = home + "/.cache";
  }
  if (!cache.empty()) folders.emplace_back(cache + "/tokinura", true);
  std::string tmp = FolderFromEnvironment("TMPDIR");
  if (tmp.empty()) tmp = "/tmp";
  folders.emplace_back(tmp + "/tokinura-" + std::to_string(getuid()), true);
  return folders;
}

// The lock file in a private folder: a regular file of this user, never followed through a link.
int OpenLockFile(int folder, const std::string& name) {
  int fd = openat(folder, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  struct stat info {};
  if (fstat(fd, &info) != 0 || info.st_uid != getuid() || !S_ISREG(info.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

int AcquireSingleInstance(const std::string& nameUtf8, const std::string& display,
                          std::string* reason) {
  ReleaseSingleInstance();
  std::string name = nameUtf8 + (display.empty() ? "" : "@" + display) + ".lock";
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  std::string passedOver;
  for (const auto& [path, ownFolder] : LockFolders()) {
    int folder = OpenPrivateFolder(path, ownFolder);
    int fd = folder >= 0 ? OpenLockFile(folder, name) : -1;
    if (folder >= 0) close(folder);
    if (fd < 0) {
      passedOver += " " + path;
      continue;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      close(fd);
      *reason = "another copy of the program is running on this display (" + path + "/" + name +
                " is locked)";
      return -1;
    }
    lockFd = fd;
    *reason = "single instance: " + path + "/" + name;
    return 0;
  }
  // Refusing to start would let anyone who can fill these folders keep the program from
  // running; without a lock a second copy can start, which is the lesser harm.
  *reason = "single instance: no private folder for the lock (tried" + passedOver +
            "); a second copy will not be noticed";
  return 0;
}

void ReleaseSingleInstance() {
  if (lockFd >= 0) close(lockFd);
  lockFd = -1;
}

}  // namespace platform
