// Log.txt on Windows: every entry opens the file anew for appending, so that a second copy of
// the program that recreates it loses none of this copy's later lines.
// Uses: kernel32's files in the working folder.
// Cannot: keep a log where the working folder cannot be written: the program then runs without
// one.
#include "platform/core/log_file.h"

#include <windows.h>

#include <string>

namespace platform::log_file {
namespace {

std::wstring path;  // Log.txt in the working folder of the moment the log started

// A reparse point (a link) in the file's place is opened itself, never followed.
HANDLE OpenLog(DWORD access, DWORD disposition) {
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                     nullptr);
}

std::string Why(DWORD error) {
  wchar_t message[256] = {};
  FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                 message, 256, nullptr);
  char utf8[768] = {};
  WideCharToMultiByte(CP_UTF8, 0, message, -1, utf8, sizeof utf8, nullptr, nullptr);
  return "error " + std::to_string(error) + ": " + utf8;
}

}  // namespace

bool Recreate(std::string* why) {
  Close();
  wchar_t full[MAX_PATH * 2];
  DWORD length = GetFullPathNameW(L"Log.txt", MAX_PATH * 2, full, nullptr);
  if (length == 0 || length >= MAX_PATH * 2) {
    *why = Why(GetLastError());
    return false;
  }
  path = full;
  DeleteFileW(path.c_str());
  HANDLE file = OpenLog(GENERIC_WRITE, CREATE_NEW);
  if (file == INVALID_HANDLE_VALUE) {
    *why = Why(GetLastError());
    path.clear();
    return false;
  }
  CloseHandle(file);
  return true;
}

void Append(std::string_view line) {
  if (path.empty()) return;
  HANDLE file = OpenLog(FILE_APPEND_DATA, OPEN_ALWAYS);
  if (file == INVALID_HANDLE_VALUE) return;
  while (!line.empty()) {
    DWORD written = 0;
    if (!WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) ||
        written == 0)
      break;
    line.remove_prefix(written);
  }
  CloseHandle(file);
}

void Close() {
  path.clear();
}

}  // namespace platform::log_file
