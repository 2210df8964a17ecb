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

namespace platform::log_file {
namespace {

constexpr char kName[] = "Log.txt";
int folder = -1;  // the working directory when the log started

void WriteAll(int fd, std::string_view line) {
  while (!line.empty()) {
    ssize_t n = write(fd, line.data(), line.size());
    if (n <= 0) return;
    line.remove_prefix(static_cast<size_t>(n));
  }
}

// An error's text without strerror's buffer, which every thread shares: GNU strerror_r (what
// C++ on glibc gets) returns its own text or one written into the buffer.
std::string ErrorText(int error) {
  char buffer[128];
  return strerror_r(error, buffer, sizeof buffer);
}

// Log.txt for appending, or -1 where it is anything but a regular file: a FIFO or a device in its
// place is opened without waiting for a reader and passed over.
int OpenRegular(int flags) {
  int fd =
      openat(folder, kName,
             O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags, 0644);
  if (fd < 0) return -1;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

}  // namespace

bool Recreate(std::string* why) {
  Close();
  folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) {
    *why = ErrorText(errno);
    return false;
  }
  // unlinkat removes a link or anything else standing in the file's place; O_EXCL | O_NOFOLLOW
  // then refuses one that appears in between instead of writing through it. Where the old
  // file cannot be removed, that is the reason to give, not the refusal that follows from it.
  int removed = unlinkat(folder, kName, 0) == 0 || errno == ENOENT ? 0 : errno;
  int fd = OpenRegular(O_CREAT | O_EXCL);
  if (fd < 0) {
    *why = ErrorText(removed != 0 && errno == EEXIST ? removed : errno);
    Close();
    return false;
  }
  close(fd);
  return true;
}

void Append(std::string_view line) {
  if (folder < 0) return;
  int fd = OpenRegular(O_CREAT);
  if (fd < 0) return;
  WriteAll(fd, line);
  close(fd);
}

void Close() {
  if (folder >= 0) close(folder);
  folder = -1;
}

}  // namespace platform::log_file
