/*
 * Keeps Log.txt in the working directory open through one shared descriptor, which is -1 while
 * logging is off. StartLog makes a new file and restarts the clock; Log then converts its text to
 * UTF-8 for LogUtf8, which stamps and writes the line. Text logged while the descriptor is -1 is
 * dropped.
 */
#include "log.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "platform.h"
#include "text_encoding.h"

namespace platform {
namespace {

int logFd = -1;
std::chrono::steady_clock::time_point logStart;

void WriteAll(int fd, const std::string& line) {
  size_t done = 0;
  while (done < line.size()) {
    // write may take only part of the line, so each pass resumes at done.
    ssize_t n = write(fd, line.data() + done, line.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

int StartLog() {
  StopLog();
  logStart = std::chrono::steady_clock::now();
  // unlink removes a link standing in the file's place; O_EXCL | O_NOFOLLOW then refuses one
  // that appears in between instead of writing through it.
  unlink("Log.txt");
  logFd = open("Log.txt", O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  return logFd >= 0 ? 0 : -1;
}

void StopLog() {
  if (logFd >= 0) close(logFd);
  logFd = -1;
}

void LogUtf8(std::string_view text) {
  if (logFd < 0) return;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                  logStart);
  // Milliseconds since StartLog: "ready" after 1.5 seconds is written as 1500:ready.
  std::string line = std::to_string(ms.count()) + ":";
  line += text;
  line += "\r\n";
  WriteAll(logFd, line);
}

int Log(const char* text) {
  if (text == nullptr) return -1;
  LogUtf8(Cp932ToUtf8(text));
  return 0;
}

}  // namespace platform
