// The Win32 clipboard as UTF-16 text, given and taken as UTF-8.
// Uses: user32's clipboard and kernel32's global memory.
// Cannot: wait long for a clipboard that another program holds: it gives up after a few tries.
#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/core/backend.h"
#include "platform/core/input_dispatch.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_window.h"

namespace platform::backend {
namespace {

// Another program may hold the clipboard for a moment.
bool OpenClipboardSoon() {
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (OpenClipboard(MainWindow())) return true;
    Sleep(2);
  }
  return false;
}

}  // namespace

bool GetClipboardUtf8(std::string* text, size_t limit) {
  if (MainWindow() == nullptr || !IsClipboardFormatAvailable(CF_UNICODETEXT) ||
      !OpenClipboardSoon())
    return false;
  bool found = false;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* wide = static_cast<const wchar_t*>(GlobalLock(data))) {
      // Each UTF-16 unit makes at least one UTF-8 byte: limit units are enough, and a huge
      // clipboard is neither measured nor converted whole.
      size_t capacity = GlobalSize(data) / sizeof(wchar_t);
      size_t most = std::min(capacity, limit);
      size_t length = 0;
      while (length < most && wide[length] != 0) ++length;
      if (length > 0 && length < capacity && IS_HIGH_SURROGATE(wide[length - 1])) ++length;
      *text = Utf8FromWide(std::wstring_view(wide, length));
      GlobalUnlock(data);
      found = true;
    }
  }
  CloseClipboard();
  return found;
}

// The system's clipboard holds the text in memory: it is read at once and handed on in pieces
// until no more is wanted.
void ReadClipboardUtf8(int serial) {
  std::string text;
  if (!GetClipboardUtf8(&text, std::string::npos)) text.clear();
  DispatchWholeClipboardText(serial, text);
}

void CancelClipboardRead() {}

bool SetClipboardUtf8(const std::string& text) {
  if (MainWindow() == nullptr) return false;
  std::wstring wide = WideFromUtf8(text);
  HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(wchar_t));
  if (data == nullptr) return false;
  auto* to = static_cast<wchar_t*>(GlobalLock(data));
  std::copy(wide.begin(), wide.end(), to);
  to[wide.size()] = 0;
  GlobalUnlock(data);
  if (!OpenClipboardSoon()) {
    GlobalFree(data);
    return false;
  }
  EmptyClipboard();
  bool set = SetClipboardData(CF_UNICODETEXT, data) != nullptr;
  CloseClipboard();
  if (!set) GlobalFree(data);
  return set;
}

}  // namespace platform::backend
