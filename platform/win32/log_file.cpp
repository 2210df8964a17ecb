// Log.txt's files on Windows, for the rule of core/log_file.cpp: the working folder, and the
// program's folder in the user's local application data, made where it is missing; a link
// (reparse point) in the file's place is opened itself, never followed.
// Uses: kernel32's files.
// Cannot: keep a log where neither folder can be written: the program then says so and runs
// without one.
#include "platform/core/log_file.h"

#include <windows.h>

#include <string>

namespace platform::log_file {
namespace {

// ERROR_DIRECTORY_NOT_SUPPORTED, which not every SDK's header names: a folder has the file's name.
constexpr DWORD kIsFolder = 336;

std::wstring files[2];  // Log.txt's full path in each place, by the place's number

std::string Utf8(const std::wstring& text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return "";
  std::string utf8(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, utf8.data(), size, nullptr, nullptr);
  utf8.pop_back();  // the terminating 0
  return utf8;
}

HANDLE Handle(std::intptr_t file) {
  return reinterpret_cast<HANDLE>(file);
}

std::intptr_t File(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<std::intptr_t>(handle);
}

// What a look or an open found: kMissing where nothing has the name.
Error Found(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND ? kMissing : static_cast<Error>(error);
}

// The system's words for an error, on one line: FormatMessage ends its text with CR LF.
std::string Why(Error code) {
  auto error = static_cast<DWORD>(code);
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

// A folder is the number of its place.
int OpenFolder(int place, std::string* path, Error* error) {
  std::wstring file;
  DWORD result = place == kStateFolder ? StateFolderLog(&file) : WorkingFolderLog(&file);
  *path = Utf8(file);
  if (result != 0) {
    *error = result;
    return -1;
  }
  files[place] = file;
  return place;
}

void CloseFolder(int folder) {
  files[folder].clear();
}

Error Look(int folder) {
  DWORD attributes = GetFileAttributesW(files[folder].c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Found(GetLastError());
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return kNotOwn;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return kIsFolder;
  return 0;
}

// A reparse point (a link) in the file's place is opened itself, never followed.
std::intptr_t OpenLog(int folder, DWORD access, DWORD disposition, Error* error) {
  HANDLE handle = CreateFileW(
      files[folder].c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) *error = GetLastError();
  return File(handle);
}

std::intptr_t Open(int folder, Error* error) {
  std::intptr_t file = OpenLog(folder, GENERIC_READ | FILE_APPEND_DATA, OPEN_EXISTING, error);
  if (file < 0) *error = Found(static_cast<DWORD>(*error));
  return file;
}

// CREATE_NEW: a file in the name's place is refused. DELETE, to remove the file again.
std::intptr_t Create(int folder, Error* error) {
  return OpenLog(folder, GENERIC_READ | FILE_APPEND_DATA | DELETE, CREATE_NEW, error);
}

bool IsRegularFile(std::intptr_t file) {
  return GetFileType(Handle(file)) == FILE_TYPE_DISK;
}

int ReadStart(std::intptr_t file, char* buffer, int size) {
  DWORD read = 0;
  OVERLAPPED at{};  // from the start, whatever the file pointer
  return ReadFile(Handle(file), buffer, static_cast<DWORD>(size), &read, &at)
             ? static_cast<int>(read)
             : -1;
}

Error Append(std::intptr_t file, std::string_view text) {
  while (!text.empty()) {
    DWORD written = 0;
    OVERLAPPED end{};
    end.Offset = end.OffsetHigh = 0xFFFFFFFF;  // at the end of the file as it is now
    if (!WriteFile(Handle(file), text.data(), static_cast<DWORD>(text.size()), &written, &end))
      return GetLastError();
    if (written == 0) return ERROR_WRITE_FAULT;
    text.remove_prefix(written);
  }
  return 0;
}

Error Remove(int folder) {
  if (DeleteFileW(files[folder].c_str())) return 0;
  DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND ? 0 : static_cast<Error>(error);
}

// The handle that made the file removes it, whatever has the name by now.
void RemoveMade(int /*folder*/, std::intptr_t file) {
  FILE_DISPOSITION_INFO remove{TRUE};
  SetFileInformationByHandle(Handle(file), FileDispositionInfo, &remove, sizeof remove);
}

void CloseFile(std::intptr_t file) {
  CloseHandle(Handle(file));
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
                       .why = Why};

}  // namespace

const Calls& SystemCalls() {
  return kCalls;
}

}  // namespace platform::log_file
