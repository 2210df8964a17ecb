#include "platform/core/log.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/core/log_file.h"
#include "platform/core/text_encoding.h"
#include "platform/platform.h"

namespace platform {
namespace {

bool logging = false;
std::chrono::steady_clock::time_point logStart;

}  // namespace

int StartLog() {
  StopLog();
  logStart = std::chrono::steady_clock::now();
  std::string why;
  logging = log_file::Recreate(&why);
  if (!logging) {
    std::fprintf(stderr,
                 "tokinura: Log.txt cannot be written in the working folder (%s); "
                 "no log is kept\n",
                 why.c_str());
  }
  return logging ? 0 : -1;
}

void StopLog() {
  log_file::Close();
  logging = false;
}

void LogUtf8(std::string_view text) {
  if (!logging) return;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                  logStart);
  std::string line = std::to_string(ms.count()) + ":";
  line += text;
  line += "\r\n";
  log_file::Append(line);
}

int Log(const char* text) {
  if (text == nullptr) return -1;
  LogUtf8(Cp932ToUtf8(text));
  return 0;
}

}  // namespace platform
