// The plain-text clipboard, in code page 932 on the program's side.
#include <cstring>
#include <string>

#include "platform/core/backend.h"
#include "platform/core/session.h"
#include "platform/core/text_encoding.h"
#include "platform/platform.h"

namespace platform {
namespace {

bool ReadClipboard(std::string* text) {
  std::string utf8;
  if (!CurrentSession().initialised || !backend::GetClipboardUtf8(&utf8)) return false;
  *text = Utf8ToCp932(utf8);
  return true;
}

}  // namespace

int ClipboardTextSize() {
  std::string text;
  if (!ReadClipboard(&text)) return -1;
  return static_cast<int>(text.size()) + 1;
}

int GetClipboardText(char* destination, int size) {
  std::string text;
  if (destination == nullptr || size <= 0 || !ReadClipboard(&text)) return -1;
  size_t count = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(destination, text.data(), count);
  destination[count] = 0;
  return 0;
}

int SetClipboardText(const char* text) {
  if (text == nullptr || !CurrentSession().initialised) return -1;
  return backend::SetClipboardUtf8(Cp932ToUtf8(text)) ? 0 : -1;
}

}  // namespace platform
