// Log.txt on POSIX: every entry opens the file anew for appending, so that a second copy of the
// program that recreates it loses none of this copy's later lines.
#include "platform/core/log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

}  // namespace

bool Recreate(std::string* why) {
  Close();
  folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) {
    *why = std::strerror(errno);
    return false;
  }
  // unlinkat removes a link standing in the file's place; O_EXCL | O_NOFOLLOW then refuses one
  // that appears in between instead of writing through it.
  unlinkat(folder, kName, 0);
  int fd = openat(folder, kName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    *why = std::strerror(errno);
    Close();
    return false;
  }
  close(fd);
  return true;
}

void Append(std::string_view line) {
  if (folder < 0) return;
  int fd = openat(folder, kName, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return;
  WriteAll(fd, line);
  close(fd);
}

void Close() {
  if (folder >= 0) close(folder);
  folder = -1;
}

}  // namespace platform::log_file
