// Log.txt on Windows: every entry opens the file anew for appending, so that a second copy of
// the program that recreates it loses none of this copy's later lines.
// Uses: kernel32's files in the working folder.
// Cannot: keep a log where the working folder cannot be written: the program then runs without
// one.
#include "platform/core/log_file.h"

#include <windows.h>

#include <cstring>
#include <string>

namespace platform::log_file {
namespace {

// ERROR_DIRECTORY_NOT_SUPPORTED, which not every SDK's header names: a folder has the file's name.
constexpr DWORD kIsFolder = 336;
constexpr DWORD kNotOwn =
    0xFFFFFFFF;  // in place of an error code: a file the program did not write

std::wstring path;  // the log file

std::string Utf8(const std::wstring& text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return "";
  std::string utf8(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, utf8.data(), size, nullptr, nullptr);
  utf8.pop_back();  // the terminating 0
  return utf8;
}

// The system's words for an error, on one line: FormatMessage ends its text with CR LF.
std::string Why(DWORD error) {
  wchar_t message[512] = {};
  FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                 message, 512, nullptr);
  std::wstring text = message;
  for (wchar_t& c : text) {
    if (c == L'\r' || c == L'\n') c = L' ';
  }
  while (!text.empty() && text.back() == L' ') text.pop_back();
  std::string number = "error " + std::to_string(error);
  // Not every system has words for a folder in the file's place.
  if (text.empty() && error == kIsFolder) return number + ": a folder has this name";
  return text.empty() ? number : number + ": " + Utf8(text);
}

// A reparse point (a link) in the file's place is opened itself, never followed.
HANDLE OpenLog(const std::wstring& file, DWORD access, DWORD disposition) {
  return CreateFileW(file.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                     nullptr);
}

bool BeginsWithFirstLine(HANDLE file) {
  char head[kFirstLine.size()];
  DWORD read = 0;
  OVERLAPPED at{};  // from the start, whatever the file pointer
  return ReadFile(file, head, sizeof head, &read, &at) && read == sizeof head &&
         std::memcmp(head, kFirstLine.data(), sizeof head) == 0;
}

bool WriteAtEnd(HANDLE file, std::string_view text) {
  while (!text.empty()) {
    DWORD written = 0;
    OVERLAPPED end{};
    end.Offset = end.OffsetHigh = 0xFFFFFFFF;  // at the end of the file as it is now
    if (!WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, &end))
      return false;
    if (written == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    text.remove_prefix(written);
  }
  return true;
}

// The program's own Log.txt, open with the access asked for: INVALID_HANDLE_VALUE with *error,
// which is kNotOwn where the name holds anything but a file that begins with the program's
// first line. A folder of the name is a reason of its own.
HANDLE OpenOwn(const std::wstring& file, DWORD access, DWORD* error) {
  DWORD attributes = GetFileAttributesW(file.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    *error = GetLastError();
    return INVALID_HANDLE_VALUE;
  }
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    *error = kNotOwn;
    return INVALID_HANDLE_VALUE;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    *error = kIsFolder;
    return INVALID_HANDLE_VALUE;
  }
  HANDLE handle = OpenLog(file, access | GENERIC_READ, OPEN_EXISTING);
  if (handle == INVALID_HANDLE_VALUE) {
    *error = GetLastError();
    return INVALID_HANDLE_VALUE;
  }
  if (GetFileType(handle) != FILE_TYPE_DISK || !BeginsWithFirstLine(handle)) {
    CloseHandle(handle);
    *error = kNotOwn;
    return INVALID_HANDLE_VALUE;
  }
  return handle;
}

// Creates Log.txt with the program's first line: INVALID_HANDLE_VALUE with *error otherwise. A
// file that the first line could not go into is removed again: it would be nobody's log.
HANDLE Create(const std::wstring& file, DWORD* error) {
  HANDLE handle = OpenLog(file, GENERIC_READ | FILE_APPEND_DATA | DELETE, CREATE_NEW);
  if (handle == INVALID_HANDLE_VALUE) {
    *error = GetLastError();
    return INVALID_HANDLE_VALUE;
  }
  if (!WriteAtEnd(handle, kFirstLine)) {
    *error = GetLastError();
    FILE_DISPOSITION_INFO remove{TRUE};
    SetFileInformationByHandle(handle, FileDispositionInfo, &remove, sizeof remove);
    CloseHandle(handle);
    return INVALID_HANDLE_VALUE;
  }
  return handle;
}

// Makes Log.txt anew: 0, an error code, or kNotOwn.
DWORD MakeAnew(const std::wstring& file) {
  DWORD error = 0;
  HANDLE old = OpenOwn(file, 0, &error);
  if (old == INVALID_HANDLE_VALUE && error != ERROR_FILE_NOT_FOUND) return error;
  if (old != INVALID_HANDLE_VALUE) {
    CloseHandle(old);
    // A read-only file or one that another program holds without sharing its deletion stays,
    // and that is the reason to give.
    if (!DeleteFileW(file.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) return GetLastError();
  }
  HANDLE made = Create(file, &error);
  if (made == INVALID_HANDLE_VALUE) return error;
  CloseHandle(made);
  return 0;
}

// The working folder's Log.txt as a full path, or the error.
DWORD WorkingFolderLog(std::wstring* file) {
  wchar_t full[MAX_PATH * 2];
  DWORD length = GetFullPathNameW(L"Log.txt", MAX_PATH * 2, full, nullptr);
  if (length == 0 || length >= MAX_PATH * 2)
    return length == 0 ? GetLastError() : ERROR_BUFFER_OVERFLOW;
  *file = full;
  return 0;
}

// Log.txt in the program's folder of the user's local application data, made where it is
// missing: a real folder, no link.
DWORD StateFolderLog(std::wstring* file) {
  wchar_t base[MAX_PATH * 2];
  DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", base, MAX_PATH * 2);
  if (length == 0 || length >= MAX_PATH * 2) {
    *file = L"%LOCALAPPDATA%\\tokinura\\Log.txt";
    return length == 0 ? GetLastError() : ERROR_BUFFER_OVERFLOW;
  }
  std::wstring folder = std::wstring(base) + L"\\tokinura";
  *file = folder + L"\\Log.txt";
  CreateDirectoryW(folder.c_str(), nullptr);
  DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastError();
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return ERROR_DIRECTORY;
  return 0;
}

}  // namespace

Place Recreate() {
  Close();
  Place place;
  for (bool stateFolder : {false, true}) {
    std::wstring file;
    DWORD result = stateFolder ? StateFolderLog(&file) : WorkingFolderLog(&file);
    if (result == 0) result = MakeAnew(file);
    if (result == 0) {
      path = file;
      place.path = Utf8(file);
      return place;
    }
    Problem problem{.path = Utf8(file), .why = {}, .notOwnFile = result == kNotOwn};
    if (result != kNotOwn) problem.why = Why(result);
    place.passedOver.push_back(problem);
  }
  return place;
}

bool Append(std::string_view line, Problem* problem) {
  if (path.empty()) return true;
  DWORD error = 0;
  HANDLE file = OpenOwn(path, FILE_APPEND_DATA, &error);
  if (file == INVALID_HANDLE_VALUE && error == ERROR_FILE_NOT_FOUND) file = Create(path, &error);
  bool written = file != INVALID_HANDLE_VALUE && WriteAtEnd(file, line);
  if (file != INVALID_HANDLE_VALUE && !written) error = GetLastError();
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  if (written) return true;
  *problem = Problem{.path = Utf8(path), .why = {}, .notOwnFile = error == kNotOwn};
  if (error != kNotOwn) problem->why = Why(error);
  return false;
}

void Close() {
  path.clear();
}

}  // namespace platform::log_file
