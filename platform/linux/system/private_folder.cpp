// Folders that only this user can write to (private_folder.h).
// Uses: open with O_NOFOLLOW and O_DIRECTORY, fstat to check the owner and the mode.
// Cannot: use a folder that another user owns, or a shared one that others can write to.
#include "platform/linux/system/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {

std::string FolderFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] == '/' ? value : "";
}

int OpenPrivateFolder(const std::string& path, bool ownFolder) {
  if (ownFolder) mkdir(path.c_str(), 0700);
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info {};
  bool mine = fstat(fd, &info) == 0 && info.st_uid == getuid();
  if (mine && (info.st_mode & 022) != 0) mine = ownFolder && fchmod(fd, info.st_mode & 0700) == 0;
  if (!mine) {
    close(fd);
    errno = EPERM;
    return -1;
  }
  return fd;
}

}  // namespace platform
